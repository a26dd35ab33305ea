#include "core/seams/set_render_seams.h"

#include "core/items/glass.h"
#include "core/set/set.h"

namespace {
SMirror* glassMirror(CVantorActor* actor) {
    CGlass* glass = asGlass(actor);
    return glass && glass->mirrorFlag ? &glass->mirror : nullptr;
}
// The pane whose mirror record it is, among the current set's actors.
void drawMirrorPane(SMirror* mirror) {
    if (!gSet) return;
    for (int i = 0; i < gSet->setActors.count; ++i) {
        CGlass* glass = asGlass(gSet->setActors.actors[i]);
        if (glass && &glass->mirror == mirror) {
            glass->drawPane();
            return;
        }
    }
}

const SSetRenderSeams kDefaults = {
    glassMirror,
    drawMirrorPane,
    [](CVantorActor*, CVector*, CMatrix*, float*) { return 0; },
};
} // namespace

SSetRenderSeams gSetRenderSeams = kDefaults;

const SSetRenderSeams& defaultSetRenderSeams() {
    return kDefaults;
}
