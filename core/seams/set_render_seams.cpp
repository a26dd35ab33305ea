/*
 * The default head bone lookup returns 0 and leaves its outputs unwritten, so callers read them
 * only after a non-zero result.
 */
#include "core/seams/set_render_seams.h"

namespace {
const SSetRenderSeams kDefaults = {
    [](CVantorActor*, CVector*, CMatrix*, float*) { return 0; },
};
} // namespace

SSetRenderSeams gSetRenderSeams = kDefaults;

const SSetRenderSeams& defaultSetRenderSeams() {
    return kDefaults;
}
