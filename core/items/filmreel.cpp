/*
 * Lets a reel be carried to a projector and shown there. While a reel is in place, the projector
 * turns it together with the reel it draws itself, loads the movie the reel names and moves from
 * the start sound to the loop; when the reel leaves, the screen goes blank and the end sound
 * plays. wasPlaying holds the arrival state of the previous step, and comparing it with arrived
 * finds both changes.
 */
#include "core/items/filmreel.h"

#include "core/actor/property_io.h"
#include "core/base/fatal.h"
#include "core/event/event_list.h"
#include "core/light/filter.h"
#include "core/model/keyframed_model.h"
#include "core/sound/sound.h"
#include "engine/render/renderer.h"

#include <vector>

IMPLEMENT_ACTOR_TYPE(CFilmReel, CVantorActor, 2)
IMPLEMENT_ACTOR_TYPE(CFilmProjector, CActorDestination, 2)

namespace {

constexpr float kReelTurnRate = 3.14159f; // half a turn a second

int soundPlaying(SfxHandle handle) {
    return gSound.isSfxPlaying(handle);
}
void soundKill(SfxHandle handle) {
    gSound.killSfx(handle);
}
void movie(const char* name) {
    gFilterFX.loadMovie(name);
}
const SProjectorHooks kDefaultHooks = {soundPlaying, soundKill, movie};

} // namespace

SProjectorHooks gProjectorHooks = kDefaultHooks;

const SProjectorHooks& defaultProjectorHooks() {
    return kDefaultHooks;
}

CFilmReel::CFilmReel() {
    model.setModelName("filmreel.kfm");
}

void CFilmReel::setup() {
    CVantorActor::setup();
    model.preCache();
    carrier = ActorRef();
}

int CFilmReel::render() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) model.draw(0.0f, -1);
    popTransform();
    return visible;
}

CBoundingBox3D CFilmReel::getLocalBox() {
    return model.getModelPtr()->boundingBox;
}

int CFilmReel::canBePickedUpBy(CVantorActor* actor) {
    return isActorOfClassName(actor, "CHero") == 1 ? 2 : 0;
}

void CFilmReel::archive() {
    CVantorActor::archive();
    propKeyFramedModel(&model, "modelName");
    if (loadedVersion >= 2) propString(movieName, sizeof movieName, "movieName");
}

CFilmProjector::CFilmProjector() {
    model.setModelName("filmreel.kfm");
    std::snprintf(destClass, sizeof destClass, "%s", "CFilmReel");
}

void CFilmProjector::setup() {
    CActorDestination::setup();
    model.preCache();
    drawFirstPass = 1;
    reelAngle = 0.0f;
    wasPlaying = 0;
}

void CFilmProjector::process(float dt) {
    if (arrived) {
        CVantorActor* reelActor = destActor.get();
        if (reelActor) {
            reelActor->orient.z -= dt * kReelTurnRate;
            reelActor->updateOrientation();
        }
        reelAngle -= dt * kReelTurnRate;
        if (!wasPlaying) {
            // Reached only on the first step after an arrival, so an actor that is not a reel
            // stops the program before a movie is loaded.
            auto* reel = static_cast<CFilmReel*>(asActorOfType(reelActor, CFilmReel::actorType.hash));
            if (!reel) FATAL("CFilmProjector::Need to put CFilmReel in place");
            gProjectorHooks.loadMovie(reel->movieName);
            gProjectorHooks.killSfx(soundHandle);
            soundHandle = playSfx("35-start.wav");
        } else if (!gProjectorHooks.isSfxPlaying(soundHandle)) {
            soundHandle = playSfx("35-loop.wav");
        }
        // Two empty references would compare equal, so get() must find a key reel first. The
        // script runs at each step the key reel is in place, not just on arrival.
        if (keyReel.get() && keyReel == reelActor) gEventList.runScript(keyEvent);
    } else if (wasPlaying) {
        gProjectorHooks.loadMovie(nullptr);
        gProjectorHooks.killSfx(soundHandle);
        soundHandle = playSfx("35-end.wav");
    }
    // Must come before the base step, which may change arrived. Recorded after it, a new arrival
    // would already count as playing at the next step, and its movie would never load.
    wasPlaying = arrived;
    CActorDestination::process(dt);
}

int CFilmProjector::render() {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) {
        const float offset[3] = {0.0f, 2.0f, 0.0f};
        // The lift of 2 units is pushed before the spin, so the reel turns about its own origin
        // instead of circling the projector's.
        gRenderer->pushTransform(0.0f, 0.0f, 0.0f, offset);
        gRenderer->pushTransform(0.0f, 0.0f, reelAngle, nullptr);
        model.draw(0.0f, -1);
        gRenderer->popTransform();
        gRenderer->popTransform();
    }
    popTransform();
    return visible;
}

void CFilmProjector::archive() {
    CActorDestination::archive();
    if (loadedVersion >= 2) {
        propActorRef(&keyReel, "keyReel");
        propString(keyEvent, sizeof keyEvent, "keyEvent");
    }
}
