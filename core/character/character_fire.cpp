// Visible damage of the body: fires that start at a bone, grow and spread along the skeleton until the body
// burns away and falls apart; stakes stuck where a ray hit; bleeding stakes and stumps; parts cut off as
// body-part actors; bursting into parts and shattering like glass.
#include "core/base/console.h"
#include "core/character/character.h"
#include "core/character/character_props.h"
#include "core/character/hero.h"
#include "core/math/random.h"
#include "core/set/effects.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "sound/sndmain.h"

#include <cmath>

namespace {

// The unit vector of Euler angles (pitch, heading): the inverse of directionToAngles.
CVector anglesToDirection(float pitch, float heading) {
    // Zero for both angles gives +z, a heading of a quarter turn gives +x, and a positive pitch
    // tips the vector downward.
    return {std::cos(pitch) * std::sin(heading), -std::sin(pitch), std::cos(pitch) * std::cos(heading)};
}

} // namespace

void CCharacter::stopLoopSound() {
    // Handle 0 means no loop is playing. Clearing it makes a second call harmless and lets
    // updateBodyFire start a new loop.
    if (loopSound) gSound.killSfx(loopSound);
    loopSound = 0;
}

// The range test lets callers pass -1 or a part number they have not checked; such a part counts
// as off. Fires, stakes and hands all use this to tell whether their part is still on the body.
bool CCharacter::isPartOn(int part) const {
    return part >= 0 && part < kModelPartCount && modelInstance.partStatus[part] != 0;
}

// Fires.

void CCharacter::igniteAtPoint(const CVector& point, float, int kind, float spreadRate, int force) {
    if (fireCount >= kMaxFires) return;
    // Heroes catch fire only when force is nonzero.
    if (force == 0 && isActorOfTypeHash(this, CHero::actorType.hash)) return;
    if (!hasModel()) return;
    const int bone = modelInstance.findClosestBone(worldToLocal(point));
    // A bone that already burns is left as it is, and the kind and spread rate of the new source
    // are then ignored too.
    for (int i = 0; i < fireCount; ++i)
        if (fires[i].bone == bone) return;
    // Kind and rate belong to the whole character. The kind must be set before addFireAtBone,
    // which reads it for each new flame; older flames keep theirs. The new rate applies to the
    // fires already burning as well.
    fireKind = kind;
    fireSpreadRate = spreadRate;
    addFireAtBone(bone);
    drawSecondPass = 1;
}

void CCharacter::placeFlame(int index) {
    // The flame is twice as tall as it is wide: an intensity of 3 gives 1.5 by 3 by 1.5. Calling
    // this again after the bone or the intensity has changed moves and resizes it.
    const SFire& fire = fires[index];
    characterProps().placeFlame(flames[index], boneToWorld(fire.bone, fire.offset),
                                CVector(fire.intensity * 0.5f, fire.intensity, fire.intensity * 0.5f));
}

void CCharacter::addFireAtBone(int bone) {
    if (bone < 0 || !hasModel()) return;
    const CSkeleton* skeleton = modelInstance.getSkeleton();
    if (bone >= skeleton->boneCount) return;
    int child = -1;
    float longest = -1.0f;
    // A bone has no length of its own, so the fires are spread toward its farthest child. On a tie
    // the first child wins. A bone without children gets no fires.
    for (int c = 0; c < skeleton->boneCount; ++c) {
        if (skeleton->bones[c].parent != bone) continue;
        const float length = modelInstance.boneOffsets[c].length();
        if (length > longest) longest = length, child = c;
    }
    if (child < 0) return;
    // The child's joint in the bone's own space: the rest positions' difference.
    const CVector d = modelInstance.boneOffsets[child];
    // Half the length, cut to a whole number, sets the count: n + 1 fires at even steps that leave
    // both joints free. A length of 5 gives n = 2 and fires at 1/4, 1/2 and 3/4; a length of 1
    // gives one fire in the middle.
    const int n = static_cast<int>(d.length() * 0.5f);
    const int part = modelInstance.getModelPtr()->getBonePart(bone);
    for (int k = 1; k <= n + 1 && fireCount < kMaxFires; ++k) {
        // fires and flames are parallel arrays, so a fire and its flame share this index. The loop
        // condition stops at kMaxFires, which can leave a bone with fewer fires than its length
        // asks for.
        const int index = fireCount++;
        SFire& fire = fires[index];
        fire.part = part;
        fire.bone = bone;
        fire.offset = d * (static_cast<float>(k) / static_cast<float>(n + 2));
        fire.intensity = 0.5f;
        placeFlame(index);
        characterProps().setFlameGlobe(flames[index], 0.0f);
        characterProps().setFlameKind(flames[index], fireKind);
    }
    drawSecondPass = 1;
}

// There is no model check here, so callers test hasModel first. The answer is 1 if any part lists
// the bone.
int CCharacter::boneInAPart(int bone) const {
    const CDeformableModel* model = modelInstance.getModelPtr();
    for (int p = 0; p < model->partCount; ++p)
        for (int k = 0; k < model->parts[p].boneCount && k < kMaxPartBones; ++k)
            if (model->parts[p].bones[k] == bone) return 1;
    return 0;
}

int CCharacter::boneHasFire(int bone) const {
    for (int i = 0; i < fireCount; ++i)
        if (fires[i].bone == bone) return 1;
    return 0;
}

void CCharacter::updateBodyFire(float dt) {
    if (fireCount <= 0) return;
    if (!bodyBurntAway) {
        if (hasModel()) {
            const CSkeleton* skeleton = modelInstance.getSkeleton();
            const CDeformableModel* model = modelInstance.getModelPtr();
            bool allBurnt = true;
            // The body is burnt away when no bone is left to burn. A bone counts as done when its
            // fires add up to an intensity of 3, when no part uses it, or when its part is gone.
            // The first unfinished bone ends the search.
            for (int b = 0; b < skeleton->boneCount && allBurnt; ++b) {
                float burn = 0.0f;
                for (int i = 0; i < fireCount; ++i)
                    if (fires[i].bone == b) burn += fires[i].intensity * 65535.0f / 3.0f;
                allBurnt = burn >= 65535.0f || !boneInAPart(b) || !isPartOn(model->getBonePart(b));
            }
            if (allBurnt) {
                bodyBurntAway = 1;
                // From here the body is no longer drawn, and the flames burn on for one more unit
                // of time before it falls apart.
                burntAwayTimer = 1.0f;
            }
        }
        // More fires are louder: ten give 10 * 0.6 * 0.02 + 0.4 = 0.52. The loop is started if it
        // is not playing, otherwise only its volume is changed.
        const float loudness = static_cast<float>(fireCount) * 0.6f * 0.02f + 0.4f;
        if (!loopSound || !gSound.isSfxPlaying(loopSound)) {
            pushSfxOptions();
            setNextSfxVol(loudness);
            loopSound = playSfxFollow("character-onfire-loop.wav");
            popSfxOptions(0);
        } else {
            setSfxVol(loopSound, loudness);
        }
    } else {
        burntAwayTimer -= dt;
        if (burntAwayTimer < 0.0f) {
            stopLoopSound();
            playSfx("character-onfire-fallapart.wav");
            explodeIntoParts(nullptr, -1.0f, 0);
            // explodeIntoParts has just set fireCount to 0 for the burnt body, so there is nothing
            // left to update.
            return;
        }
    }
    // The count is taken before any spreading, so fires lit further down are first processed in
    // the next update.
    const int count = fireCount;
    for (int i = 0; i < count; ++i) {
        if (!isPartOn(fires[i].part)) continue;
        drawSecondPass = 1;
        placeFlame(i);
        characterProps().processFlame(flames[i], dt);
    }
    // Flames on an ethereal body keep moving with their bones but neither grow nor spread.
    if (etheralFlag || !hasModel()) return;
    const CSkeleton* skeleton = modelInstance.getSkeleton();
    for (int i = 0; i < count; ++i) {
        SFire& fire = fires[i];
        if (!isPartOn(fire.part)) continue;
        // At a spread rate of 1 a fire grows by 2 per unit of time, so it goes from 0.5 to the
        // limit of 3 in 1.25.
        fire.intensity += dt * 2.0f * fireSpreadRate;
        if (fire.intensity <= 3.0f) continue;
        // Capping at exactly 3 means that the next step goes over the limit again, so a full fire
        // keeps trying to spread. boneHasFire keeps a burning neighbour from being lit twice.
        fire.intensity = 3.0f;
        const int bone = fire.bone;
        for (int c = 0; c < skeleton->boneCount; ++c)
            if (skeleton->bones[c].parent == bone && !boneHasFire(c)) addFireAtBone(c);
        // Fire travels both ways along the skeleton, to the children and to the parent. The root
        // has no parent and is stopped by the test below.
        const int parent = bone >= 0 && bone < skeleton->boneCount ? skeleton->bones[bone].parent : -1;
        if (parent >= 0 && !boneHasFire(parent)) addFireAtBone(parent);
    }
}

// Stakes and bleeding.

void CCharacter::addStake() {
    if (stakeCount >= kMaxStakes || !hasModel()) return;
    const SRaytraceState& ray = gSet->ray;
    // For a body hit the part number is read from hitTriangle and the bone from hitPart. When the
    // bone is negative, the part's dominant bone takes its place.
    const int part = ray.hitTriangle;
    // The set's last results may belong to another query: only a part and bone of this body make a stake.
    if (part < 0 || part >= modelInstance.getModelPtr()->partCount) return;
    const int bone = ray.hitPart >= 0 ? ray.hitPart : getPartValue(part);
    if (bone < 0 || bone >= modelInstance.getSkeleton()->boneCount) return;
    CVector direction = ray.rayEnd - ray.rayStart;
    const float length = direction.length();
    if (length > 0.0f) direction = direction * (1.0f / length);
    // The base is set back from the hit point against the shot by 0.3 to 0.6, so stakes stick out
    // by different amounts. The random angles then tilt each by up to about 2 degrees.
    const CVector base = ray.hitPoint - direction * randomFloat(0.3f, 0.6f);
    CVector angles = directionToAngles(direction);
    angles.x += randomFloat(-0.035f, 0.035f);
    angles.y += randomFloat(-0.035f, 0.035f);
    CXForm world;
    xformFromAngles(world, base, angles);
    SStake& stake = stakes[stakeCount++];
    stake.part = part;
    stake.bone = bone;
    // Transforms apply from left to right: stake to world, world to body, body to bone. The result
    // is fixed to the bone as posed at the hit, and stakeToBody multiplies by the current bone
    // matrix to make the stake follow later motion.
    stake.transform = multiplyXForm(multiplyXForm(world, inverse(bodyToWorld())),
                                    inverse(modelInstance.boneMatrices[bone]));
}

CXForm CCharacter::stakeToBody(int index) const {
    return multiplyXForm(stakes[index].transform, modelInstance.boneMatrices[stakes[index].bone]);
}

void CCharacter::bleedFromStakes() {
    for (int i = 0; i < stakeCount; ++i) {
        // The chance is 0.1 per stake and call, so the bleeding rate depends on how often this is
        // called. The drop starts 0.2 back along the stake's own axis.
        if (!isPartOn(stakes[i].part) || !randomChance(0.1f)) continue;
        const CVector point = localToWorld(transformPoint({0, 0, -0.2f}, stakeToBody(i)));
        const CVector velocity = localToWorldDir({3.0f, 0, 0});
        effects().spawnBloodParticle(point, &velocity, bloodKind);
    }
}

void CCharacter::bleedAtBone(int part, int bone, float chance) {
    // This is for stumps: the part must be off. The range is tested separately because isPartOn
    // also returns false for a number that is out of range.
    if (part < 0 || part >= kModelPartCount || isPartOn(part) || !hasModel()) return;
    if (bone < 0 || bone >= modelInstance.getSkeleton()->boneCount || !randomChance(chance)) return;
    const CVector velocity = localToWorldDir({-3.0f, 0, 0});
    effects().spawnBloodParticle(boneToWorld(bone, {0, 0, 0}), &velocity, bloodKind);
}

void CCharacter::spurtBloodAtBone(int part, int bone, float chance) {
    if (part < 0 || part >= kModelPartCount || isPartOn(part) || !hasModel()) return;
    if (bone < 0 || bone >= modelInstance.getSkeleton()->boneCount || !randomChance(chance)) return;
    const CVector velocity = localToWorldDir({0, 7.0f, 0});
    effects().spawnBloodParticle(boneToWorld(bone, {0, 0, 0}), &velocity, bloodKind);
}

// Cutting off and breaking up.

void CCharacter::severPart(int part, const CVector* impulse, int status) {
    if (!hasModel() || part >= modelInstance.getModelPtr()->partCount || !isPartOn(part)) return;
    // The result may be null. The part is still taken off the body in that case, and only the
    // handover and the mesh setup are left out.
    CBodyPartMesh* bodyPart = characterProps().newBodyPart(position, orient, impulse, this, bloodKind);
    moveAttachmentsToBodyPart(bodyPart, part, status);
    // The setup comes last, when the mesh, stakes and fires have already been moved over.
    if (bodyPart) characterProps().setupBodyPartMesh(bodyPart);
}

void CCharacter::moveAttachmentsToBodyPart(CBodyPartMesh* bodyPart, int part, int) {
    if (!hasModel() || !isPartOn(part)) return;
    modelInstance.dismember(bodyPart, part);
    if (bodyPart) {
        // The character's stake and fire entries are copied to the body part, not removed. They
        // stay in their arrays and are skipped from now on because their part is off.
        for (int i = 0; i < stakeCount; ++i) {
            if (stakes[i].part != part) continue;
            const CXForm body = stakeToBody(i);
            characterProps().attachBodyPartModel(bodyPart, "stake_b.kfm", getXFormTranslation(body),
                                                 xformToAngles(body));
        }
        for (int i = 0; i < fireCount; ++i)
            if (fires[i].part == part && fires[i].bone >= 0)
                characterProps().addBodyPartFire(
                    bodyPart, transformPoint(fires[i].offset, modelInstance.boneMatrices[fires[i].bone]));
    }
    // A hand that goes with the part lets go of what it holds, without a throw. pickupObjectNow
    // refuses to fill that hand again.
    for (int hand = 0; hand < kCharacterHands; ++hand)
        if (hands[hand].part == part) releaseHand(hand, nullptr);
}

void CCharacter::explodeIntoParts(const CVector* direction, float force, int status) {
    stopLoopSound();
    if (hasModel() && modelInstance.getModelPtr()->partCount >= 2) {
        // Despite its name, force is the random spread in radians added to the heading and pitch
        // of each impulse. Negative asks for the default of 20, several full turns, so parts fly
        // in all directions. At 0 each part gets the given direction unchanged, and the impulse
        // keeps the direction's length in both cases.
        if (force < 0.0f) force = 20.0f;
        const int parts = modelInstance.getModelPtr()->partCount;
        for (int p = 0; p < parts; ++p) {
            if (direction && force > 0.0f) {
                const CVector angles = directionToAngles(*direction);
                // The heading moves first, then the pitch.
                const float heading = angles.y + randomFloat(-force, force);
                const float pitch = angles.x + randomFloat(-force, force);
                const CVector impulse = anglesToDirection(pitch, heading) * direction->length();
                severPart(p, &impulse, status);
            } else {
                severPart(p, direction, status);
            }
        }
    }
    // A burnt body sheds no blood. Its fires are dropped instead, which also ends updateBodyFire's
    // work.
    if (!bodyBurntAway)
        effects().sprayBlood(localToWorld((modelBox.min + modelBox.max) * 0.5f), direction, 100, bloodKind);
    else
        fireCount = 0;
    wasCreated = 2;
}

void CCharacter::explode(const CVector* direction, float force) {
    effects().createExplosion(localToWorld((modelBox.min + modelBox.max) * 0.5f), 2.0f, 1500.0f, 4.0f);
    explodeIntoParts(direction, force, 0);
}

void CCharacter::shatter() {
    playSfx("glass-1.wav@2.0");
    if (hasModel()) modelInstance.shatter(position, orient, 0);
    wasCreated = 2;
}

SfxHandle CCharacter::playSoundLimited(const char* sfx) {
    // One cooldown is shared by all sounds played through here, so a different sample within 0.1
    // is dropped too. The caller then gets handle 0.
    if (soundCooldown > 0.0f) return 0;
    soundCooldown = 0.1f;
    return playSfx(sfx);
}
