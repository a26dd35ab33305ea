/*
 * Builds two triangle snapshots of meshes and draws them crossfading into each other. Parts are
 * appended to a CMorphModel as float points and triangles whose indices count from the start of
 * the whole point list, not of the part. CMorph::getReady then gives each point the index of its
 * nearest partner in the other snapshot, and render blends toward those partners, projects, lights
 * and draws through gSet and gRenderer. Rebuilding a snapshot resets its partners, so getReady has
 * to run again after it, whereas animate only moves points and keeps the pairing.
 */
#include "core/model/morph.h"

#include "core/base/fatal.h"
#include "core/model/cloth.h"
#include "core/model/deformable_instance.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Read while triangles are being built, so changing it does not affect snapshots that already
// exist.
int32_t gMorphFlipWinding = 0;

namespace {

// The byte stride lets one loop walk face records of different sizes that share the SFaceRecord
// head.
const SFaceRecord* faceAt(const void* faces, int stride, int i) {
    return reinterpret_cast<const SFaceRecord*>(static_cast<const uint8_t*>(faces) +
                                                static_cast<size_t>(stride) * i);
}

// Triangles of a polygon of n corners; polygons of fewer than 3 or more than 16 corners give none.
int fanTriangles(int n) {
    // A quad gives 2 and a 17-corner polygon 0. addPart reserves room and setFaceList fills it by
    // this same count, so the two must agree.
    return n >= 3 && n <= 16 ? n - 2 : 0;
}

} // namespace

// Rises faster than the weight: 0.5 gives 49151, three quarters of full, so halfway through a
// morph both snapshots are still strong. Weight 1 gives 65535.
int32_t morphShade(float weight) {
    return static_cast<int32_t>(weight * 65535.0f * (2.0f - weight));
}

void CMorphModel::clear() {
    std::free(pointList);
    std::free(triList);
    pointList = nullptr;
    triList = nullptr;
    pointCount = triCount = partCount = 0;
}

// Enlarges both lists to the given totals and zeroes only the new entries. The lists may move, so
// pointers into them do not survive a call.
void CMorphModel::grow(int points, int tris) {
    auto* p = static_cast<SMorphPoint*>(
        std::realloc(pointList, static_cast<size_t>(points > 0 ? points : 1) * sizeof(SMorphPoint)));
    // Each list is stored as soon as its own realloc succeeds, because the old block is gone by
    // then even if the other call fails. Asking for at least one element avoids a realloc of size
    // zero.
    if (p) pointList = p;
    auto* t = static_cast<STriFace*>(
        std::realloc(triList, static_cast<size_t>(tris > 0 ? tris : 1) * sizeof(STriFace)));
    if (t) triList = t;
    if (!p || !t) FATAL("CMorphModel::setup - out of memory!");
    for (int i = pointCount; i < points; ++i)
        pointList[i] = SMorphPoint{};
    for (int i = triCount; i < tris; ++i)
        std::memset(&triList[i], 0, sizeof(STriFace));
    pointCount = points;
    triCount = tris;
}

void CMorphModel::addPart(int vertexCount, const int32_t (*vertices)[3], int faceCount, const void* faces,
                          int faceStride, const SLongTextureHandle* materials, const int32_t* faceMaterials) {
    if (partCount >= kMaxMorphParts) FATAL("CMorphModel::addPart - too many parts!");
    // The triangles are counted first because polygons vary in size: a triangle, a quad and a
    // pentagon need 1 + 2 + 3 = 6.
    int tris = 0;
    for (int f = 0; f < faceCount; ++f)
        tris += fanTriangles(faceAt(faces, faceStride, f)->count);
    // The part is counted before its data goes in, since animate and setFaceList refuse an index
    // at or beyond partCount. Its first point and triangle are the totals before grow raises them.
    SMorphPart& part = parts[partCount++];
    part.vertexCount = vertexCount;
    part.triCount = tris;
    part.firstPoint = pointCount;
    part.firstTri = triCount;
    grow(pointCount + vertexCount, triCount + tris);
    if (vertices) animate(partCount - 1, vertices, 0, vertexCount);
    if (faces) setFaceList(partCount - 1, faces, faceStride, materials, faceMaterials, 0, faceCount);
}

void CMorphModel::addPart(int vertexCount, const int32_t (*vertices)[3], int triangleCount,
                          const SPackedTri* tris, const SLongTextureHandle* materials,
                          const int32_t* triTextures) {
    if (partCount >= kMaxMorphParts) FATAL("CMorphModel::addPart - too many parts!");
    SMorphPart& part = parts[partCount++];
    part.vertexCount = vertexCount;
    part.triCount = triangleCount;
    part.firstPoint = pointCount;
    part.firstTri = triCount;
    grow(pointCount + vertexCount, triCount + triangleCount);
    if (vertices) animate(partCount - 1, vertices, 0, vertexCount);
    for (int t = 0; t < triangleCount; ++t) {
        STriFace& out = triList[part.firstTri + t];
        out.opcode = findOrAddTexture(materials[triTextures[t]].name);
        out.count = 3;
        for (int k = 0; k < 3; ++k) {
            // Taking the corners as 2, 1, 0 turns the triangle to face the other way; each corner
            // keeps its own texture coordinates.
            const int corner = gMorphFlipWinding ? 2 - k : k;
            // Part-relative indices become snapshot-wide ones: index 3 in a part that starts at
            // point 8 becomes 11.
            out.entries[k].index = tris[t].index[corner] + part.firstPoint;
            out.entries[k].u = tris[t].u[corner] << 8;
            out.entries[k].v = tris[t].v[corner] << 8;
        }
    }
}

// Overwrites the positions of count points from start on, reading vertices from its own row 0.
// Coordinates go from 1/256 units to floats, so 384 becomes 1.5; the partner is left as it was.
void CMorphModel::animate(int part, const int32_t (*vertices)[3], int start, int count) {
    if (part < 0 || part >= partCount) FATAL("CMorphModel::animate - invalid part index");
    const SMorphPart& p = parts[part];
    if (start < 0 || count < 0 || start + count > p.vertexCount)
        FATAL("CMorphModel::animate - invalid vertex range");
    for (int i = 0; i < count; ++i) {
        SMorphPoint& point = pointList[p.firstPoint + start + i];
        point.x = static_cast<float>(vertices[i][0]) / 256.0f;
        point.y = static_cast<float>(vertices[i][1]) / 256.0f;
        point.z = static_cast<float>(vertices[i][2]) / 256.0f;
    }
}

void CMorphModel::animateAll(int part, const int32_t (*vertices)[3]) {
    // Checked here as well because parts[part] is read before animate makes its own check.
    if (part < 0 || part >= partCount) FATAL("CMorphModel::animate - invalid part index");
    animate(part, vertices, 0, parts[part].vertexCount);
}

// Rewrites the triangles of faces start to start + count - 1 inside the room addPart reserved.
// faces and faceMaterials are indexed from the part's first face, not from start.
void CMorphModel::setFaceList(int part, const void* faces, int stride, const SLongTextureHandle* materials,
                              const int32_t* faceMaterials, int start, int count) {
    if (part < 0 || part >= partCount) FATAL("CMorphModel::setFaceList - invalid part index");
    const SMorphPart& p = parts[part];
    int out = p.firstTri;
    // The earlier faces have to be walked to find the first output slot, as each may have given a
    // different number of triangles.
    for (int f = 0; f < start; ++f)
        out += fanTriangles(faceAt(faces, stride, f)->count);
    for (int f = start; f < start + count; ++f) {
        const SFaceRecord* face = faceAt(faces, stride, f);
        const int n = face->count;
        // Keeps a face with more corners than before from running into the next part's triangles.
        if (out + fanTriangles(n) > p.firstTri + p.triCount)
            FATAL("CMorphModel::setFaceList - invalid vertex range");
        const int texture = findOrAddTexture(materials[faceMaterials[f]].name);
        const SFaceVertex* v = face->vertices();
        // Fans the polygon around corner 0: a quad gives 0, 1, 2 and 0, 2, 3. The fanTriangles
        // test drops polygons of more than 16 corners, for which no room was counted.
        for (int k = 2; k < n && fanTriangles(n); ++k) {
            STriFace& tri = triList[out++];
            tri.opcode = texture;
            tri.count = 3;
            const int corners[3] = {0, k - 1, k};
            for (int c = 0; c < 3; ++c) {
                const SFaceVertex& from = v[corners[gMorphFlipWinding ? 2 - c : c]];
                if (from.index < 0 || from.index >= p.vertexCount)
                    FATAL("CMorphModel::setFaceList - invalid vertex range");
                tri.entries[c] = {from.index + p.firstPoint, from.u, from.v};
            }
        }
    }
}

// Returns the slot of the name, ignoring case, so parts sharing a texture share one index and
// drawTris can avoid rebinding it.
int CMorphModel::findOrAddTexture(const char* name) {
    for (int i = 0; i < textureCount; ++i)
        if (strcasecmp(textures[i].name, name) == 0) return i;
    if (textureCount >= kMaxMorphTextures) FATAL("CMorphModel::findOrAddTexture - too many textures!");
    textures[textureCount] = STextureHandle{};
    std::snprintf(textures[textureCount].name, sizeof textures[textureCount].name, "%s", name);
    return textureCount++;
}

void CMorphModel::addKeyFramedModel(CKeyFramedModel* model, int frame) {
    // 72 is the size of SModelFace, the stride of the model's face list.
    addPart(model->vertexCount, model->getFrameVertices(frame), model->polyCount, model->faceList, 72,
            model->materialList, model->faceMaterialList);
}

void CMorphModel::addCloth(CCloth* cloth) {
    addKeyFramedModel(cloth, 0);
}

void CMorphModel::addInstance(CDeformableModelInstance* instance) {
    // Fills instance->points for level of detail 0, the level whose counts and triangles are
    // passed below.
    instance->generatePoints(0);
    const CDeformableModel* model = instance->getModelPtr();
    addPart(model->vertexCount[0], instance->points, model->triCount[0], model->triList[0],
            model->textures[0], model->triTexture[0]);
}

void CMorphModel::animateFromKeyFramedModel(int part, CKeyFramedModel* model, int frame) {
    animateAll(part, model->getFrameVertices(frame));
}

void CMorphModel::animateFromInstance(int part, CDeformableModelInstance* instance) {
    // The pose and bone matrices are brought up to date before the points are generated, so the
    // snapshot follows the current animation.
    instance->updatePose();
    instance->buildBoneMatrices();
    instance->generatePoints(0);
    animateAll(part, instance->points);
}

// Tries every point and compares squared distances, which order the same as real ones. The lowest
// index wins a tie, and an empty list gives 0.
int CMorphModel::nearestPoint(const CVector& point) const {
    float best = 1e30f;
    int found = 0;
    for (int i = 0; i < pointCount; ++i) {
        const float dx = pointList[i].x - point.x, dy = pointList[i].y - point.y,
                    dz = pointList[i].z - point.z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

bool CMorphModel::rotatePoints(float weight, const CMorphModel& partners) {
    if (pointCount > kMaxMorphPoints) FATAL("CMorphModel::rotatePoints - too many points!");
    // Shared by all snapshots and sized for kMaxMorphPoints, hence the check above and no use from
    // two threads at once.
    static int32_t blended[kMaxMorphPoints][3];
    for (int i = 0; i < pointCount; ++i) {
        const SMorphPoint& p = pointList[i];
        // A partner beyond the other snapshot's points (rebuilt since pairing) leaves the point unblended.
        const bool paired = p.partner >= 0 && p.partner < partners.pointCount;
        const SMorphPoint& q = paired ? partners.pointList[p.partner] : p;
        const float c[3] = {weight * p.x + (1 - weight) * q.x, weight * p.y + (1 - weight) * q.y,
                            weight * p.z + (1 - weight) * q.z};
        // Back to the 1/256 units that the set takes, rounded rather than cut, and saturated so
        // that huge values do not overflow.
        for (int a = 0; a < 3; ++a)
            blended[i][a] = saturateToInt(std::nearbyint(static_cast<double>(c[a]) * 256.0));
    }
    gSet->rotateVerticies(pointCount, blended);
    // The AND of all outside flags: a bit survives only if every point carries it. One point that
    // is not outside contributes 0 and so keeps the snapshot.
    uint32_t common = 0xFFFFFFFFu;
    bool anyOutside = false;
    for (int i = 0; i < pointCount; ++i) {
        const SRenderVertex& v = gRenderVertices[i];
        const uint32_t word = isOutside(v) ? static_cast<uint32_t>(v.screenX) & ~kClipOutside : 0;
        anyOutside = anyOutside || isOutside(v);
        common &= word;
    }
    if (pointCount > 0 && common != 0) return false;
    gSet->addProjectedBounds(pointCount);
    gSet->lightVerticies(pointCount, triCount, triList, blended, 3, nullptr);
    // Clipping is needed only when some point is outside; drawTris turns it back on when done. The
    // early return above leaves the setting alone.
    gRenderer->setClipping(anyOutside ? 1 : 0);
    return true;
}

void CMorphModel::drawTris(float weight) {
    gRenderer->beginCapture(0);
    gRenderer->setScreenSpaceCulling(1);
    // Fog dims the shade: 49151 with a fog of 32768 gives 49151 * 32767 / 65536 = 24574. The
    // product can pass the 32-bit range, hence int64_t.
    const int64_t shade = static_cast<int64_t>(morphShade(weight)) * (0xFFFF - gObjectFog) / 65536;
    gRenderer->setShade(static_cast<int32_t>(shade));
    // No texture index is -1, so the first valid triangle binds its texture; later ones bind only
    // on a change.
    int current = -1;
    for (int t = 0; t < triCount; ++t) {
        const int texture = triList[t].opcode;
        if (texture != current && texture >= 0 && texture < textureCount) {
            CVR::texture(&textures[texture]);
            current = texture;
        }
        gSet->drawTriList(&triList[t], 1, 0x267);
    }
    gRenderer->endCapture();
    // Puts culling and clipping back for whatever is drawn next.
    gRenderer->setScreenSpaceCulling(0);
    gRenderer->setClipping(1);
}

void CMorphModel::render(float weight, const CMorphModel& partners) {
    // At this weight the shade is at most about 2% of full, so the work is skipped.
    if (weight < 0.01f) return;
    if (rotatePoints(weight, partners)) drawTris(weight);
}

void CMorph::setModel(int m, int vertexCount, const int32_t (*vertices)[3], int faceCount, const void* faces,
                      int faceStride, const SLongTextureHandle* materials, const int32_t* faceMaterials) {
    // The mask keeps the index at 0 or 1. Clearing first makes the new mesh part 0, while addPart
    // alone appends another part.
    models[m & 1].clear();
    addPart(m, vertexCount, vertices, faceCount, faces, faceStride, materials, faceMaterials);
}

void CMorph::setModelFromKeyFramedModel(int m, CKeyFramedModel* model, int frame) {
    models[m & 1].clear();
    models[m & 1].addKeyFramedModel(model, frame);
}

void CMorph::setModelFromInstance(int m, CDeformableModelInstance* instance) {
    models[m & 1].clear();
    models[m & 1].addInstance(instance);
}

void CMorph::addPart(int m, int vertexCount, const int32_t (*vertices)[3], int faceCount, const void* faces,
                     int faceStride, const SLongTextureHandle* materials, const int32_t* faceMaterials) {
    models[m & 1].addPart(vertexCount, vertices, faceCount, faces, faceStride, materials, faceMaterials);
}

void CMorph::addPartFromInstance(int m, CDeformableModelInstance* instance) {
    models[m & 1].addInstance(instance);
}

void CMorph::addClothModel(int m, CCloth* cloth) {
    models[m & 1].addCloth(cloth);
}

void CMorph::animate(int m, int part, const int32_t (*vertices)[3], int start, int count) {
    models[m & 1].animate(part, vertices, start, count);
}

void CMorph::animateFromInstance(int m, int part, CDeformableModelInstance* instance) {
    models[m & 1].animateFromInstance(part, instance);
}

void CMorph::animateFromKeyFramedModel(int m, int part, CKeyFramedModel* model, int frame) {
    models[m & 1].animateFromKeyFramedModel(part, model, frame);
}

// Pairs the points in both directions. The choice need not be mutual: two points may share one
// partner, which itself points at only one of them.
void CMorph::getReady() {
    // Also guarantees that p[0] exists to start the bounds from.
    if (models[0].pointCount < 3 || models[1].pointCount < 3)
        FATAL("CMorph::getReady - can't do this unless we have setup both models!");
    CVector lo[2], hi[2];
    for (int m = 0; m < 2; ++m) {
        const SMorphPoint* p = models[m].pointList;
        lo[m] = hi[m] = CVector(p[0].x, p[0].y, p[0].z);
        for (int i = 1; i < models[m].pointCount; ++i) {
            lo[m] =
                CVector(std::fmin(lo[m].x, p[i].x), std::fmin(lo[m].y, p[i].y), std::fmin(lo[m].z, p[i].z));
            hi[m] =
                CVector(std::fmax(hi[m].x, p[i].x), std::fmax(hi[m].y, p[i].y), std::fmax(hi[m].z, p[i].z));
        }
    }
    for (int m = 0; m < 2; ++m) {
        const int o = 1 - m;
        for (int i = 0; i < models[m].pointCount; ++i) {
            SMorphPoint& p = models[m].pointList[i];
            float q[3] = {p.x, p.y, p.z};
            // Maps the point from its own box to the other's, so meshes of different size or place
            // pair by relative position. With own 0..2 and other 10..14 the scale is 2 and 1
            // becomes 12. Only the search uses the result; the point itself stays put.
            if (fitToBounds) {
                const float own[3][2] = {{lo[m].x, hi[m].x}, {lo[m].y, hi[m].y}, {lo[m].z, hi[m].z}};
                const float other[3][2] = {{lo[o].x, hi[o].x}, {lo[o].y, hi[o].y}, {lo[o].z, hi[o].z}};
                for (int a = 0; a < 3; ++a) {
                    const float extent = own[a][1] - own[a][0];
                    // An axis along which the snapshot is flat is moved, not scaled.
                    const float scale = extent != 0 ? (other[a][1] - other[a][0]) / extent : 1.0f;
                    q[a] = (q[a] - own[a][0]) * scale + other[a][0];
                }
            }
            p.partner = models[o].nearestPoint(CVector(q[0], q[1], q[2]));
        }
    }
}

void CMorph::render(float t) {
    // Written as !(t > 0) so that NaN also becomes 0.
    t = !(t > 0) ? 0 : (t > 1 ? 1 : t);
    // The weights add up to 1, so a point and its partner close in on each other from both sides.
    // At t = 0 only the first snapshot is drawn, unblended, and at t = 1 only the second.
    models[0].render(1 - t, models[1]);
    models[1].render(t, models[0]);
}
