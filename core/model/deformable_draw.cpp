// Drawing skinned models: the LOD from the projected size, the skinned points transformed, lit and fogged
// into gRenderVertices, the attached parts' triangles and uncovered caps handed to the set's facet lists
// in runs, and the developer views (outlines, bones, bone names, cylindrical u/v).
#include "core/base/fatal.h"
#include "core/model/deformable_instance.h"
#include "core/model/deformable_model.h"
#include "core/set/set.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/font2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"
#include "engine/toolkit/edittool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kBoneNameSlot = 19999;
constexpr int kBoneLineSlots[2] = {19997, 19998};

// A three-corner face record (60 bytes) for the flat drawing of shadow LODs.
struct SFlatFace {
    // drawFlatTriangle passes this struct to the renderer by casting its address to SFaceRecord,
    // so the prefix must stay first with the corners directly behind it. The size check below
    // stops the build if padding or a changed member breaks that layout.
    SPolyPrefix prefix;
    SFaceVertex corners[3];
};
static_assert(sizeof(SFlatFace) == 60);

// The colour of a shadow-LOD triangle drawn in the normal pass: the unit normal of its transformed corners
// taken back through the current view-object rotation, one component per channel around mid grey.
void setDirectionColour(const SPackedTri& tri) {
    const SRenderVertex& p0 = gRenderVertices[tri.index[0]];
    const SRenderVertex& p1 = gRenderVertices[tri.index[1]];
    const SRenderVertex& p2 = gRenderVertices[tri.index[2]];
    // Coordinates are widened to double before subtracting, so neither the edge differences nor
    // the products of the cross product can overflow an integer.
    const double a[3] = {double(p1.x) - p0.x, double(p1.y) - p0.y, double(p1.z) - p0.z};
    const double b[3] = {double(p2.x) - p1.x, double(p2.y) - p1.y, double(p2.z) - p1.z};
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    double n[3];
    for (int row = 0; row < 3; ++row)
        n[row] = (gFixedView.v[row * 3] * c[0] + gFixedView.v[row * 3 + 1] * c[1] +
                  gFixedView.v[row * 3 + 2] * c[2]) /
                 65536.0;
    // Dividing by the length cancels any common scale, the 65536 above included. A component of 1
    // gives 254, 0 gives 127 and -1 gives 0. A triangle without area has length 0 and keeps the
    // mid grey.
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    int colour[3] = {127, 127, 127};
    if (length > 0.0)
        for (int k = 0; k < 3; ++k)
            colour[k] = static_cast<int>(127.0 + 127.0 * n[k] / length);
    gRenderer->setColor(colour[0], colour[1], colour[2]);
}

void drawFlatTriangle(const SPackedTri& tri) {
    SFlatFace face{};
    face.prefix.count = 3;
    for (int c = 0; c < 3; ++c)
        face.corners[c] = {tri.index[c], int32_t(tri.u[c]) << 8, int32_t(tri.v[c]) << 8};
    gRenderer->flatFace(reinterpret_cast<const SFaceRecord*>(&face));
}

} // namespace

// The shadow pass takes the last LOD. Otherwise the search runs from the last LOD towards the
// first and takes the first drawable one whose limit lies strictly above the projected height.
// With limits of 200 for LOD 1 and 100 for LOD 2, a height of 80 gives 2, 150 gives 1 and 200
// falls through to 0.
int CDeformableModel::selectLOD(const CBoundingBox3D& box) const {
    if (gRenderer->isShadowMode()) return lodCount - 1;
    if (lodCount <= 1) return 0;
    const float height = box.screenSize();
    // Converting a float beyond the int range is undefined, so huge projected sizes are capped
    // first.
    const int h = height >= 2.0e9f ? 2000000000 : static_cast<int>(height);
    for (int lod = lodCount - 1; lod >= 1; --lod)
        if (!lodTable[lod].shadowOnly && lodTable[lod].screenHeightLimit > h) return lod;
    return 0;
}

// Works on points already in gRenderVertices. The triangle list holds the ordinary triangles part
// by part, then the caps part by part from triCount[lod] on, so each loop keeps a running start
// index.
void CDeformableModel::renderPolygons(int lod, const int32_t* partStatus, const int32_t* partTexture,
                                      int32_t renderMode, int noTextures) {
    const int shadowLod = lodTable[lod].shadowOnly;
    const int shadowPass = gRenderer->isShadowMode();
    // Shadow LODs are drawn without selecting a texture, so the texture bit must go, or the facets
    // would be drawn with whatever texture was selected last.
    if (shadowLod) renderMode &= ~static_cast<int32_t>(RM_TEXTURE);
    const bool selectTextures = !shadowPass && !noTextures && !shadowLod;
    const SPackedTri* tris = triList[lod];
    const int32_t* textureOf = triTexture[lod];
    gRenderer->setScreenSpaceCulling(1);

    int first = 0;
    for (int p = 0; p < partCount; ++p) {
        const int count = parts[p].triCount[lod];
        const int start = first;
        // The start index advances before the part can be skipped. With parts of 10, 4 and 6
        // triangles, the third starts at 14 even when the second is detached.
        first += count;
        if (!(partStatus[p] & 1) || count <= 0) continue;
        SLongTextureHandle* set = textureSet(partTexture[p]);
        if (shadowLod && !shadowPass) {
            gRenderer->setClipping(1);
            for (int t = start; t < start + count; ++t) {
                setDirectionColour(tris[t]);
                drawFlatTriangle(tris[t]);
            }
        } else if (textureCount == 1 || shadowPass || noTextures || shadowLod) {
            // One texture serves the whole part here, so its triangles go out in a single run.
            if (selectTextures) CVR::texture(&set[0]);
            gSet->drawGZFacetList(tris + start, count, renderMode);
        } else {
            // Reset for each part, because partTexture may choose another texture set in which the
            // same index means a different texture.
            int selected = -1;
            for (int t = start; t < start + count;) {
                int end = t + 1;
                // Extends the run while the texture stays the same: indices 2, 2, 5, 5, 5 become
                // two calls, of 2 and 3 triangles.
                while (end < start + count && textureOf[end] == textureOf[t])
                    ++end;
                if (textureOf[t] != selected) {
                    selected = textureOf[t];
                    CVR::texture(&set[selected]);
                }
                gSet->drawGZFacetList(tris + t, end - t, renderMode);
                t = end;
            }
        }
    }

    int firstCap = triCount[lod];
    for (int p = 0; p < partCount; ++p) {
        const int count = parts[p].capTriCount[lod];
        const int start = firstCap;
        firstCap += count;
        if (!(partStatus[p] & 1)) continue;
        SLongTextureHandle* set = textureSet(partTexture[p]);
        int selected = -1;
        for (int c = start; c < start + count; ++c) {
            // capPartList counts from the first cap, hence the subtraction: with 500 ordinary
            // triangles, cap 503 reads entry 3. The entry names the part that covers this cap, and
            // the cap is drawn only once that part is detached.
            if (partStatus[capPartList[lod][c - triCount[lod]]] & 1) continue;
            if (selectTextures && textureOf[c] != selected) {
                selected = textureOf[c];
                CVR::texture(&set[selected]);
            }
            gSet->drawGZFacetList(tris + c, 1, renderMode);
        }
    }
    gRenderer->setScreenSpaceCulling(0);
    gRenderer->setClipping(1);
}

// The order matters: rotatePoints generates the points and fills gRenderVertices, lighting or fog
// then completes those entries, and renderPolygons draws the LOD recorded in pointsLOD. A negative
// lod is chosen from the projected size of restBox.
void CDeformableModelInstance::render(int lod, int32_t renderMode, int lit, int noTextures) {
    if (lod < 0) lod = getModelPtr()->selectLOD(restBox);
    rotatePoints(lod);
    // A negative renderMode has its high bits set, so the RM_VERTEX_ALPHA test alone could mistake
    // it for a vertex-alpha mode; the sign is therefore tested first. With real vertex alpha, the
    // object's fog is not written over the entries.
    if (lit)
        lightPoints(lod);
    else if (renderMode < 0 || !(renderMode & static_cast<int32_t>(RM_VERTEX_ALPHA)))
        fogPoints(lod);
    renderPolygons(renderMode, noTextures);
}

void CDeformableModelInstance::rotatePoints(int lod) {
    ensurePoints(lod);
    gSet->rotateVerticies(getModelPtr()->vertexCount[lod], points);
}

// triCount covers the ordinary triangles only, so caps add no face normals to the lighting.
void CDeformableModelInstance::lightPoints(int lod) {
    ensurePoints(lod);
    const CDeformableModel* model = getModelPtr();
    // Packed triangles (face kind -3) are read only: their face normals go to the set's normal table.
    gSet->lightVerticies(model->vertexCount[lod], model->triCount[lod],
                         const_cast<SPackedTri*>(model->triList[lod]), points, -3, nullptr);
}

void CDeformableModelInstance::fogPoints(int lod) {
    ensurePoints(lod);
    const int count = std::min(getModelPtr()->vertexCount[lod], GLOBAL_VERTEX_COUNT);
    for (int i = 0; i < count; ++i)
        gRenderVertices[i].fog = gObjectFog;
}

void CDeformableModelInstance::renderPolygons(int32_t renderMode, int noTextures) {
    if (pointsLOD == -1) FATAL("CDeformableModelInstance::renderPolygons called but LOD is not set!");
    getModelPtr()->renderPolygons(pointsLOD, partStatus, partTexture, renderMode, noTextures);
}

// Reads transformed corners, so rotatePoints must have run for the current points. It ignores
// partStatus and stops before the caps.
void CDeformableModelInstance::outlinePolygons() {
    if (pointsLOD == -1) FATAL("CDeformableModelInstance::outlinePolygons called but LOD is not set!");
    const CDeformableModel* model = getModelPtr();
    const SPackedTri* tris = model->triList[pointsLOD];
    for (int t = 0; t < model->triCount[pointsLOD]; ++t)
        for (int c = 0; c < 3; ++c)
            drawLine3DIndexed(tris[t].index[c], tris[t].index[(c + 1) % 3]);
    gRenderer->setClipping(1);
}

CVector CDeformableModelInstance::getSkinnedVertex(int lod, int vertex) const {
    const SVert& v = getModelPtr()->vertexList[lod][vertex];
    // With a single bone the weight is not read. Otherwise the weighted positions are summed, so
    // the weights must add up to 1: x of 4 at 0.75 and 8 at 0.25 gives 5.
    if (v.boneCount == 1) return transformPoint(v.offsets[0], boneMatrices[v.bones[0]]);
    CVector p{0, 0, 0};
    for (int k = 0; k < v.boneCount; ++k)
        p += transformPoint(v.offsets[k], boneMatrices[v.bones[k]]) * v.weights[k];
    return p;
}

// Wraps the texture around the model's y axis, using the untransformed points. Only u and v of
// gRenderVertices are written.
void CDeformableModelInstance::computeCylindricalUVs(int32_t uOffset, int32_t vOffset) {
    if (pointsLOD == -1) FATAL("CDeformableModelInstance::computeCylindricalUVs - points not generated");
    const int count = std::min(getModelPtr()->vertexCount[pointsLOD], GLOBAL_VERTEX_COUNT);
    if (count <= 0) return;
    int32_t low = points[0][1], high = points[0][1];
    for (int i = 1; i < count; ++i) {
        low = std::min(low, points[i][1]);
        high = std::max(high, points[i][1]);
    }
    // At least 1, so a model with no height does not divide by zero.
    const int64_t range = std::max<int64_t>(int64_t(high) - low, 1);
    constexpr double kTwoPi = 6.283185307179586;
    // A full turn or the full height spans 16777216. A point with x equal to z, both positive,
    // lies at an eighth of a turn and adds 2097152 to u; a quarter of the height adds 4194304 to
    // v. The height product needs 64 bits, since a difference of 128 already exceeds int32.
    for (int i = 0; i < count; ++i) {
        const int32_t x = points[i][0], y = points[i][1], z = points[i][2];
        int64_t u = uOffset;
        if (x != 0 || z != 0)
            u += static_cast<int64_t>(std::atan2(double(x), double(z)) * 16777216.0 / kTwoPi);
        gRenderVertices[i].u = static_cast<int32_t>(u);
        gRenderVertices[i].v = static_cast<int32_t>(vOffset + (int64_t(y) - low) * 16777216 / range);
    }
}

void CDeformableModelInstance::drawSkeleton(int32_t colour, int flags) {
    const CSkeleton* skeleton = getSkeleton();
    if (flags & 1) {
        gRenderer->setLineColor(colour);
        gColor = static_cast<uint32_t>(colour);
        for (int b = 0; b < skeleton->boneCount; ++b) {
            const int p = skeleton->bones[b].parent;
            if (p < 0) continue;
            int32_t from[3], to[3];
            getBonePosition(b).toFixed(from);
            getBonePosition(p).toFixed(to);
            // The same two slots serve every bone, so each line is drawn before the next pair is
            // projected.
            projectPointToVertex(kBoneLineSlots[0], from);
            projectPointToVertex(kBoneLineSlots[1], to);
            drawLine3DIndexed(kBoneLineSlots[0], kBoneLineSlots[1]);
        }
    }
    if (flags & 2) {
        for (int b = 0; b < skeleton->boneCount; ++b) {
            // pushTransform takes angles, so the bone's matrix goes through a quaternion to get
            // them. Each push needs its pop before the next bone.
            const CQuaternion turn = quatFromXForm(boneMatrices[b]);
            const CVector angles = quatToAngles(turn);
            const CVector at = getBonePosition(b);
            const float offset[3] = {at.x, at.y, at.z};
            gRenderer->pushTransform(angles.x, angles.y, angles.z, offset);
            CEditorTools::drawAxes(0.5f, 255);
            gRenderer->popTransform();
        }
    }
}

void CDeformableModelInstance::drawBoneNames() {
    const CSkeleton* skeleton = getSkeleton();
    for (int b = 0; b < skeleton->boneCount; ++b) {
        int32_t at[3];
        getBonePosition(b).toFixed(at);
        SRenderVertex& slot = gRenderVertices[kBoneNameSlot];
        const uint32_t clip = transformObjectPoint(&slot, at);
        // A point behind the viewer or at no positive depth has no usable screen position, so its
        // name is left out.
        if ((clip & kClipBehind) || slot.z <= 0) continue;
        drawString2D(skeleton->bones[b].name, slot.screenX >> 16, slot.screenY >> 16);
    }
}
