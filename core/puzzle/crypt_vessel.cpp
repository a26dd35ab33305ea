/*
 * Runs a vessel of a riddle in which one vessel can destroy another left too close to it, and
 * draws it with a flame, water or cloud orb. In each step process animates the orb and, unless the
 * vessel is carried, lets processState advance the state and its timer before processPlaces
 * compares distances and markers. States are 0 at rest, 1 destroyed and fading out, 2 fading back
 * in, and 3 counting down away from its places. A vessel writes state and timer straight into its
 * prey, which then carries on from them in its own process. render stores the visibility that
 * renderSecondPass reads, so it has to run first.
 */
#include "core/puzzle/crypt_vessel.h"

#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/items/destination.h"
#include "core/model/keyframed_model.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IMPLEMENT_ACTOR_TYPE(CCryptVessel, CVantorActor, 4)

namespace {

constexpr float kPi = 3.14159265358979f;
// Used for all three coordinates of a destroyed vessel waiting to return.
constexpr float kParked = 9999.9f;
constexpr float kNoPrey = 999.9f;
constexpr float kSnapReach = 0.5f;

float distance(const CVector& a, const CVector& b) {
    const CVector d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

void runEvent(const char* event) {
    gEventList.runScript(event);
}

} // namespace

CCryptVessel::CCryptVessel() {
    model.setModelName("vsslbase.kfm");
    orbModel.setModelName("vsslorb.kfm");
    drawSecondPass = 1;
}

// The type is checked before the cast, so a reference to another kind of actor reads as null. The
// three accessors below work the same way, and callers have to handle null.
CCryptVessel* CCryptVessel::preyVessel() const {
    return static_cast<CCryptVessel*>(asActorOfType(prey.get(), actorType.hash));
}

CCryptVessel* CCryptVessel::neutralVessel() const {
    return static_cast<CCryptVessel*>(asActorOfType(neutral.get(), actorType.hash));
}

CActorDestination* CCryptVessel::startMarker() const {
    return static_cast<CActorDestination*>(asActorOfType(startLoc.get(), CActorDestination::actorType.hash));
}

CActorDestination* CCryptVessel::endMarker() const {
    return static_cast<CActorDestination*>(asActorOfType(endLoc.get(), CActorDestination::actorType.hash));
}

// A missing marker counts as empty.
bool CCryptVessel::occupied(const CActorDestination* marker) {
    return marker && marker->arrived;
}

void CCryptVessel::returnToStart() {
    if (CActorDestination* start = startMarker()) setPositionAndOrient(start->position, start->orient);
}

void CCryptVessel::setup() {
    CVantorActor::setup();
    model.preCache();
    orbModel.preCache();
    carrier = ActorRef();
    const struct {
        const ActorRef& ref;
        bool fits;
        const char* field;
        const char* kind;
    } refs[] = {{prey, preyVessel() != nullptr, "prey", "CCryptVessel"},
                {neutral, neutralVessel() != nullptr, "neutral", "CCryptVessel"},
                {startLoc, startMarker() != nullptr, "startLoc", "CActorDestination"},
                {endLoc, endMarker() != nullptr, "endLoc", "CActorDestination"}};
    // Only reports references of the wrong type; they stay set, and the accessors go on answering
    // null for them.
    for (const auto& r : refs)
        if (r.ref.get() && !r.fits)
            gConsole->printf("CCryptVessel::setup - %s: %s %s is not a %s and counts as none\n", name,
                             r.field, r.ref->name, r.kind);
    // A vessel placed within 0.5 of its start marker is moved exactly onto it; one 0.8 away stays
    // where it is.
    if (CActorDestination* start = startMarker(); start && distance(position, start->position) <= kSnapReach)
        setPositionAndOrient(start->position, start->orient);
    // The flame is a member that the vessel drives itself: its fields are filled before its setup,
    // and process moves it along with the vessel.
    flame.whichFlame = 0;
    flame.flameState = 1;
    flame.globeScalar = 0.0f;
    flame.flameSize = CVector(0.5f, 1.0f, 0.5f);
    flame.setIndex = setIndex;
    flame.position = position + CVector(0.0f, 1.7f, 0.0f);
    flame.setup();
    skipStep = 1;
}

void CCryptVessel::process(float dt) {
    if (visualType == 1) {
        flame.position = position + CVector(0.0f, 1.7f, 0.0f);
        flame.orient = orient;
        flame.setIndex = setIndex;
        flame.updateOrientation();
        flame.process(dt);
    } else if (visualType == 2) {
        // Sixteen frames at 8 per unit of dt repeat every 2 units. The remainder keeps the
        // overshoot: 17.5 becomes 1.5.
        waterFrame += 8.0f * dt;
        if (waterFrame >= 16.0f) waterFrame = std::fmod(waterFrame, 16.0f);
    } else if (visualType == 0) {
        cloudSpin += kPi * dt;
    }
    // A carried vessel still animates, but its state and timer stand still until dropped clears
    // the carrier.
    if (carrier.get()) return;
    if (skipStep) {
        skipStep = 0;
        return;
    }
    if (processState(dt)) processPlaces();
}

// Answers whether processPlaces may run in this step; it is false only while state 1 is still
// fading out.
bool CCryptVessel::processState(float dt) {
    switch (state) {
    case 1: {
        timer += dt;
        if (timer <= 1.0f) return false;
        // Held at 1 so that the vessel stays faded out and the return is tested again in later
        // steps.
        timer = 1.0f;
        const CCryptVessel* n = neutralVessel();
        const bool neutralHome = n && occupied(n->startMarker());
        if (const CCryptVessel* p = preyVessel()) {
            const bool preyHome = occupied(p->startMarker());
            // With a prey, the vessel returns when the prey's and the neutral's start markers are
            // both occupied or both empty. If only one is occupied, it stays parked. Without a
            // prey, the neutral's start has to be occupied.
            if (preyHome == neutralHome) {
                state = 2;
                returnToStart();
            } else {
                // Out of the world until the riddle allows the return.
                setPositionAndOrient(CVector(kParked, kParked, kParked), orient);
            }
        } else if (neutralHome) {
            state = 2;
            returnToStart();
        }
        return true;
    }
    case 2:
        timer -= dt;
        if (timer < 0.0f) {
            state = 0;
            timer = 0.0f;
        }
        return true;
    case 3:
        // Reaching either marker before the countdown ends cancels it.
        if (occupied(startMarker()) || occupied(endMarker())) {
            state = 0;
            timer = 0.0f;
            return true;
        }
        timer -= dt;
        if (timer < 0.0f) {
            // The explosion has to come before the move, since it uses the position where the
            // vessel was left.
            explode(position);
            returnToStart();
            timer = 1.0f;
            state = 2;
        }
        return true;
    default:
        return true;
    }
}

void CCryptVessel::processPlaces() {
    if (!occupied(startMarker()) && !occupied(endMarker())) {
        if (state == 0) {
            // Away from both places, a resting vessel gets 3 units of time before it explodes and
            // goes back to its start.
            timer = 3.0f;
            state = 3;
        }
        return;
    }
    CCryptVessel* p = preyVessel();
    CCryptVessel* n = neutralVessel();
    const CHero* hero = localHero();
    // Without a hero the distance is infinite, so nobody guards the prey. Without a neutral it is
    // 0, which rules out eating altogether.
    const float m = hero ? distance(position, hero->position) : HUGE_VALF;
    const float c = p ? distance(position, p->position) : kNoPrey;
    const float b = n ? distance(position, n->position) : 0.0f;
    // The prey must be nearer than eatDistance while the hero and the neutral are both farther
    // than it. With eatDistance 3, prey at 2, hero at 5 and neutral at 4, it is eaten; a neutral
    // at 2.5 prevents that. A carried prey or one not at rest is spared.
    if (p && c < eatDistance && eatDistance < m && eatDistance < b && !p->carrier.get() && p->state == 0) {
        p->state = 1;
        p->timer = 0.0f;
        runEvent(p->destroyedEvent);
    }
    // Kept on purpose: the win event runs again in every step while all three stand on their end places.
    if (p && n && occupied(endMarker()) && occupied(p->endMarker()) && occupied(n->endMarker())) {
        runEvent(winEvent);
        finished = p->finished = n->finished = 1;
    }
}

void CCryptVessel::explode(const CVector& point) {
    createExplosion(point, 8.0f, 1500.0f, 4.0f);
}

int CCryptVessel::render() {
    pushTransform();
    visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) {
        if ((state == 1 || state == 2) && timer > 0.0f) {
            gRenderer->beginCapture(1);
            // One formula serves both fades, as the timer rises in state 1 and falls in state 2:
            // 0.25 gives a shade of 49151. The cap at 1 keeps a larger loaded timer from making it
            // negative.
            gRenderer->setShade(static_cast<int32_t>(65535.0f * (1.0f - std::min(timer, 1.0f))));
            model.draw(0.0f, -1);
            gRenderer->endCapture();
        } else {
            gRenderer->setShade(0xFFFF);
            model.draw(0.0f, -1);
        }
        gRenderer->setShade(0xFFFF);
    }
    popTransform();
    return visible;
}

void CCryptVessel::orbTextureName(char* out, int size) const {
    // The fraction is cut off, so frame 7.9 names BWATER7.RAW.
    if (visualType == 2)
        std::snprintf(out, static_cast<size_t>(size), "BWATER%d.RAW", static_cast<int>(waterFrame) % 16);
    else
        std::snprintf(out, static_cast<size_t>(size), "%s", "MENUCLD2.RAW");
}

int CCryptVessel::renderSecondPass() {
    if (!visible) return 0;
    if (visualType == 1) flame.renderSecondPass();
    CKeyFramedModel* orb = orbModel.getModelPtr();
    // Written into the shared orb model: every vessel's orb shows the same water frame.
    if (orb->materialCount > 0) orbTextureName(orb->materialList[0].name, sizeof orb->materialList[0].name);
    pushTransform();
    const CVector raised(0.0f, 2.2f, 0.0f);
    gRenderer->pushTransform(0.0f, cloudSpin, 0.0f, &raised.x);
    if (visualType == 2) {
        gRenderer->setShade(48000);
        orbModel.draw(0.0f, -1);
    } else if (visualType == 1) {
        gRenderer->setShade(0x4000);
        orbModel.draw(0.0f, -1);
    } else {
        gRenderer->setAdditive(1);
        orbModel.draw(0.0f, -1);
        gRenderer->setAdditive(0);
    }
    // Restores full shade so that the orb's setting doesn't carry over into later draws.
    gRenderer->setShade(0xFFFF);
    gRenderer->popTransform();
    popTransform();
    return visible;
}

CBoundingBox3D CCryptVessel::getLocalBox() {
    const CKeyFramedModel* m = model.getModelPtr();
    // Prefers the first frame's box, so the result doesn't follow the animation; a model without
    // frame boxes falls back on its overall box.
    return m->frameBoxList && m->frameCount > 0 ? m->frameBoxList[0] : m->boundingBox;
}

CollisionType CCryptVessel::getCollisionInfo(SCollisionInfo*) {
    return carrier.get() ? eCollisionNone : eCollisionBox;
}

// Only the hero may lift it, and only at rest, so a fading or counting vessel stays put. Winning
// sets finished, which ends pick-ups.
int CCryptVessel::canBePickedUpBy(CVantorActor* actor) {
    return isActorOfTypeHash(actor, CHero::actorType.hash) && !finished && state == 0 ? 4 : 0;
}

void CCryptVessel::dropped(const CVector*) {
    // Keeps the heading but removes any tilt from being carried, so the vessel stands upright.
    setPositionAndOrient(position, CVector(0.0f, orient.y, 0.0f));
    carrier = ActorRef();
}

void CCryptVessel::archive() {
    // Copied before the base class's call, so the tests below don't depend on what that call does
    // to loadedVersion.
    const int version = loadedVersion;
    CVantorActor::archive();
    const bool loading = propertyMode() == ePropLoad;
    propKeyFramedModel(&model, "modelName");
    propActorRef(&prey, "prey");
    propActorRef(&neutral, "neutral");
    propString(destroyedEvent, sizeof destroyedEvent, "destroyedEvent");
    propActorRef(&startLoc, "startLoc");
    propActorRef(&endLoc, "endLoc");
    propInt(&state, "state");
    propFloat(&timer, "timer");
    // Saving writes every field. Loading skips those newer than the data, so version 2 data reads
    // winEvent but leaves eatDistance and visualType at their current values.
    if (!loading || version >= 2) propString(winEvent, sizeof winEvent, "winEvent");
    if (!loading || version >= 3) propFloat(&eatDistance, "eatDistance");
    if (!loading || version >= 4) propInt(&visualType, "visualType");
    if (loading) {
        // An unknown state would match no case in processState and never return to rest, so it
        // becomes 0.
        if (state < 0 || state > 3) state = 0;
        if (!std::isfinite(timer)) timer = 0.0f;
    }
}
