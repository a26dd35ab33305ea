/*
 * Each frame process() ages a burst body, moves the whispers, plays the motion and acts on its
 * signals, lets aiStep() choose the next state, and then moves, turns and poses the bride. The
 * motion's state number, read with kit::currentState, is what the code branches on; aiStep(),
 * hunt(), takeHit() and scripted walks ask for another through kit::wantState. mistState runs
 * beside state 23 and takes away her collision and target points while it is nonzero. Whisper
 * slots and bone numbers are static and shared between brides, while part numbers belong to one
 * bride. setup() has to fill both number tables before they are used.
 */
#include "core/enemies/dracula_bride.h"

#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/camera/camera.h"
#include "core/character/hero.h"
#include "core/enemies/monster_kit.h"
#include "core/enemies/vampire_mist.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/gore/gore.h"
#include "core/items/body_part.h"
#include "core/math/random.h"
#include "core/math/spline.h"
#include "core/model/skeleton.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

IMPLEMENT_ACTOR_TYPE(CDraculaBride, CEnemy, 9)

namespace kit = monster_kit;
namespace mist = vampire_mist;

// One table serves every bride, and each setup() with a model writes it again, so the bride models
// have to number these bones alike.
int CDraculaBride::bones[CDraculaBride::kBones] = {-1, -1, -1, -1, -1, -1, -1, -1};
SFreaky CDraculaBride::voices[CDraculaBride::kVoiceSlots];

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;
// Caps the advance calls of one frame, so a motion that keeps returning without using up its time
// cannot hang the loop in process(). Time still left after 16 passes is dropped.
constexpr int kMaxMotionPasses = 16;
// The order has to match EPart, since setup() stores each found number at the same index.
const char* const kPartNames[CDraculaBride::kParts] = {"larm01",  "l4arm01", "rarm01",  "r4arm01", "lshin01",
                                                       "rshin01", "torso01", "waist01", "head01"};
// The order has to match EBone for the same reason: bones[bSpine2] is whatever the eighth name
// finds.
const char* const kBoneNames[CDraculaBride::kBones] = {"Bip01 Head",       "Bip01 L Hand",     "Bip01 R Hand",
                                                       "Bip01 L UpperArm", "Bip01 R UpperArm", "Bip01 Spine",
                                                       "Bip01 Spine1",     "Bip01 Spine2"};
const char* const kModelPairs[][2] = {
    {"nbride2.dfm", "nbride2x.dfm"}, {"nbride3.dfm", "nbride3x.dfm"}, {"nbride4.dfm", "nbride4x.dfm"}};

// Seconds until the calm timer runs out and she changes her behaviour.
float calmTime() {
    return randomFloat(2.0f, 20.0f);
}

CVector jitter() {
    return CVector{randomFloat(-5.0f, 5.0f), randomFloat(-2.0f, 2.0f), randomFloat(-5.0f, 5.0f)};
}

// Falls back from the camera to the hero and then to the origin, so a whisper has an end point
// even before a camera or a hero exists.
CVector cameraPosition() {
    if (gCurrentCamera) return gCurrentCamera->position;
    CHero* hero = localHero();
    return hero ? hero->position : CVector(0, 0, 0);
}

// The point and tangent of a cardinal spline of tension 0 through four points at t.
void splineAt(const CVector* p, float t, CVector* point, CVector* tangent) {
    // The curve runs from p[1] at t 0 to p[2] at t 1; p[0] and p[3] only shape its tangents.
    // updateVoices() relies on this when it shifts the points.
    SSplineWeights weights;
    cardinalSplineWeights(weights, t, 0.0f);
    splineBlendPoints(*point, weights, p);
    splineBlendTangents(*tangent, weights, p);
}

// The unit vector of a pitch and heading.
CVector anglesToDirection(float pitch, float heading) {
    // Heading 0 looks along +z and a positive pitch lowers y. Pitch 0 with heading pi/2 gives (1,
    // 0, 0).
    return {std::cos(pitch) * std::sin(heading), -std::sin(pitch), std::cos(pitch) * std::cos(heading)};
}

bool inMist(const CVantorActor* actor) {
    // The cast drops const only for the type lookup; the actor is just read. An actor that is no
    // bride counts as not in mist.
    auto* bride = static_cast<const CDraculaBride*>(
        asActorOfType(const_cast<CVantorActor*>(actor), CDraculaBride::actorType.hash));
    return bride && bride->mistState != 0;
}

int soundOutputOn() {
    return gSound.isGameSoundOn();
}

int voicePlaying(SfxHandle handle) {
    return handle && gSound.isSfxPlaying(handle);
}

} // namespace

int (*gBrideSoundOutputOn)() = soundOutputOn;
int (*gBrideVoicePlaying)(SfxHandle handle) = voicePlaying;

CDraculaBride::CDraculaBride() {
    modelInstance.setModelName("nbride2.dfm");
    hitPoints = 135.0f;
    floorProbe = 0.5f;
    radius = 1.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

// The slots are static and outlive her, so a slot still naming her has its sound stopped and its
// owner cleared, which lets another bride take it.
CDraculaBride::~CDraculaBride() {
    for (SFreaky& slot : voices)
        if (slot.owner == this) {
            kit::stopSound(slot.sound);
            slot.owner = nullptr;
        }
    kit::stopSound(hurtSound);
}

// Names are compared without regard to case, and a name found in no pair stays as it is. With
// nudity 0, "nbride3.dfm" becomes "nbride3x.dfm"; with nudity 1 the same name matches nothing and
// is kept. Returning at the first match keeps a changed name from being compared again.
void CDraculaBride::chooseModelVariant(char* name, int size, int nudity) {
    for (const auto& pair : kModelPairs) {
        const char* from = nudity ? pair[1] : pair[0];
        const char* to = nudity ? pair[0] : pair[1];
        if (strcasecmp(name, from) == 0) {
            std::snprintf(name, static_cast<size_t>(size), "%s", to);
            return;
        }
    }
}

void CDraculaBride::setup() {
    char model[64];
    std::snprintf(model, sizeof model, "%s", modelInstance.getModelName());
    // The variant is settled before CEnemy::setup() and the lookups below, so they work on the
    // final model.
    chooseModelVariant(model, sizeof model, gGameState->nudityFlag);
    if (strcasecmp(model, modelInstance.getModelName()) != 0) {
        // The saved motion name is carried across the model change, because it holds the motion
        // archive() loaded and she must start in it.
        char motion[sizeof modelInstance.savedMotionName];
        std::memcpy(motion, modelInstance.savedMotionName, sizeof motion);
        modelInstance.setModelName(model);
        std::memcpy(modelInstance.savedMotionName, motion, sizeof motion);
    }
    CEnemy::setup();
    if (hasModel()) {
        modelInstance.preCache();
        for (int i = 0; i < kBones; ++i)
            bones[i] = modelInstance.getSkeleton()->findBone(kBoneNames[i], 1);
        for (int i = 0; i < kParts; ++i)
            parts[i] = modelInstance.getModelPtr()->findPart(kPartNames[i], 1);
    }
    struck = 0;
    voiceTimer = randomFloat(5.0f, 10.0f);
    calmTimer = calmTime();
    hurtSound = 0;
}

// The version tests decide which properties a file has, and the calls follow the order of the
// file. A version 4 file, for example, gives guardDistance, riseEvent, motionState and the cloth
// list, while a version 9 file has neither guardDistance nor cloths. A new property needs a new
// version number and its own test.
void CDraculaBride::archive() {
    CEnemy::archive();
    const int v = loadedVersion;
    if (v == 1) propFloat(&speed, "speed");
    propDeformableModel(&modelInstance, "modelName");
    if (v >= 2 && v <= 5) propFloat(&guardDistance, "guardDistance");
    if (v >= 3) propString(riseEvent, sizeof riseEvent, "riseEvent");
    if (v == 3) {
        // Version 3 kept a number in place of a motion name: 1 becomes "vincoffin", everything
        // else "incoffin". The name is written only on loading, so other passes through archive()
        // leave her motion alone.
        int initialState = 0;
        propInt(&initialState, "initialState");
        if (propertyMode() == ePropLoad)
            std::snprintf(modelInstance.savedMotionName, sizeof modelInstance.savedMotionName, "%s",
                          initialState == 1 ? "vincoffin" : "incoffin");
    }
    if (v >= 4) propBodyMotionState(&modelInstance, "motionState");
    if (v == 4) {
        int count = clothList.count;
        propInt(&count, "clothCount");
        if (count < 0 || count > kMaxCloths) propertyValueError("clothCount");
        clothList.count = count;
        for (int i = 0; i < count; ++i)
            propString(clothList.names[i], sizeof clothList.names[i], nullptr);
    }
    if (v >= 7) propInt(&freakyVoiceNumber, "freakyVoiceNumber");
    if (v >= 8) {
        propInt(&exploded, "exploded");
        propInt(&partCount, "partCount");
        if (partCount < 0 || partCount > kMaxParts) propertyValueError("partCount");
        propFloat(&fadeTimer, "fadeTimer");
        for (int i = 0; i < partCount; ++i)
            propActorRef(&partList[i], "partList");
    }
    if (v >= 9) {
        propInt(&mistState, "mistState");
        propFloat(&vanishTimer, "vanishTimer");
        propVector(&newPos, "newPos");
    }
}

// The caller's array needs room for three points. In mist the count is 0, so there is nothing to
// aim at, and without a model the base class answers.
int CDraculaBride::getTargetPoints(CVector* out) {
    if (mistState != 0) return 0;
    if (!hasModel()) return CEnemy::getTargetPoints(out);
    out[0] = boneToWorld(bones[bHead], CVector(0, 0, 0));
    out[1] = boneToWorld(bones[bSpine], CVector(0, 0, 0));
    out[2] = boneToWorld(bones[bSpine2], CVector(0, 0, 0));
    return 3;
}

CollisionType CDraculaBride::getCollisionInfo(SCollisionInfo* info) {
    if (mistState != 0) return eCollisionNone;
    return CEnemy::getCollisionInfo(info);
}

// Gives 0 while she lives, 1 in the two states that takeHit() asks for at zero hit points, and 2
// once she lies dead or process() has retired her after the fade.
int CDraculaBride::getDeathState() {
    if (wasCreated == 2) return 2;
    const int state = kit::currentState(this);
    if (state == 7 || state == 10) return 1;
    if (state == 16 || state == 17) return 2;
    return 0;
}

int CDraculaBride::render() {
    return mist::render(this, mistState, vanishTimer, exploded != 0);
}

void CDraculaBride::playVoice(const char* pattern, float volume) {
    // The timer is drawn again even when no whisper follows, so with sound off or no free slot
    // voice() still waits 1 to 7 s before its next try.
    voiceTimer = randomFloat(1.0f, 7.0f);
    if (!gBrideSoundOutputOn()) return;
    SFreaky* slot = nullptr;
    for (SFreaky& s : voices)
        if (!s.owner) {
            slot = &s;
            break;
        }
    if (!slot) return;
    char wanted[64];
    // With freakyVoiceNumber 1, "bride-%d?.wav" becomes "bride-1?.wav", and the question mark is
    // left for findRandomWav. A pattern without %d, such as "bride-die?.wav", simply ignores the
    // number.
    std::snprintf(wanted, sizeof wanted, pattern, freakyVoiceNumber);
    char file[kSfxNameSize];
    gSound.findRandomWav(wanted, file, sizeof file);
    slot->t = 0.0f;
    const CVector head = hasModel() ? boneToWorld(bones[bHead], CVector(0, 0, 0)) : position;
    slot->points[0] = head + jitter();
    slot->points[1] = head;
    slot->points[2] = head + jitter();
    slot->points[3] = cameraPosition() + jitter();
    // The sound follows the address of slot->position, so the position is set before the sound
    // starts. The slot is static, which keeps that address valid for as long as the sound plays.
    splineAt(slot->points, 0.0f, &slot->position, &slot->velocity);
    // The slot is taken before it is known whether a file was found. If no sound plays in it, the
    // next updateVoices() frees it.
    slot->owner = this;
    if (!file[0]) return;
    char sfx[kSfxNameSize + 16];
    std::snprintf(sfx, sizeof sfx, "%s @%f", file, volume);
    slot->sound = gSound.playSfxFollow(this, sfx, &slot->position);
}

void CDraculaBride::updateVoices(float dt) {
    voiceTimer = std::max(voiceTimer - dt, 0.0f);
    for (SFreaky& slot : voices) {
        // Each bride moves only her own whispers; otherwise a slot would advance once for every
        // bride in each frame.
        if (slot.owner != this) continue;
        if (!gBrideVoicePlaying(slot.sound)) {
            slot.owner = nullptr;
            slot.sound = 0;
            continue;
        }
        slot.t += dt;
        // One stretch of the curve lasts a second. With t at 0.9 and dt 0.3, t becomes 1.2, the
        // points move down by one and t goes on at 0.2. The old third point is now the second,
        // where the next stretch begins, so the path has no jump. The new last point is taken near
        // the camera's present place, so the whisper keeps after a moving camera.
        while (slot.t > 1.0f) {
            slot.t -= 1.0f;
            slot.points[0] = slot.points[1];
            slot.points[1] = slot.points[2];
            slot.points[2] = slot.points[3];
            slot.points[3] = cameraPosition() + jitter();
        }
        splineAt(slot.points, slot.t, &slot.position, &slot.velocity);
        // A developer aid: the whisper's path, only while the motion-debug display is on.
        if (gShowMotionInfo && gConsole)
            gConsole->printf("%5.2f %5.2f %5.2f\n", slot.position.x, slot.position.y, slot.position.z);
    }
}

void CDraculaBride::voice() {
    if (voiceTimer > 0.0f) return;
    playVoice("bride-%d?.wav", 1.0f);
    // One time in five a second whisper starts at once in another slot and overlaps the first.
    if (randomChance(0.2f)) playVoice("bride-%d?.wav", 1.0f);
}

// The argument is an EBone index, not a skeleton bone number; the shared table translates it.
// aiStep() calls this on every frame of a biting or clawing state, with a fresh draw from 7 to 15
// each time.
void CDraculaBride::bite(int bone) {
    kit::strikeAtBone(this, bones[bone], CVector(0, 0, 0), 0.4f, randomFloat(7.0f, 15.0f));
}

void CDraculaBride::burst() {
    stakeCount = 0;
    // The burst goes equally along her own y and z axes. The vector is about 28.3 long, and each
    // part's impulse keeps that length because anglesToDirection() returns a unit vector.
    const CVector direction = localToWorldDir(CVector(0, 20.0f, 20.0f));
    const float spread = 20.0f;
    if (hasModel()) {
        const CVector angles = directionToAngles(direction);
        const int count = modelInstance.getModelPtr()->partCount;
        for (int p = 0; p < count; ++p) {
            // Parts she has already lost are off and get no body of their own.
            if (!isPartOn(p)) continue;
            // The heading moves first, then the pitch.
            const float heading = angles.y + randomFloat(-spread, spread);
            const float pitch = angles.x + randomFloat(-spread, spread);
            const CVector impulse = anglesToDirection(pitch, heading) * direction.length();
            CBodyPart* part = createBodyPart(position, orient, &impulse, this, 0, 0, bloodKind);
            moveAttachmentsToBodyPart(part, p, 0);
            if (!part) continue;
            part->setupMesh();
            part->drawSecondPass = 1;
            part->transparentGeometryFlag = 1;
            part->shade = 0xFFFF;
            // process() fades and removes the parts through this list, which has room for
            // kMaxParts.
            if (partCount < kMaxParts) partList[partCount++] = part;
        }
    }
    gGore.sprayBlood(localToWorld((modelBox.min + modelBox.max) * 0.5f), &direction, 100, bloodKind);
    // From here process() counts the fade down, and state 7 spawns no more flames.
    exploded = 1;
    fadeTimer = kFadeSeconds;
    playSfxFollow("brideexplosion.wav");
}

void CDraculaBride::process(float dt) {
    if (exploded) {
        fadeTimer -= dt;
        // When the fade is over, the bride and her listed parts are all marked with wasCreated 2,
        // which getDeathState() reports as dead. The return skips the rest of her frame.
        if (fadeTimer < 0.0f) {
            exploded = 0;
            fadeTimer = 0.0f;
            wasCreated = 2;
            for (int i = 0; i < partCount; ++i)
                if (CVantorActor* part = partList[i].get()) part->wasCreated = 2;
            return;
        }
        for (int i = 0; i < partCount; ++i) {
            auto* part = static_cast<CBodyPart*>(asActorOfType(partList[i].get(), CBodyPart::actorType.hash));
            if (!part) continue; // an empty entry of the list
            // The drawing flags are set again on each frame, which also covers a list that
            // archive() has just restored in the middle of a fade.
            part->drawSecondPass = 1;
            part->transparentGeometryFlag = 1;
            // Scales the time left to 0..65535: with 2.5 s of the 5 s left, the shade is 32767.
            part->shade = static_cast<int32_t>(fadeTimer * 65535.0f / kFadeSeconds);
        }
    }
    // Comes before updateCommon(), which can end the frame early; whispers already started still
    // drift, and finished ones still free their slots.
    updateVoices(dt);
    if (!updateCommon(dt)) return;
    // A negative value is the sign that the calm has run out. The countdown stops there, and the
    // value stays negative until a state sees it and draws a new time.
    if (calmTimer >= 0.0f) calmTimer -= dt;
    // The move below is skipped in some states, so travel left from an earlier frame is cleared
    // here and cannot pile up.
    modelInstance.rootMotion = CVector(0, 0, 0);
    float remaining = dt * speed;
    // advance() takes the time it uses out of remaining and may return early with a signal, so
    // several signals within one frame are handled one after another, in order.
    for (int pass = 0; pass < kMaxMotionPasses && remaining > 0.0f && modelInstance.getMotionList(); ++pass) {
        const int signal = modelInstance.advance(&remaining);
        if (signal == 666)
            burst();
        else if (signal != 0)
            handleMotionEvent(signal);
    }
    // Read after the motion has advanced, because a signal may have changed the state.
    const int state = kit::currentState(this);
    // At a run the step is a fixed 6 units a second times speed, with a half turn a second. In
    // other states the step is the motion's own forward travel and the turn rate is halved. With
    // dt 0.05 and speed 1, a run gives 0.3 units.
    if (state == 9) {
        moveStep = 6.0f * dt * speed;
        turnStep = kPi * dt * speed;
    } else {
        moveStep = modelInstance.rootMotion.z;
        turnStep = kPi / 2.0f * dt * speed;
    }
    const int walkMode = kit::scriptedWalk(this, dt);
    // A negative mode means no script walks her and her own behaviour may choose. Otherwise modes
    // 1 and 2 walk her in state 14 and the others stand her in state 0.
    if (walkMode >= 0)
        kit::wantState(this, walkMode == 1 || walkMode == 2 ? 14 : 0);
    else
        aiStep(state, dt);
    kit::countAttackDelay(this, dt);
    // In these states she neither falls nor moves unless a platform carries her.
    if (!((state == 15 || state == 16 || state == 17) && !platform)) {
        if (state == 3) modelInstance.rootMotion.z *= 2.0f;
        applyGravity(dt);
        const CVector move = speedVector * dt + pendingMove + modelInstance.rootMotion;
        pendingMove = CVector(0, 0, 0);
        modelInstance.rootMotion = CVector(0, 0, 0);
        moveWithCollision(move);
    }
    // Leaving state 23 by another way than re-forming, such as a scripted walk, would otherwise
    // keep her without collision or target points. Testing the state from before and after the
    // behaviour step keeps the value through the frame in which 23 begins or ends.
    if (kit::currentState(this) != 23 && state != 23) mistState = 0;
    applyPendingTurn();
    kit::poseAndAnimate(this, dt);
}

void CDraculaBride::hunt(int state, float dt) {
    lookForHero(dt);
    CVantorActor* target = victim.get();
    if (!target) {
        if (patrol(dt))
            kit::wantState(this, 14);
        else if (state == 14)
            kit::wantState(this, 0);
        return;
    }
    // A run also ends when the calm time is up; state 0 then chooses again whether she walks,
    // vanishes or does something else.
    if (state == 9 && calmTimer < 0.0f) {
        calmTimer = calmTime();
        kit::wantState(this, 0);
        return;
    }
    // process() has already copied this travel into moveStep for walkToPoint(). Left in
    // rootMotion, it would be added to the move a second time.
    if (state == 14) modelInstance.rootMotion = CVector(0, 0, 0);
    const float ahead = state == 9 ? 2.0f : 1.5f;
    const int r =
        walkToPoint(target->position, target->getPathMap(), CVector(0, 0, ahead), 0.5f, 5.0f * kDegree);
    // -1 means the walk has failed, 1 that she has arrived; other results mean she is still on her
    // way. A failed run goes to state 8, which picks what follows, and a failed walk goes to state
    // 0.
    if (r == -1) {
        if (gConsole) gConsole->printf("%s gave up chase - I'm confused\n", name);
        kit::wantState(this, state == 9 ? 8 : 0);
    } else if (r == 1) {
        // Having arrived with the delay still running, she waits in her present state; each attack
        // sets the delay to 1 s.
        if (attackDelay > 0.0f) return;
        if (state == 9) {
            kit::wantState(this, 2);
            playSfx("hotbride-bite?.wav");
        } else {
            // States 19 and 20 bite and 21 claws with the right hand, so only 21 gets the swipe
            // sound.
            const int attack = randomInt(19, 21);
            kit::wantState(this, attack);
            if (attack == 21) playSfx("hotbride-swipe?.wav");
        }
        attackDelay = 1.0f;
    } else if (state == 9) {
        const CVector d = target->position - position;
        const float heading = std::atan2(d.x, d.z);
        // Far off and running nearly straight at him, within 22.5 degrees, she swerves by up to 45
        // degrees to either side and goes to state 3. wrapAngle makes headings of 175 and -175
        // degrees differ by 10 and not by 350.
        if (d.length() > 10.0f && std::fabs(wrapAngle(heading - orient.y)) < kPi / 8.0f) {
            orient.y = wrapAngle(orient.y + randomFloat(-kPi / 4.0f, kPi / 4.0f));
            updateOrientation();
            kit::wantState(this, 3);
        }
    }
}

void CDraculaBride::aiStep(int state, float dt) {
    switch (state) {
    case 0: {
        lookForHero(dt);
        CVantorActor* target = victim.get();
        if (!target) {
            if (patrol(dt)) kit::wantState(this, 14);
            break;
        }
        // Only one bride of the set may begin to dissolve at a time, so the enemy list is searched
        // for another already in mist.
        bool someoneInMist = false;
        for (int i = 0; i < gSet->enemies.count; ++i)
            someoneInMist |= inMist(gSet->enemies.actors[i]);
        if (randomChance(0.25f) && isActorOfClassName(target, "CHero") == 1 && !someoneInMist) {
            playVoice("bride-%d?.wav", 1.0f);
            kit::wantState(this, 23);
            playSfx("hotbride-disappear.wav");
            mistState = 1;
            // The target's position is taken at this moment, so she re-forms where he was when she
            // began to vanish, even if he has since walked on.
            newPos = target->position;
            vanishTimer = 0.0f;
        } else if (calmTimer >= 0.0f) {
            kit::wantState(this, 14);
        } else {
            calmTimer = calmTime();
            kit::wantState(this, 13);
        }
        break;
    }
    case 2:
    case 19:
    case 20:
        bite(bHead);
        // Remembered until state 8, which then asks for state 25 once, clears the mark and goes to
        // 9 on later visits.
        struck = 1;
        break;
    case 3:
        bite(bHead);
        break;
    case 21:
        bite(bRHand);
        break;
    case 7:
        // Flames come on every frame until burst() sets exploded. The second call tilts the pitch
        // by 90 degrees, so the two point different ways.
        if (!exploded && hasModel()) {
            const CVector at = boneToWorld(bones[bSpine2], CVector(0, 0, 0));
            spawnGunFlames(at, orient, 1, 0);
            spawnGunFlames(at, CVector(orient.x - kPi / 2.0f, orient.y, orient.z), 1, 0);
        }
        break;
    case 8: {
        lookForHero(dt);
        if (!victim.get()) {
            if (patrol(dt)) kit::wantState(this, 14);
            break;
        }
        if (hitPoints < 20.0f || calmTimer < 0.0f) {
            kit::wantState(this, 0);
            calmTimer = calmTime();
        }
        if (struck) {
            kit::wantState(this, 25);
            struck = 0;
        } else {
            kit::wantState(this, 9);
        }
        break;
    }
    case 9:
    case 14:
        voice();
        hunt(state, dt);
        break;
    case 12:
    case 18: {
        CHero* hero = localHero();
        // Here she rises only for a living hero; states 15 and 26 below ask for the event alone.
        if (hero && hero->getDeathState() == 0 && gEventList.testCondition(riseEvent))
            kit::wantState(this, 13);
        break;
    }
    case 15:
        if (gEventList.testCondition(riseEvent)) kit::wantState(this, 11);
        break;
    case 26:
        if (gEventList.testCondition(riseEvent)) kit::wantState(this, 0);
        break;
    case 16:
        poolMe = 1;
        break;
    case 17:
        kit::poolOnce(this, bloodKind);
        break;
    case 23: {
        voice();
        // State 23 can be current with no mist under way, for example from a file older than
        // version 9, which holds no mistState. Going to state 0 keeps her from waiting there.
        if (mistState == 0) {
            kit::wantState(this, 0);
            break;
        }
        const mist::EMistStep step = mist::step(this, mistState, vanishTimer, newPos, dt);
        if (step == mist::eMistAppeared) playSfx("hotbride-disappear.wav");
        if (step == mist::eMistSolid) {
            kit::wantState(this, 14);
            calmTimer = calmTime();
        }
        break;
    }
    default:
        break;
    }
}

// The amount is scaled first, then taken from her hit points, and CEnemy::takeHit() comes last,
// when her state is already chosen and the damage carries its final amount.
int CDraculaBride::takeHit(SDamageInfo* damage) {
    bool fiery = false;
    if (damage->effect == 7) {
        damage->amount *= 2.0f;
        const CVector at = localToWorld(damage->hitPoint);
        for (int i = 0; i < 5; ++i)
            spawnSpark(at, nullptr, 0x4000, 0x4000, 0, 0xFFFF);
        fiery = true;
    }
    if (damage->kind == 104) fiery = true;
    if (damage->kind == 108 && hasModel())
        igniteAtPoint(boneToWorld(0, CVector(0, 0, 0)), 10.0f, 0, fireSpreadRate, 0);
    // Twenty times the amount: a hit of 7 becomes 140, more than her 135 starting hit points.
    // Effect 7 has doubled it before, so both together give forty times. The test for a source of
    // 0 or more keeps a hit on no part from matching parts[eTorso] while that is still -1.
    if (damage->kind == 104 && damage->source >= 0 && damage->source == parts[eTorso]) {
        damage->amount *= 20.0f;
        if (gConsole) gConsole->printf("Shot thru the heart\n");
    }
    hitPoints -= damage->amount;
    const int state = kit::currentState(this);
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        // A bride already dying or dead keeps her state, so more hits cannot start her death
        // again. Fiery damage leads to the burning state 7, the rest to state 10.
        if (state != 7 && state != 10 && state != 16 && state != 17) {
            if (fiery) {
                kit::wantState(this, 7);
                playSfxFollow("bride-launch.wav");
            } else {
                kit::wantState(this, 10);
            }
        }
        if (randomChance(0.4f)) playVoice("bride-die?.wav", 2.0f);
    } else {
        // States in neither list, such as 15 or 23, are not interrupted by a hit that she
        // survives.
        if (state == 2 || state == 8 || state == 9)
            kit::wantState(this, 1);
        else if (state == 0 || state == 12 || state == 14 || state == 18 || state == 19 || state == 20 ||
                 state == 21)
            kit::wantState(this, randomInt(4, 6));
        if (randomChance(0.4f)) playVoice("bride-hurt?.wav", 2.0f);
    }
    return CEnemy::takeHit(damage);
}
