// Drawing a character in the set's passes: culled by its box, the skinned body with its face and cloth,
// the glow of burning bones, the electrocution shell, stakes, phantom eyes, flames in the second pass, and
// the debug displays of collision contacts, follow slots and motion state.
#include "core/actor/mission_actors.h"
#include "core/base/console.h"
#include "core/base/game_hook.h"
#include "core/base/game_state.h"
#include "core/character/character.h"
#include "core/character/character_props.h"
#include "core/character/hero.h"
#include "core/math/random.h"
#include "core/model/keyframed_manager.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/font2d.h"
#include "engine/fixed/render_vertex.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The body writes depth as well as testing it; the glow and shell modes below leave RM_Z_WRITE
// out, so they are tested against the body's depth without changing it.
constexpr int32_t kStandardMode = RM_TEXTURE | RM_GOURAUD | RM_Z_TEST | RM_Z_WRITE;
// The glow and the shell add their texels, scaled by the vertex colours (16.16 per channel), onto the body.
constexpr int32_t kGlowMode = RM_TEXTURE | RM_TRANSLUCENT | RM_GOURAUD | RM_BLEND | RM_VERTEX_RGB | RM_Z_TEST;
constexpr int32_t kShellMode = kGlowMode;
// Debug lines take a palette index: the palette's last entry.
constexpr int32_t kDebugLineColour = 255;
constexpr int32_t kSpriteMode = RM_GOURAUD | RM_VERTEX_RGB | RM_Z_TEST;
constexpr int32_t kDebugMode = RM_TEXTURE | RM_GOURAUD | RM_VERTEX_RGB | RM_Z_TEST;
// Vertex-table slots for sprites and debug drawing, clear of the model's vertices.
constexpr int kSlotBase = 19900;

STextureHandle gGlowTexture = {13, 0, "CHAR2.RAW"};
STextureHandle gCollisionTexture = {13, 0, "headlite.raw"};
STextureHandle gBoltTextures[6] = {{13, 0, "BOLT1.RAW"}, {13, 0, "BOLT2.RAW"}, {13, 0, "BOLT3.RAW"},
                                   {13, 0, "BOLT4.RAW"}, {13, 0, "BOLT5.RAW"}, {13, 0, "BOLT6.RAW"}};

// World units become 24.8 fixed point: 1.5 gives 384. The cast cuts toward zero, so anything
// smaller than 1/256 in size becomes 0, and a coordinate must stay under 8388608 in size to fit 32
// bits.
void toFixed(const CVector& p, int32_t out[3]) {
    out[0] = static_cast<int32_t>(p.x * 256.0f);
    out[1] = static_cast<int32_t>(p.y * 256.0f);
    out[2] = static_cast<int32_t>(p.z * 256.0f);
}

// Where the points of a debug drawing are: in the world (outside any pushed transform) or in the space of
// the transform pushed now (the character's body while its model draws).
enum class Space { World, Pushed };

// A point into a vertex-table slot.
void debugVertex(Space space, int slot, const CVector& p, int32_t r, int32_t g, int32_t b) {
    // Space must match the transform pushed at the time of the call. A world point handed to
    // transformObjectPoint would have the character's transform applied to it as if it were a body
    // point.
    int32_t at[3];
    toFixed(p, at);
    SRenderVertex& v = gRenderVertices[slot];
    if (space == Space::World)
        transformWorldPoint(&v, at);
    else
        transformObjectPoint(&v, at);
    v.shade = r, v.green = g, v.blue = b;
}

// Each line reuses the same two slots, so nothing may rely on them after the call. The vertex
// colours stay zero because the callers choose the colour with setLineColor before the first line.
void debugLine(Space space, const CVector& a, const CVector& b) {
    debugVertex(space, kSlotBase, a, 0, 0, 0);
    debugVertex(space, kSlotBase + 1, b, 0, 0, 0);
    gRenderer->drawLine(kSlotBase, kSlotBase + 1);
}

// A circle of segments about the vertical axis through the centre.
void debugCircle(Space space, const CVector& centre, float radius, int segments) {
    // Angle 0 lies along +z, as with headings, since x takes the sine and z the cosine. Each
    // segment works out both its ends; the last has i + 1 equal to segments, which is a full turn
    // and closes the circle. With 25 segments each spans 14.4 degrees.
    for (int i = 0; i < segments; ++i) {
        const float a0 = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 6.2831853f * static_cast<float>(i + 1) / static_cast<float>(segments);
        debugLine(space, centre + CVector(std::sin(a0) * radius, 0, std::cos(a0) * radius),
                  centre + CVector(std::sin(a1) * radius, 0, std::cos(a1) * radius));
    }
}

} // namespace

// The electrocution shell's texture scroll, shared by every character; it wraps as an unsigned 32-bit count.
uint32_t gElectrocuteScroll = 0;

// The answer is -1 with no model or an index outside the model's parts. addStake falls back on
// this when the ray names no bone, so it has to handle the -1.
int CCharacter::getPartValue(int part) {
    if (!hasModel() || part < 0 || part >= modelInstance.getModelPtr()->partCount) return -1;
    return modelInstance.getModelPtr()->getPart(part)->dominantBone;
}

int CCharacter::render() {
    // The flag is cleared in view 0 alone. A character seen in an earlier view therefore stays
    // marked while the later views are drawn, even if its box is outside them.
    if (gRenderer->getViewIndex() == 0) renderedThisFrame = 0;
    if (drawnIntoBackground) return 0;
    pushTransform();
    // The box is in body space, so the test must run between pushTransform and popTransform.
    if (getLocalBox().isVisible(false)) {
        renderedThisFrame = 1;
        drawModel();
    }
    popTransform();
    if (!gRenderer->isShadowMode()) {
        // Slots are drawn after popTransform, since their points are world positions, and also
        // when the body was culled: a slot can be in view while its owner is not.
        if (gGameHook->DebugFollowSlotDisplay || gGameState->characterDebug) drawFollowSlots();
        if ((gShowMotionInfo || gGameState->characterDebug) && hasModel() && modelInstance.getMotionList()) {
            modelInstance.drawDebugInfo(this);
            drawTargetPoints();
        }
    }
    return renderedThisFrame;
}

// The box is tested again for this pass, and a pass here can set renderedThisFrame but never clear
// it.
int CCharacter::renderSecondPass() {
    pushTransform();
    if (getLocalBox().isVisible(false)) {
        renderedThisFrame = 1;
        drawModel();
        drawPhantomEyes();
    }
    popTransform();
    // Flames are placed in world space by placeFlame, so they are drawn after the character's
    // transform is popped. The test uses the flag rather than this pass's box, so a character
    // marked by render() still shows its flames. Fires on severed parts, or on bones that no part
    // uses, are skipped.
    if (renderedThisFrame && fireCount > 0 && hasModel())
        for (int i = 0; i < fireCount; ++i)
            if (isPartOn(fires[i].part) && boneInAPart(fires[i].bone))
                characterProps().renderFlame(flames[i]);
    return renderedThisFrame;
}

void CCharacter::renderToBackground(int) {
    // This is the counterpart of the early return in render(): a character with
    // drawnIntoBackground set is drawn here and skipped there. renderedThisFrame is left alone.
    if (!drawnIntoBackground) return;
    pushTransform();
    if (getLocalBox().isVisible(false)) drawModel();
    popTransform();
}

// Expects the character's transform to be pushed already. The body comes first because its depth
// must be in place when the glow and the shell are tested against it. In shadow mode the face
// update, glow and shell are left out, while body, cloth and stakes are still drawn.
void CCharacter::drawModel() {
    const bool shadow = gRenderer->isShadowMode() != 0;
    if (!bodyBurntAway && hasModel()) {
        if (!shadow) updateFace();
        modelInstance.render(-1, kStandardMode, 1, 0);
        clothList.renderAll(&modelInstance);
    }
    if (!shadow && hasModel()) {
        if (!etheralFlag) drawBurnGlow();
        if (electrocuteTimer > 0.0f) drawElectrocution();
    }
    drawStakes();
    if (gGameState->characterDebug) drawCollisionDebug();
}

void CCharacter::drawBurnGlow() {
    // A burnt-away body is no longer drawn at all, glow included; its flames and stakes still are.
    if (fireCount <= 0 || bodyBurntAway || !hasModel()) return;
    const CDeformableModel* model = modelInstance.getModelPtr();
    const int bones = model->getSkeleton()->boneCount;
    // Heat is summed per bone on a scale where a total intensity of 3 is full brightness. A single
    // new fire of 0.5 gives about 10922, and one grown to 3.0 gives 65535. updateBodyFire uses the
    // same scale to decide when a bone is burnt.
    float burn[kMaxSkeletonBones] = {};
    for (int i = 0; i < fireCount; ++i)
        if (fires[i].bone >= 0 && fires[i].bone < bones)
            burn[fires[i].bone] += fires[i].intensity * 65535.0f / 3.0f;
    // Several fires on one bone can add up to more than full brightness, so the sum is capped
    // before the vertices blend it.
    for (float& level : burn)
        level = std::min(level, 65535.0f);
    // The level of detail is chosen once, so the rotated points and the colours below cover the
    // same vertex list.
    const int lod = model->selectLOD(modelInstance.restBox);
    modelInstance.rotatePoints(lod);
    const int count = std::min(model->vertexCount[lod], GLOBAL_VERTEX_COUNT);
    for (int v = 0; v < count; ++v) {
        const SVert& vert = model->vertexList[lod][v];
        float glow = 0.0f;
        // The heat spreads over the skin by the bone weights: a vertex half on a bone at 65535 and
        // half on a cold bone gets 32767, so the glow fades across a joint instead of stopping at
        // it.
        for (int k = 0; k < vert.boneCount && k < kMaxVertexInfluences; ++k)
            glow += vert.weights[k] * burn[vert.bones[k]];
        const int32_t level = static_cast<int32_t>(std::min(glow, 65535.0f));
        SRenderVertex& out = gRenderVertices[v];
        out.shade = out.green = out.blue = level;
        out.fog = gObjectFog;
    }
    CVR::texture(&gGlowTexture);
    // Additive drawing is renderer state shared with everything else, so it is switched off again
    // right after the polygons.
    gRenderer->setAdditive(1);
    modelInstance.renderPolygons(kGlowMode, 1);
    gRenderer->setAdditive(0);
}

void CCharacter::drawElectrocution() {
    gRenderer->setAdditive(1);
    gRenderer->setShade(0xc000);
    // The shared scroll moves only when the local hero's own shell is drawn; other characters use
    // whatever value it has. The factor is 2^23 and a texture spans 2^24, so it moves half a
    // texture per unit of time: a frame time of 0.1 adds 838860.
    if (static_cast<CVantorActor*>(this) == static_cast<CVantorActor*>(localHero()))
        gElectrocuteScroll += static_cast<uint32_t>(static_cast<int64_t>(gGameState->frameTime * 8388608.0f));
    // The bolt is picked anew at each draw, which makes the pattern flicker.
    CVR::texture(&gBoltTextures[randomInt(0, 5)]);
    // One static buffer serves every character. Its content matters only between savePose and
    // restorePose, so this method must not be entered again in between.
    static SPose saved;
    modelInstance.savePose(saved);
    // The bones are enlarged by a tenth so that the shell lies outside the body. The order counts:
    // scale, rebuild the matrices, rotate the points, then work out the texture coordinates.
    modelInstance.scaleBones(1.1f, 0);
    modelInstance.buildBoneMatrices();
    const int lod = modelInstance.getModelPtr()->selectLOD(modelInstance.restBox);
    modelInstance.rotatePoints(lod);
    modelInstance.computeCylindricalUVs(static_cast<int32_t>(gElectrocuteScroll), 0);
    const int count = std::min(modelInstance.getModelPtr()->vertexCount[lod], GLOBAL_VERTEX_COUNT);
    for (int v = 0; v < count; ++v) {
        // Red and green are at about 0.7 of full strength (45874 of 65535) and blue is full, which
        // tints the bolts blue.
        SRenderVertex& out = gRenderVertices[v];
        out.shade = 45874, out.green = 45874, out.blue = 65535;
    }
    // The triangles' own u and v would replace the cylindrical ones.
    gRenderer->keepVertexUV = 1;
    modelInstance.renderPolygons(kShellMode, 1);
    gRenderer->keepVertexUV = 0;
    modelInstance.restorePose(saved);
    // The transformed points still belong to the enlarged pose. No level of detail has the index
    // -1, so they are not taken for current ones by later drawing.
    modelInstance.pointsLOD = -1;
    gRenderer->setShade(0xFFFF);
    gRenderer->setAdditive(0);
}

void CCharacter::drawStakes() {
    if (stakeCount <= 0 || !stakeModel().modelPtr) return;
    for (int i = 0; i < stakeCount; ++i) {
        // A stake in a severed part was handed to the body-part actor by
        // moveAttachmentsToBodyPart, so drawing it here would leave a copy in the air.
        if (!isPartOn(stakes[i].part)) continue;
        // The stake follows its bone, so its body-space transform is worked out again at each
        // draw. pushTransform takes angles and an offset, hence the split. It nests inside the
        // character's own transform.
        const CXForm body = stakeToBody(i);
        const CVector angles = xformToAngles(body);
        const float offset[3] = {body.t(0), body.t(1), body.t(2)};
        gRenderer->pushTransform(angles.x, angles.y, angles.z, offset);
        stakeModel().draw(0.0f, -1);
        gRenderer->popTransform();
    }
}

float CCharacter::phantomEyeSize() const {
    // Without a duration the end size applies at once, which also avoids a division by zero.
    // Otherwise the size moves evenly from start to end as the timer falls: from 1 to 3 over a
    // duration of 4, a timer of 1 gives 1 + 0.75 * 2 = 2.5.
    if (phantomEyeDuration <= 0.0f) return phantomEyeSizeEnd;
    return phantomEyeSizeStart +
           (1.0f - phantomEyeTimer / phantomEyeDuration) * (phantomEyeSizeEnd - phantomEyeSizeStart);
}

void CCharacter::drawPhantomEyes() {
    if (!PhantomEyesActive || !hasModel()) return;
    // A phantomEyeBone of zero or more wins over the head bone, which is looked up by name at each
    // draw.
    const int bone = phantomEyeBone >= 0 ? phantomEyeBone : findBodyBone("Bip01 Head");
    if (bone < 0) {
        gConsole->printf("CCharacter::drawPhantomEyes - no Bip01 Head in %s\n", modelName());
        return;
    }
    const CXForm& at = modelInstance.boneMatrices[bone];
    const CVector boneAngles = xformToAngles(at);
    const float boneOffset[3] = {at.t(0), at.t(1), at.t(2)};
    const float half = phantomEyeSize();
    const int32_t colour[3] = {static_cast<int32_t>(PhantomEyeColor.x * 65535.0f),
                               static_cast<int32_t>(PhantomEyeColor.y * 65535.0f),
                               static_cast<int32_t>(PhantomEyeColor.z * 65535.0f)};
    // Two transforms are nested inside the character's: the bone's here, then each eye's offset
    // and angles relative to that bone. Each push needs its own pop.
    gRenderer->pushTransform(boneAngles.x, boneAngles.y, boneAngles.z, boneOffset);
    gRenderer->setAdditive(1);
    const struct {
        const CVector& offset;
        const CVector& angles;
    } eyes[2] = {{phantomEyeOffsetLeft, phantomEyeAnglesLeft},
                 {phantomEyeOffsetRight, phantomEyeAnglesRight}};
    for (const auto& eye : eyes) {
        const float offset[3] = {eye.offset.x, eye.offset.y, eye.offset.z};
        gRenderer->pushTransform(eye.angles.x, eye.angles.y, eye.angles.z, offset);
        int slots[4];
        for (int c = 0; c < 4; ++c) {
            slots[c] = kSlotBase + c;
            // The corners run round the square in the order (-,-), (+,-), (+,+), (-,+), so its
            // edges do not cross. The value from phantomEyeSize is half a side.
            const int32_t corner[3] = {static_cast<int32_t>((c == 1 || c == 2 ? half : -half) * 256.0f),
                                       static_cast<int32_t>((c >= 2 ? half : -half) * 256.0f), 0};
            SRenderVertex& v = gRenderVertices[slots[c]];
            transformObjectPoint(&v, corner);
            v.shade = colour[0], v.green = colour[1], v.blue = colour[2];
        }
        drawTexturedSlots(4, slots, nullptr, kSpriteMode);
        gRenderer->popTransform();
    }
    gRenderer->setAdditive(0);
    gRenderer->popTransform();
}

// Drawn with the body, inside the character's transform: the world's contact points are taken into body
// space.
void CCharacter::drawCollisionDebug() {
    CVR::texture(&gCollisionTexture);
    for (int row = 0; row < kCollisionDebugRows; ++row) {
        // Earlier passes are brighter: three rows would give 65535, 43690 and 21845. Sweep
        // contacts are mainly red and floor contacts mainly green.
        const int32_t level = 65535 * (kCollisionDebugRows - row) / kCollisionDebugRows;
        const CVector(*tables[2])[3] = {sweepDebug, floorDebug};
        for (int t = 0; t < 2; ++t) {
            const CVector* tri = tables[t][row];
            // moveWithCollision zeroes the rows before its passes, so three equal corners mark a
            // row that no pass filled.
            if (tri[0] == tri[1] && tri[1] == tri[2]) continue;
            int slots[3];
            for (int c = 0; c < 3; ++c) {
                slots[c] = kSlotBase + c;
                debugVertex(Space::Pushed, slots[c], worldToLocal(tri[c]), t == 0 ? level : level / 4,
                            t == 0 ? level / 4 : level, level / 4);
                // The spot texture over the triangle (u and v span a texture in 2^24 steps): its middle
                // near the triangle's centre.
                gRenderVertices[slots[c]].u = c == 0 ? 0x800000 : c == 1 ? 0xFFFFFF : 0;
                gRenderVertices[slots[c]].v = c == 0 ? 0 : 0xFFFFFF;
            }
            drawTexturedSlots(3, slots, nullptr, kDebugMode);
        }
    }
    // These rings show the bottom and top of the cylinder that moveWithCollision sweeps, with the
    // same scaling. A top below the bottom is replaced by the model box's height, then by a
    // cylinder half a scaled unit tall.
    const float r = radius * sizeScale;
    gRenderer->setLineColor(kDebugLineColour);
    const float bottom = stepHeight * sizeScale;
    float top = collisionTop * sizeScale;
    if (top < bottom) top = modelBox.max.y;
    if (top < bottom) top = bottom + 0.5f * sizeScale;
    debugCircle(Space::Pushed, CVector(0, bottom, 0), r, 25);
    debugCircle(Space::Pushed, CVector(0, top, 0), r, 25);
}

void CCharacter::drawFollowSlots() {
    gRenderer->setLineColor(kDebugLineColour);
    for (SFollowSlotStruct* slot = followSlots.firstSlot(); slot; slot = slot->next) {
        const float reach = slot->spacing;
        // The slot is drawn as a triangle from the character to the two ends of its span. A
        // bearing of 1.0 with a span of 0.5 has its corners at 0.75 and 1.25.
        const float a0 = slot->bearing - slot->spanAngle * 0.5f, a1 = slot->bearing + slot->spanAngle * 0.5f;
        const CVector left = position + CVector(std::sin(a0) * reach, 0, std::cos(a0) * reach);
        const CVector right = position + CVector(std::sin(a1) * reach, 0, std::cos(a1) * reach);
        debugLine(Space::World, position, left);
        debugLine(Space::World, left, right);
        debugLine(Space::World, right, position);
        debugCircle(Space::World, slot->place, slot->followerRadius, 21);
        if (slot->follower) {
            int32_t at[3];
            toFixed(slot->follower->position, at);
            // The third slot is used because the lines write the first two. The name is drawn only
            // if the transform returns 0, and the 16.16 screen position is shifted down to whole
            // pixels.
            SRenderVertex& v = gRenderVertices[kSlotBase + 2];
            if (transformWorldPoint(&v, at) == 0)
                drawString2D(slot->follower->name, v.screenX >> 16, v.screenY >> 16);
        }
        // The walk ends at the last counted slot, whatever its next pointer holds.
        if (slot == &followSlots.slots[followSlots.count - 1]) break;
    }
}
