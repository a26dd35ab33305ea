#include "core/seams/set_render_seams.h"

#include "core/items/flame_can.h"
#include "core/items/glass.h"
#include "core/set/set.h"

namespace {
int glassBreakable(CVantorActor* actor) {
    CGlass* glass = asGlass(actor);
    return glass ? glass->isBreakable() : 0;
}
void glassShatter(CVantorActor* actor, const CVector& point) {
    if (CGlass* glass = asGlass(actor)) glass->shatter(point);
}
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
void igniteFlameCan(CVantorActor* actor) {
    if (CFlameCan* can = asFlameCan(actor)) can->ignite();
}

const SSetRenderSeams kDefaults = {
    [](CVantorActor*) { return 0; },
    [](CVantorActor*, float, const CVector&) { setRenderTrace("[seam] character takes a blast"); },
    glassBreakable,
    glassShatter,
    glassMirror,
    drawMirrorPane,
    igniteFlameCan,
    [](CVantorActor*, CVector*, CMatrix*, float*) { return 0; },
};
} // namespace

SSetRenderSeams gSetRenderSeams = kDefaults;

const SSetRenderSeams& defaultSetRenderSeams() {
    return kDefaults;
}
