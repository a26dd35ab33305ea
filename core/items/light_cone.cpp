#include "core/items/light_cone.h"

#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/light/light_volume.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

IMPLEMENT_ACTOR_TYPE(CLightCone, CVantorActor, 2)

CLightCone::CLightCone() {
    drawSecondPass = 1;
}

void CLightCone::process(float) {
    const int was = state;
    if (state) {
        if (gEventList.testCondition(offEvent)) state = 0;
    } else if (gEventList.testCondition(onEvent)) {
        state = 1;
    }
    // A cone that drew nothing has left the set's draw list: switched on, it asks to be drawn again.
    if (state && !was && gSet) gSet->markActorMoved(this);
}

CBoundingBox3D CLightCone::getLocalBox() {
    // A cone with no field of view would divide by zero: no width.
    const float h = fov > 0.0f ? 18.0f / fov * falloff : 0.0f;
    return {{-h, -h, 0.0f}, {h, h, falloff}};
}

int CLightCone::renderSecondPass() {
    if (!state || gRenderer->isShadowMode() || !(fov > 0.0f)) return 0;
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    popTransform();
    if (visible) drawLightCone(position, orient, fov, falloff);
    return visible;
}

void CLightCone::archive() {
    CVantorActor::archive();
    const int version = loadedVersion;
    propFloat(&fov, "fov");
    propFloat(&falloff, "falloff");
    if (version >= 2) {
        propInt(&state, "state");
        propString(onEvent, sizeof onEvent, "onEvent");
        propString(offEvent, sizeof offEvent, "offEvent");
    }
}
