/*
 * Turns triangles cut from a character into a separate actor that moves as one rigid box. A part
 * is created with its throw velocity, receives its mesh, and then goes through setupMesh, which
 * reorients and centres the geometry, computes normals and starts the box. From then on process
 * copies the box's pose to the actor, and the drawing methods use that pose. backgroundState ties
 * them together: at 0 the part is live, and renderToBackground raises it to 2 once the box is
 * inactive, after which render draws nothing more. Loading a saved part rebuilds it through the
 * same setupMesh.
 */
#include "core/items/body_part.h"

#include "core/actor/damage_info.h"
#include "core/actor/mission_actors.h"
#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/math/random.h"
#include "core/model/deformable_instance.h"
#include "core/set/effects.h"
#include "core/set/set.h"
#include "core/set/world_events.h"
#include "engine/render/renderer.h"
#include "engine/render/ruru_model.h"
#include "support/stream/stream.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

IMPLEMENT_ACTOR_TYPE(CBodyPart, CVantorActor, 5)

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180.0f;

// Vertices are whole numbers in units of 1/256, so 384 becomes 1.5. Positions, fire points and
// model offsets are floats, so a vertex offset must pass through here before it is added to them.
CVector fromFixed(const int32_t v[3]) {
    return CVector(static_cast<float>(v[0]) / 256.0f, static_cast<float>(v[1]) / 256.0f,
                   static_cast<float>(v[2]) / 256.0f);
}

// The rotation as 16.16 words, truncated.
void fixedMatrix(const CMatrix& m, int64_t out[9]) {
    for (int i = 0; i < 9; ++i)
        out[i] = static_cast<int64_t>(m.m[i] * 65536.0f);
}

void turnFixed(const int64_t m[9], const int32_t v[3], int32_t out[3]) {
    for (int r = 0; r < 3; ++r)
        out[r] = static_cast<int32_t>((m[r * 3] * v[0] + m[r * 3 + 1] * v[1] + m[r * 3 + 2] * v[2]) >> 16);
}

// For a pure rotation the transpose is also the inverse, which is what setupMesh needs to undo the
// turn it bakes into the vertices.
CMatrix transposed(const CMatrix& m) {
    CMatrix t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.m[r * 3 + c] = m.m[c * 3 + r];
    return t;
}

// Sets the flat-lighting flag for the length of a drawing pass.
struct SFlatLighting {
    explicit SFlatLighting(int on) { gSet->flatLighting = on; }
    // Resets the flag to 0, not to its earlier value, so these scopes must not be nested.
    ~SFlatLighting() { gSet->flatLighting = 0; }
};

} // namespace

CBodyPart* createBodyPart(const CVector& position, const CVector& angles, const CVector* velocity,
                          CVantorActor* source, int dontUseNormals, int transparentGeometryFlag,
                          int bloodType) {
    auto* part = new (std::nothrow) CBodyPart;
    if (!part) FATAL("Can't create body part!");
    part->position = position;
    part->orient = angles;
    part->updateOrientation();
    if (velocity) {
        part->throwVelocity = *velocity;
    } else {
        // An elevation of 45 to 90 degrees makes the throw go mostly along +y, and the three
        // components keep a total speed of 10. At 60 degrees that is about 8.66 along y and 5
        // across x and z.
        const float elevation = randomFloat(kPi / 4, kPi / 2);
        const float heading = randomFloat(0, 2 * kPi);
        part->throwVelocity = CVector(std::cos(elevation) * std::cos(heading) * 10, std::sin(elevation) * 10,
                                      std::cos(elevation) * std::sin(heading) * 10);
    }
    gMissionActors->makeUniqueActorName(part);
    gMissionActors->addActor(part);
    if (source)
        for (int i = 0; i < 3; ++i)
            part->colorScale[i] = source->colorScale[i];
    part->dontUseNormals = dontUseNormals;
    part->transparentGeometryFlag = transparentGeometryFlag;
    part->bloodType = bloodType;
    part->drawSecondPass = transparentGeometryFlag;
    return part;
}

// A member of the models', defined here with the body parts it makes (the models stand below them).
CBodyPart* CDeformableModelInstance::createBodyPartFromModel(int part, const CVector& position,
                                                             const CVector& orientation,
                                                             const CVector& motion, CVantorActor* owner) {
    CBodyPart* bodyPart = createBodyPart(position, orientation, &motion, owner, 0, 0, 0);
    // The mesh has to be filled before setupMesh runs, since a part with fewer than three vertices
    // or no triangles is destroyed there.
    dismember(bodyPart, part);
    if (bodyPart) bodyPart->setupMesh();
    return bodyPart;
}

// Marks the actor destroyed as well as emptying its mesh. Replacing simBox discards any motion
// that was still in progress.
void CBodyPart::destroyMesh() {
    createStatus = kActorDestroyed;
    setCounts(0, 0);
    simBox = CBox{};
}

// Rewrites the vertices in place and changes position, orient, fires and attached models to match,
// so that nothing shifts in the world. Fire points and model offsets present at the call must be
// in the old mesh frame; those added afterwards must be in the new one. throwVelocity must be set
// beforehand, because the box is launched at the end.
void CBodyPart::setupMesh() {
    if (!hasMesh()) {
        destroyMesh();
        return;
    }
    // 1. The orientation that makes the mesh thinnest across x and y.
    int64_t bestExtent = INT64_MAX;
    CMatrix best{};
    // Tries 144 turns in 30 degree steps about two axes. A turn is scored by the larger of its x
    // and y widths, so widths of 400 and 400 beat 300 and 500. On a tie the earlier turn stays, as
    // only a strictly smaller score replaces it.
    for (int a = 0; a < 12; ++a)
        for (int b = 0; b < 12; ++b) {
            CMatrix m;
            m.fromEulerAngles(
                CVector(static_cast<float>(a) * 30 * kDegree, static_cast<float>(b) * 30 * kDegree, 0));
            int64_t f[9];
            fixedMatrix(m, f);
            int32_t lo[2] = {INT32_MAX, INT32_MAX}, hi[2] = {INT32_MIN, INT32_MIN};
            for (int i = 0; i < vertexCount; ++i) {
                int32_t t[3];
                turnFixed(f, vertexList[i], t);
                for (int k = 0; k < 2; ++k) {
                    lo[k] = std::min(lo[k], t[k]);
                    hi[k] = std::max(hi[k], t[k]);
                }
            }
            const int64_t extent =
                std::max(static_cast<int64_t>(hi[0]) - lo[0], static_cast<int64_t>(hi[1]) - lo[1]);
            if (extent < bestExtent) {
                bestExtent = extent;
                best = m;
            }
        }
    int64_t f[9];
    fixedMatrix(best, f);
    for (int i = 0; i < vertexCount; ++i) {
        int32_t t[3];
        turnFixed(f, vertexList[i], t);
        std::memcpy(vertexList[i], t, 12);
    }
    // The world sees M v = (M B^T)(B v).
    const CMatrix back = transposed(best);
    orient = matrix.multiply(back).toEulerAngles();
    // The matrix must be refreshed here, because the position correction, the flames and the box
    // set-up below all convert through it.
    updateOrientation();
    for (int i = 0; i < fireCount; ++i)
        fires[i].point = best.transform(fires[i].point);
    for (int i = 0; i < modelCount; ++i) {
        // Attached models get the same turn as the vertices, in both place and angles. The part's
        // new orientation contains the opposite turn, so the two cancel and the models keep their
        // world pose.
        models[i].offset = best.transform(models[i].offset);
        CMatrix m;
        m.fromEulerAngles(models[i].angles);
        models[i].angles = best.multiply(m).toEulerAngles();
    }
    // 2. Centre it.
    int32_t lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    for (int i = 0; i < vertexCount; ++i)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], vertexList[i][k]);
            hi[k] = std::max(hi[k], vertexList[i][k]);
        }
    int32_t offset[3];
    // The shift is minus the midpoint, summed in 64 bits and truncated towards zero. With lo -100
    // and hi 301 it is -100, giving -200 to 201, so the centre may stay half a vertex unit away
    // from the origin.
    for (int k = 0; k < 3; ++k)
        offset[k] = static_cast<int32_t>(-(static_cast<int64_t>(lo[k]) + hi[k]) / 2);
    for (int i = 0; i < vertexCount; ++i)
        for (int k = 0; k < 3; ++k)
            vertexList[i][k] += offset[k];
    for (int k = 0; k < 3; ++k) {
        lo[k] += offset[k];
        hi[k] += offset[k];
    }
    localBox.min = fromFixed(lo);
    localBox.max = fromFixed(hi);
    const CVector shift = fromFixed(offset);
    // Adding the shift to the vertices would move the part in the world; taking the same shift,
    // turned to world axes, off the position cancels that.
    position -= localToWorldDir(shift);
    for (int i = 0; i < modelCount; ++i)
        models[i].offset += shift;
    for (int i = 0; i < fireCount; ++i)
        fires[i].point += shift;
    placeFlames();
    // 3. Normals.
    auto* sums = static_cast<int64_t*>(std::calloc(static_cast<size_t>(vertexCount) * 3, sizeof(int64_t)));
    // Adds each face's normal to its three corners, so a vertex shared by several faces ends up
    // with a blend of them. Corner indices outside the vertex list are skipped.
    for (int t = 0; t < triCount; ++t) {
        STriFace& tri = triList[t];
        tri.count = 3;
        calcFacePlane(&vertexList[0][0], vertexCount, &tri);
        for (int k = 0; k < 3; ++k) {
            const int v = tri.entries[k].index;
            if (v < 0 || v >= vertexCount) continue;
            for (int a = 0; a < 3; ++a)
                sums[v * 3 + a] += tri.normal[a];
        }
    }
    // Scales each sum to length 65535: a sum of (3, 0, 4) has length 5 and becomes (39321, 0,
    // 52428). A vertex with no face, or whose normals cancel out, gets zero instead of a division
    // by zero.
    for (int v = 0; v < vertexCount; ++v) {
        const int64_t* s = sums + v * 3;
        const double length = std::sqrt(static_cast<double>(s[0]) * s[0] + static_cast<double>(s[1]) * s[1] +
                                        static_cast<double>(s[2]) * s[2]);
        for (int a = 0; a < 3; ++a)
            normalList[v][a] =
                length > 0 ? static_cast<int32_t>(static_cast<double>(s[a]) * 65535.0 / length) : 0;
    }
    std::free(sums);
    // 4. The box, thrown and spinning.
    setupBox();
    const CVector spin{randomFloat(-kPi, kPi), randomFloat(-3 * kPi, 3 * kPi), randomFloat(-kPi, kPi)};
    simBox.setVelocities(&throwVelocity, &spin);
}

void CBodyPart::setupBox() {
    // Since setupMesh has centred the mesh, this centre practically coincides with the actor's
    // origin. That is why process can copy simBox.position straight into position without an
    // offset.
    const CVector centre = (localBox.min + localBox.max) * 0.5f;
    simBox.setup(localToWorld(centre), orient, localBox.max - localBox.min, 5.0f);
}

void CBodyPart::placeFlames() {
    for (int i = 0; i < fireCount; ++i)
        fires[i].flame.position = localToWorld(fires[i].point);
}

void CBodyPart::attachModel(const char* modelName, const CVector& offset, const CVector& angles) {
    // Further models are silently ignored once the fixed array is full.
    if (modelCount >= kMaxBodyPartModels) return;
    SBodyPartModel& m = models[modelCount++];
    m.offset = offset;
    m.angles = angles;
    m.instance.setModelName(modelName);
    m.instance.preCache();
}

// Lights a fire at a point in the part's local space; calls beyond the limit do nothing. The timer
// is shared, so adding a second fire restarts the burn time of the first.
void CBodyPart::addFire(const CVector& point) {
    if (fireCount >= kMaxBodyPartFires) return;
    SBodyPartFire& fire = fires[fireCount++];
    fire.point = point;
    fire.flame.position = localToWorld(point);
    fire.flame.setup();
    fire.flame.flameSize = CVector(1.5f, 3.0f, 1.5f);
    drawSecondPass = 1;
    // A burning part uses one texture for the whole mesh. Each triangle's index is reset to 0
    // below, because the old indices could point past the shortened list.
    textureCount = 1;
    textureList[0] = STextureHandle{};
    std::snprintf(textureList[0].name, sizeof textureList[0].name, "CHAR2.RAW");
    for (int t = 0; t < triCount; ++t)
        triTextureList[t] = 0;
    fireTimer = randomFloat(12, 20);
}

void CBodyPart::setup() {
    CVantorActor::setup();
    for (int i = 0; i < textureCount; ++i)
        CVR::texture(&textureList[i]);
    if (transparentGeometryFlag || fireCount > 0) drawSecondPass = 1;
}

// Advances the box and the fires independently, so a part already in the background can go on
// burning. A part without a usable mesh is destroyed on its next step.
void CBodyPart::process(float dt) {
    if (!hasMesh()) {
        destroyMesh();
        return;
    }
    if (backgroundState == 0 || simBox.active) {
        const bool carried = carriedByActor.get() != nullptr;
        if ((carried || simBox.active) && randomChance(0.08f))
            effects().spawnBloodParticle(position, &simBox.velocity, bloodType);
        // The timer runs only while nobody carries the part. When it runs out the box is forced
        // inactive, even if it is still moving, which lets renderToBackground accept the part.
        if (!carried) {
            simTimer -= dt;
            if (simTimer < 0) {
                simBox.active = 0;
                simTimer = 0;
            } else {
                // The old position is kept so that the damage test covers the whole path of this
                // step, not just its end point. Characters are hit only while the speed is above
                // 3.
                const CVector from = position;
                simBox.simulate(dt);
                position = simBox.position;
                orient = simBox.angles;
                updateOrientation();
                if (simBox.velocity.length() > 3.0f &&
                    !worldEvents().testCondition("disableBodyPartDamage")) {
                    SDamageInfo damage;
                    damage.amount = randomFloat(10, 15);
                    damage.attacker = this;
                    gSet->hitCharactersAlongSegment(from, position, &damage);
                }
            }
        }
    }
    if (fireCount > 0) {
        fireTimer -= dt;
        if (fireTimer < 0) {
            fireCount = 0;
            fireTimer = 0;
        } else {
            // Flames keep their full size until five seconds are left, then shrink linearly: at
            // 2.5 the factor is 0.5 and the size 0.75 by 1.5 by 0.75.
            const float fade = fireTimer >= 5 ? 1.0f : fireTimer * 0.2f;
            for (int i = 0; i < fireCount; ++i) {
                CFlame& flame = fires[i].flame;
                flame.position = localToWorld(fires[i].point);
                flame.flameSize = CVector(1.5f, 3.0f, 1.5f) * fade;
                flame.process(dt);
            }
        }
    }
}

// Expects the part's transform to be pushed already. In shadow mode no texture is bound and the
// mesh goes out in one call; with several textures, triangles are drawn singly and a texture is
// bound only when it changes.
void CBodyPart::drawMesh(int32_t renderMode) {
    gSet->rotateVerticies(vertexCount, vertexList);
    gSet->lightVerticies(vertexCount, triCount, triList, vertexList, 3, normalList);
    const bool shadow = gRenderer->isShadowMode() != 0;
    if (textureCount == 1 || shadow) {
        if (!shadow) CVR::texture(&textureList[0]);
        gSet->drawTriList(triList, triCount, renderMode);
    } else {
        int current = -1;
        for (int t = 0; t < triCount; ++t) {
            const int texture = triTextureList[t];
            if (texture != current && texture >= 0 && texture < textureCount) {
                CVR::texture(&textureList[texture]);
                current = texture;
            }
            gSet->drawTriList(&triList[t], 1, renderMode);
        }
    }
    gRenderer->setClipping(1);
}

int CBodyPart::render() {
    // The mesh is already in the background, so nothing is drawn here. wasVisible still holds the
    // answer from renderToBackground, and renderSecondPass relies on it for the flames.
    if (backgroundState == 2) return wasVisible && fireCount > 0 ? 1 : 0;
    if (!isDrawablePosition(position)) return wasVisible = 0;
    SFlatLighting flat(dontUseNormals);
    pushTransform();
    wasVisible = localBox.isVisible(false) ? 1 : 0;
    if (wasVisible) {
        // A transparent mesh is left to renderSecondPass, except in shadow mode, where it is drawn
        // here.
        if (!transparentGeometryFlag || gRenderer->isShadowMode()) drawMesh(-1);
        for (int i = 0; i < modelCount; ++i) {
            const SBodyPartModel& m = models[i];
            const float offset[3] = {m.offset.x, m.offset.y, m.offset.z};
            gRenderer->pushTransform(m.angles.x, m.angles.y, m.angles.z, offset);
            models[i].instance.draw(0, -1);
            gRenderer->popTransform();
        }
    }
    popTransform();
    return wasVisible;
}

int CBodyPart::renderSecondPass() {
    if (!wasVisible || (backgroundState != 0 && fireCount == 0) || !isDrawablePosition(position)) return 0;
    SFlatLighting flat(dontUseNormals);
    if (transparentGeometryFlag) {
        pushTransform();
        gRenderer->setShade(shade);
        drawMesh(0x2E7);
        popTransform();
    }
    // Flames are drawn outside the part's transform because their positions are already in world
    // space.
    for (int i = 0; i < fireCount; ++i)
        fires[i].flame.renderSecondPass();
    return 1;
}

// A live part moves in only when allowed, not carried, inactive and classified as 0. It then
// passes through state 1 to 2 within the same call. Later calls skip those tests and draw the mesh
// again.
void CBodyPart::renderToBackground(int allowed) {
    if (backgroundState == 0) {
        if (!allowed || carriedByActor.get() || simBox.active || classifyShape() != 0) return;
        backgroundState = 1;
        if (gConsole) gConsole->printf("%s going into background\n", name);
    }
    // Matters for a part that enters already in state 1, which archive can restore: it waits until
    // its box is inactive.
    if (backgroundState == 1 && simBox.active) return;
    backgroundState = 2;
    if (!isDrawablePosition(position)) {
        wasVisible = 0;
        return;
    }
    SFlatLighting flat(dontUseNormals);
    pushTransform();
    wasVisible = localBox.isVisible(false) ? 1 : 0;
    if (wasVisible && (!transparentGeometryFlag || gRenderer->isShadowMode())) drawMesh(-1);
    popTransform();
}

int CBodyPart::classifyShape() {
    return backgroundState != 0 ? 0 : CVantorActor::classifyShape();
}

void CBodyPart::getDamageInfo(int strike, SDamageInfo* info, CVantorActor* target) {
    CVantorActor::getDamageInfo(strike, info, target);
    info->amount = randomFloat(5, 15);
    info->factor = 0.02f;
}

int CBodyPart::canBePickedUpBy(CVantorActor*) {
    // A part drawn into the background can no longer be lifted.
    return backgroundState != 0 || dontPickMeUp ? 0 : 3;
}

void CBodyPart::dropped(const CVector* velocity) {
    carriedByActor = ActorRef();
    // The box did not follow the part while it was carried, so it is rebuilt at the present pose
    // before any velocity is given to it. The timer set below then allows ten seconds of motion.
    setupBox();
    if (velocity) {
        const CVector spin(3 * kPi, 0, 0);
        simBox.setVelocities(velocity, &spin);
    }
    simTimer = 10.0f;
}

// Saves or loads the mesh as text between the counts and the versioned fields. The print formats
// below must stay in step with the scan formats, or saved parts cannot be read back.
void CBodyPart::archive() {
    CVantorActor::archive();
    int32_t vertices = vertexCount, triangles = triCount, textures = textureCount;
    propInt(&vertices, "vertexCount");
    propInt(&triangles, "triCount");
    propInt(&textures, "textureCount");
    if (propertyMode() == ePropLoad) {
        // The counts are checked against the fixed limits before setCounts and the reading loops
        // use them.
        if (vertices < 0 || vertices > kMaxBodyPartVertices)
            propertyFormatError("vertexCount", "vertex count");
        if (triangles < 0 || triangles > kMaxBodyPartTriangles)
            propertyFormatError("triCount", "triangle count");
        if (textures < 0 || textures > kMaxBodyPartTextures)
            propertyFormatError("textureCount", "texture count");
        setCounts(0, 0);
        setCounts(vertices, triangles);
        textureCount = textures;
        CInStream* in = propertyInStream();
        for (int i = 0; i < vertexCount; ++i)
            if (scanStream(in, " %d,%d,%d\n", &vertexList[i][0], &vertexList[i][1], &vertexList[i][2]) != 3)
                propertyFormatError("vertexCount", "body part vertex");
        for (int t = 0; t < triCount; ++t) {
            STriFace& tri = triList[t];
            SFaceVertex* e = tri.entries;
            if (scanStream(in, " %d, %d,%d,%d, %d,%d,%d, %d,%d,%d\n", &triTextureList[t], &e[0].index,
                           &e[0].u, &e[0].v, &e[1].index, &e[1].u, &e[1].v, &e[2].index, &e[2].u,
                           &e[2].v) != 10)
                propertyFormatError("triCount", "body part triangle");
            tri.count = 3;
            // With no textures at all, index 0 is still accepted, so an untextured mesh can be
            // loaded.
            if (triTextureList[t] < 0 || triTextureList[t] >= (textureCount > 0 ? textureCount : 1))
                propertyFormatError("triCount", "body part triangle texture");
            for (int k = 0; k < 3; ++k)
                if (e[k].index < 0 || e[k].index >= vertexCount)
                    propertyFormatError("triCount", "body part triangle vertex");
        }
        for (int i = 0; i < textureCount; ++i) {
            char text[17] = {};
            textureList[i] = STextureHandle{};
            if (scanStream(in, " \"%16[^\"]\"", text) != 1 || std::strlen(text) >= sizeof textureList[i].name)
                propertyFormatError("textureCount", "body part texture name");
            std::memcpy(textureList[i].name, text, sizeof textureList[i].name);
            skipStreamLines(in, 1);
        }
        // Runs before the saved box is read below, because it starts a new box with a random spin.
        setupMesh();
    } else if (!propertyVisiting()) {
        COutStream* out = propertyOutStream();
        for (int i = 0; i < vertexCount; ++i)
            printStream(out, "\t%d,%d,%d\n", vertexList[i][0], vertexList[i][1], vertexList[i][2]);
        for (int t = 0; t < triCount; ++t) {
            const SFaceVertex* e = triList[t].entries;
            printStream(out, "\t%d, %d,%d,%d, %d,%d,%d, %d,%d,%d\n", triTextureList[t], e[0].index, e[0].u,
                        e[0].v, e[1].index, e[1].u, e[1].v, e[2].index, e[2].u, e[2].v);
        }
        for (int i = 0; i < textureCount; ++i)
            printStream(out, "\t\"%s\"\n", textureList[i].name);
    }
    // Saves older than a field's version skip it and keep the value the part already has.
    if (loadedVersion >= 2) {
        propSimBoxState(&simBox, "simBox");
        propActorRef(&carriedByActor, "carriedByActor");
    }
    if (loadedVersion >= 3) {
        propInt(&bloodType, "bloodType");
        propInt(&dontUseNormals, "dontUseNormals");
        propInt(&transparentGeometryFlag, "transparentGeometryFlag");
    }
    if (loadedVersion >= 4) propInt(&backgroundState, "renderInBackground");
    if (loadedVersion >= 5) propInt(&dontPickMeUp, "dontPickMeUp");
}
