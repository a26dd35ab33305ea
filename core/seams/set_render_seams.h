// The one view camera the set points at its cameras.
#pragma once

#include "core/camera/light_buffer.h" // CVantorCamera, CVantorLight
#include "core/light/mirror.h"

#include <cstdint>

// The one camera that renders every view.
extern CVantorCamera gSetViewCamera;

// ---------------------------------------------------------------------------------------------------------
// The set frame's and scene's calls into subsystems not built yet. Every stand-in reports its name to
// setRenderTrace; the frame and the scene report their own steps there too, so a test that installs
// gSetRenderTrace sees the whole order. The issue that builds a subsystem replaces its calls here.

class CVantorActor;
class CVector;
class CMatrix;
class CBoundingBox3D;
struct SPointLight;

using SetRenderTrace = void (*)(const char* step);
extern SetRenderTrace gSetRenderTrace;
void setRenderTrace(const char* step);

// Stand-ins with behaviour a test replaces (each default reports its name and does the least).
struct SSetRenderSeams {
    // The effect pools: explosions. 1 when the point lies in a live blast, with its amount and push.
    int (*explosionHit)(const CVector& point, float* amount, CVector* push);
    // Characters: death state (0 alive) and a blast's damage record (amount, push, type 4).
    int (*characterDeathState)(CVantorActor* character);
    void (*characterTakeHit)(CVantorActor* character, float amount, const CVector& push);
    // Glass: breakable, shatter, its mirror record (null without the mirror word) and its pane.
    int (*glassBreakable)(CVantorActor* glass);
    void (*glassShatter)(CVantorActor* glass, const CVector& point);
    SMirror* (*glassMirror)(CVantorActor* glass);
    void (*drawMirrorPane)(SMirror* mirror);
    // Triggers of type 7 take the blast amount as damage; flame cans are ignited.
    void (*triggerDamage)(CVantorActor* trigger, float amount);
    void (*igniteFlameCan)(CVantorActor* can);
    // The actor the action button would use (highlighted in the main pass); null for none.
    CVantorActor* (*highlightedActor)();
    // The head bone "Bip01 Head" of an actor's skeleton: 0 when there is none, else its world frame
    // (origin and rotation) and its pitch.
    int (*findHeadBone)(CVantorActor* actor, CVector* origin, CMatrix* rotation, float* pitch);
    // A mirror's reflected camera made current on the renderer.
    void (*setupMirrorCamera)(SMirror* mirror);
    void (*maskDepthByMirror)(SMirror* mirror);
    // A dynamic light's flare and its after-background hook.
    void (*drawLightFlare)(CVantorLight* light);
    void (*lightAfterBackground)(CVantorLight* light);
    // The shadow-map lights' depth frames and master copies.
    void (*lightBeginScene)(CVantorLight* light, int keep);
    void (*lightClipToCircle)(CVantorLight* light);
    void (*lightEndScene)(CVantorLight* light, int keep);
    void (*lightBlitZBuffer)(CVantorLight* light); // the depth map back from its master copy
    void (*lightAllocMaster)(CVantorLight* light); // a master copy from the pool
    void (*lightForgetMaster)(CVantorLight* light);
    void (*emptyMasterPool)();
    void (*lightDrawZBufferView)(CVantorLight* light, int x, int y, int scale, int intensity);
    void (*lightDrawZBufferThumb)(CVantorLight* light, int x, int y);
    // The set model at the origin, the director's overlay.
    void (*drawSetModel)();
    void (*drawDirectorOverlay)();
};
extern SSetRenderSeams gSetRenderSeams;
const SSetRenderSeams& defaultSetRenderSeams();
