// The speech of the mission script as the characters see it: who is speaking (the character moves its
// mouth while it is) and the end of a character's talk, which stops its line. The script (gScript,
// core/script/script.h) is this speech with the interpreter around it and lends itself at static
// initialisation; before that, and in a program without the script, nobody speaks.
#pragma once

#include "core/set/actor_ref.h"

class CVantorActor;

class CScriptSpeech {
  public:
    virtual ~CScriptSpeech() = default;

    // Forgets the speaker and its line when it is `actor`.
    virtual void forgetSpeaker(CVantorActor* /*actor*/) {}

    ActorRef whoIsSpeaking;
};

extern CScriptSpeech* gScriptSpeech;
