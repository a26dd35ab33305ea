/*
 * Starts gScriptSpeech on a silent object, so it is never null at startup.
 */
#include "core/actor/script_speech.h"

namespace {
CScriptSpeech gNoScriptSpeech;
} // namespace

CScriptSpeech* gScriptSpeech = &gNoScriptSpeech;
