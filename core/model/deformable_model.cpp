// The .dfm reader, the tables derived when a skeleton is bound, and the deformable model manager.
#include "core/model/deformable_model.h"

#include "core/base/fatal.h"
#include "core/model/model_flush.h"
#include "engine/render/renderer.h"
#include "support/stream/stream.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

SDeformableModelManager gDeformableModelManager;

namespace {

constexpr const char* kCorrupt = "Deformable model file is corrupt";

bool skipLine(CInStream* stream) {
    return skipStreamLines(stream, 1) != -2;
}

// A whole line into a field of size bytes; a longer line is refused, never cut.
bool readWholeLine(CInStream* stream, char* field, int size) {
    char line[128] = {};
    char format[16];
    std::snprintf(format, sizeof format, "%%%d[^\n]\n", size);
    if (size >= static_cast<int>(sizeof line) || scanStream(stream, format, line) != 1) return false;
    if (static_cast<int>(std::strlen(line)) >= size) return false;
    std::memcpy(field, line, static_cast<size_t>(size));
    return true;
}

bool finiteVector(const CVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

CDeformableModel::~CDeformableModel() {
    freeMemory();
}

void CDeformableModel::freeLOD(int lod) {
    delete[] vertexList[lod];
    delete[] triList[lod];
    delete[] triTexture[lod];
    delete[] capPartList[lod];
    vertexList[lod] = nullptr;
    triList[lod] = nullptr;
    triTexture[lod] = nullptr;
    capPartList[lod] = nullptr;
    vertexCount[lod] = triCount[lod] = capTriCount[lod] = 0;
}

void CDeformableModel::freeMemory() {
    for (int lod = 0; lod < kMaxModelLods; ++lod) {
        freeLOD(lod);
    }
    textureSetCount = textureCount = partCount = lodCount = 0;
    for (auto& set : textures)
        for (SLongTextureHandle& handle : set)
            handle = SLongTextureHandle{};
    std::memset(parts, 0, sizeof parts);
    std::memset(bonePart, 0, sizeof bonePart);
    scale = {1, 1, 1};
    clothOffset = {0, 0, 0};
    fileBoneCount = 0;
    name[0] = skeletonName[0] = '\0';
    skeleton = nullptr;
    ++generation;
}

void CDeformableModel::allocMemory(int lods, int textureSets, int texturesPerSet, int partTotal) {
    freeMemory();
    if (textureSets > kMaxTextureSets)
        FATAL("Too many texture sets in CDeformableModel::allocMemory.  Max is %d, requested %d.",
              kMaxTextureSets, textureSets);
    if (texturesPerSet > kMaxModelTextures)
        FATAL("Too many textures in CDeformableModel::allocMemory.  Max is %d, requested %d.",
              kMaxModelTextures, texturesPerSet);
    if (partTotal > kMaxModelParts)
        FATAL("Too many parts in CDeformableModel::allocMemory.  Max is %d, requested %d.", kMaxModelParts,
              partTotal);
    if (lods > kMaxModelLods)
        FATAL("Too many LODs in CDeformableModel::allocMemory.  Max is %d, requested %d.", kMaxModelLods,
              lods);
    lodCount = lods;
    textureSetCount = textureSets;
    textureCount = texturesPerSet;
    partCount = partTotal;
    for (SLodInfo& info : lodTable)
        info = {1, 0};
}

void CDeformableModel::allocLOD(int lod, int vertices, int tris, int capTris) {
    if (lod < 0 || lod >= lodCount) FATAL("CDeformableModel::allocLOD - invalid lod number %d", lod);
    freeLOD(lod);
    vertexCount[lod] = vertices;
    triCount[lod] = tris;
    capTriCount[lod] = capTris;
    const size_t allTris = static_cast<size_t>(tris) + static_cast<size_t>(capTris);
    vertexList[lod] = new (std::nothrow) SVert[static_cast<size_t>(vertices)]();
    triList[lod] = new (std::nothrow) SPackedTri[allTris]();
    triTexture[lod] = new (std::nothrow) int32_t[allTris]();
    if (capTris > 0) capPartList[lod] = new (std::nothrow) int32_t[static_cast<size_t>(capTris)]();
    if (!vertexList[lod] || !triList[lod] || !triTexture[lod] || (capTris > 0 && !capPartList[lod])) {
        freeMemory();
        FATAL("Out of hunk in CDeformableModel::allocMemory.  vertexCount=%d, triCount=%d, capTriCount=%d",
              vertices, tris, capTris);
    }
}

void CDeformableModel::load(const char* fileName) {
    if (std::strlen(fileName) >= kModelNameSize) FATAL("CDeformableModel::load - Can't open %s", fileName);
    CInStreamFile stream;
    if (!stream.openInDir("models", fileName)) FATAL("CDeformableModel::load - Can't open %s", fileName);
    loadStream(&stream);
    std::snprintf(name, sizeof name, "%s", fileName);
    stream.close();
}

void CDeformableModel::loadStream(CInStream* stream) {
    char error[200];
    if (!read(stream, error, sizeof error)) FATAL("%s", error);
}

int CDeformableModel::read(CInStream* stream, char* error, int errorSize, CSkeleton* bound) {
    freeMemory();
    auto refuse = [&](const char* text) {
        freeMemory();
        std::snprintf(error, static_cast<size_t>(errorSize), "%s", text);
        return 0;
    };
    int version = 0;
    if (!skipLine(stream) || scanStream(stream, "%d\n", &version) != 1) return refuse(kCorrupt);
    if (version > kDeformableModelVersion) {
        std::snprintf(error, static_cast<size_t>(errorSize),
                      "Can't load model of version %d, this .exe can only handle up to version %d", version,
                      kDeformableModelVersion);
        return 0;
    }
    int lods = 1, sets = 1, texturesPerSet = 0, bones = 0, partTotal = 0;
    int vertices0 = 0, tris0 = 0, caps0 = 0;
    if (!skipLine(stream)) return refuse(kCorrupt);
    if (version < 3) {
        if (scanStream(stream, "%d,%d,%d,%d,%d,%d\n", &vertices0, &tris0, &caps0, &texturesPerSet, &bones,
                       &partTotal) != 6)
            return refuse(kCorrupt);
    } else if (version < 5) {
        if (scanStream(stream, "%d,%d,%d,%d\n", &lods, &texturesPerSet, &bones, &partTotal) != 4)
            return refuse(kCorrupt);
    } else if (scanStream(stream, "%d,%d,%d,%d,%d\n", &lods, &sets, &texturesPerSet, &bones, &partTotal) !=
               5) {
        return refuse(kCorrupt);
    }
    // Counts below their ranges are refused here; those above are the allocator's own fatal texts.
    if (lods < 1 || sets < 1 || texturesPerSet < 0 || partTotal < 1 || bones < 0 || bones > kMaxSkeletonBones)
        return refuse(kCorrupt);
    try {
        allocMemory(lods, sets, texturesPerSet, partTotal);
    } catch (...) {
        freeMemory();
        throw;
    }
    fileBoneCount = bones;
    // The largest count any LOD may hold (a bound on what the file can make us allocate).
    constexpr int kMaxCount = 1 << 20;
    auto countsValid = [&](int v, int t, int c) {
        return v >= 0 && t >= 0 && c >= 0 && v <= kMaxCount && t <= kMaxCount && c <= kMaxCount &&
               (t + c == 0 || v > 0);
    };
    if (version < 3) {
        if (!countsValid(vertices0, tris0, caps0)) return refuse(kCorrupt);
        allocLOD(0, vertices0, tris0, caps0);
    } else {
        if (!skipLine(stream)) return refuse(kCorrupt);
        for (int lod = 0; lod < lodCount; ++lod) {
            int v = 0, t = 0, c = 0;
            SLodInfo info{};
            if (scanStream(stream, "%d,%d,%d,%d,%d\n", &v, &t, &c, &info.screenHeightLimit,
                           &info.shadowOnly) != 5 ||
                !countsValid(v, t, c) || (lod > 0 && v > vertexCount[0]))
                return refuse(kCorrupt);
            lodTable[lod] = info;
            allocLOD(lod, v, t, c);
        }
    }
    if (!skipLine(stream) || !readWholeLine(stream, skeletonName, kModelNameSize)) return refuse(kCorrupt);
    if (!skipLine(stream)) return refuse(kCorrupt);
    for (int p = 0; p < partCount; ++p) {
        SModelPart& part = parts[p];
        int fields = 0;
        if (version < 3) {
            fields = scanStream(stream, "\"%31[^\"]\",%d,%d,%d\n", part.name, &part.triCount[0],
                                &part.capTriCount[0], &part.boneCount) == 4;
        } else if (version < 6) {
            fields = scanStream(stream, "\"%31[^\"]\", %d\n", part.name, &part.boneCount) == 2;
        } else {
            fields = scanStream(stream, "\"%31[^\"]\", %d, %d\n", part.name, &part.dominantBone,
                                &part.boneCount) == 3;
        }
        if (!fields || part.boneCount < 0 || part.boneCount > kMaxPartBones) return refuse(kCorrupt);
        for (int b = 0; b < part.boneCount; ++b)
            if (scanStream(stream, "%d\n", &part.bones[b]) != 1) return refuse(kCorrupt);
        if (version >= 3)
            for (int lod = 0; lod < lodCount; ++lod)
                if (scanStream(stream, "%d,%d\n", &part.triCount[lod], &part.capTriCount[lod]) != 2)
                    return refuse(kCorrupt);
        if (version >= 6 && (part.dominantBone < 0 || part.dominantBone >= kMaxSkeletonBones))
            return refuse(kCorrupt);
    }
    // The parts' runs must cover each LOD's triangles and caps exactly.
    for (int lod = 0; lod < lodCount; ++lod) {
        int64_t tris = 0, caps = 0;
        for (int p = 0; p < partCount; ++p) {
            if (parts[p].triCount[lod] < 0 || parts[p].capTriCount[lod] < 0) return refuse(kCorrupt);
            tris += parts[p].triCount[lod];
            caps += parts[p].capTriCount[lod];
        }
        if (tris != triCount[lod] || caps != capTriCount[lod]) return refuse(kCorrupt);
    }
    if (!skipLine(stream)) return refuse(kCorrupt);
    for (int lod = 0; lod < lodCount; ++lod)
        for (int i = 0; i < vertexCount[lod]; ++i) {
            SVert& vert = vertexList[lod][i];
            int influences = 0;
            if (scanStream(stream, "%d\n", &influences) != 1 || influences < 1 ||
                influences > kMaxVertexInfluences)
                return refuse(kCorrupt);
            vert.boneCount = static_cast<uint8_t>(influences);
            for (int k = 0; k < influences; ++k) {
                int bone = 0;
                CVector& o = vert.offsets[k];
                if (scanStream(stream, "%d,%f,%f,%f,%f\n", &bone, &vert.weights[k], &o.x, &o.y, &o.z) != 5 ||
                    bone < 0 || bone >= bones || !std::isfinite(vert.weights[k]) || !finiteVector(o))
                    return refuse(kCorrupt);
                vert.bones[k] = static_cast<uint8_t>(bone);
            }
        }
    if (!skipLine(stream)) return refuse(kCorrupt);
    for (int lod = 0; lod < lodCount; ++lod)
        for (int i = 0; i < triCount[lod] + capTriCount[lod]; ++i) {
            int texture = 0;
            int corner[3][3];
            if (scanStream(stream, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\n", &texture, &corner[0][0], &corner[0][1],
                           &corner[0][2], &corner[1][0], &corner[1][1], &corner[1][2], &corner[2][0],
                           &corner[2][1], &corner[2][2]) != 10 ||
                texture < 0 || texture >= (textureCount > 0 ? textureCount : 1))
                return refuse(kCorrupt);
            triTexture[lod][i] = texture;
            SPackedTri& tri = triList[lod][i];
            for (int c = 0; c < 3; ++c) {
                if (corner[c][0] < 0 || corner[c][0] >= vertexCount[lod]) return refuse(kCorrupt);
                tri.index[c] = static_cast<uint16_t>(corner[c][0]);
                // 16.16 in the file, 8.8 in the triangle.
                tri.u[c] = static_cast<uint16_t>(corner[c][1] >> 8);
                tri.v[c] = static_cast<uint16_t>(corner[c][2] >> 8);
            }
        }
    if (!skipLine(stream)) return refuse(kCorrupt);
    for (int lod = 0; lod < lodCount; ++lod)
        for (int i = 0; i < capTriCount[lod]; ++i)
            if (scanStream(stream, "%d\n", &capPartList[lod][i]) != 1 || capPartList[lod][i] < 0 ||
                capPartList[lod][i] >= partCount)
                return refuse(kCorrupt);
    if (!skipLine(stream)) return refuse(kCorrupt);
    for (int s = 0; s < textureSetCount; ++s)
        for (int t = 0; t < textureCount; ++t)
            if (!readWholeLine(stream, textures[s][t].name, sizeof textures[s][t].name))
                return refuse(kCorrupt);
    if (!skipLine(stream)) return refuse(kCorrupt);
    for (int b = 0; b < bones; ++b)
        if (scanStream(stream, "%f,%f,%f\n", &boneOffsets[b].x, &boneOffsets[b].y, &boneOffsets[b].z) != 3 ||
            !finiteVector(boneOffsets[b]))
            return refuse(kCorrupt);
    if (version >= 2 &&
        (!skipLine(stream) || scanStream(stream, "%f,%f,%f\n", &scale.x, &scale.y, &scale.z) != 3 ||
         !finiteVector(scale)))
        return refuse(kCorrupt);
    if (version >= 4 &&
        (!skipLine(stream) ||
         scanStream(stream, "%f,%f,%f\n", &clothOffset.x, &clothOffset.y, &clothOffset.z) != 3 ||
         !finiteVector(clothOffset)))
        return refuse(kCorrupt);
    if (version >= 7) {
        if (!skipLine(stream)) return refuse(kCorrupt);
        for (int b = 0; b < bones; ++b)
            if (scanStream(stream, "%d\n", &bonePart[b]) != 1 || bonePart[b] < 0 || bonePart[b] >= partCount)
                return refuse(kCorrupt);
    } else if (partCount == 1) {
        computePartDominantBones();
    } else {
        if (bound) {
            if (!attachSkeleton(bound)) return refuse(kCorrupt);
        } else {
            bindSkeleton();
        }
        computePartDominantBones();
    }
    return 1;
}

int CDeformableModel::attachSkeleton(CSkeleton* newSkeleton) {
    // The offsets are indexed by skeleton bone: every bone a vertex names must be one of the skeleton's.
    for (int lod = 0; lod < lodCount; ++lod)
        for (int i = 0; i < vertexCount[lod]; ++i)
            for (int k = 0; k < vertexList[lod][i].boneCount; ++k)
                if (vertexList[lod][i].bones[k] >= newSkeleton->boneCount) return 0;
    for (int p = 0; p < partCount; ++p)
        if (parts[p].dominantBone >= newSkeleton->boneCount && newSkeleton->boneCount > 0) return 0;
    setSkeleton(newSkeleton);
    return 1;
}

void CDeformableModel::bindSkeleton() {
    CSkeleton* loaded = loadSkeleton(skeletonName);
    if (!attachSkeleton(loaded)) FATAL("%s", kCorrupt);
    for (int s = 0; s < textureSetCount; ++s)
        for (int t = 0; t < textureCount; ++t)
            CVR::texture(&textures[s][t]);
}

void CDeformableModel::setSkeleton(CSkeleton* newSkeleton) {
    skeleton = newSkeleton;
    const int bones = newSkeleton->boneCount;
    for (int b = 0; b < kMaxSkeletonBones; ++b) {
        boneBoxes[b].setEmpty();
        boneBoundsMark[b] = 0;
        longestChild[b] = -1;
    }
    for (int i = 0; i < vertexCount[0]; ++i) {
        const SVert& vert = vertexList[0][i];
        for (int k = 0; k < vert.boneCount; ++k) {
            boneBoxes[vert.bones[k]].addPoint(vert.offsets[k]);
            boneBoundsMark[vert.bones[k]] = 1;
        }
    }
    for (int b = 0; b < bones; ++b) {
        if (boneBoundsMark[b] != 1) continue;
        const int parent = newSkeleton->bones[b].parent;
        bool hasMarkedChild = false;
        for (int c = 0; c < bones; ++c)
            if (newSkeleton->bones[c].parent == b && boneBoundsMark[c] != 0) hasMarkedChild = true;
        const int grandparent = parent >= 0 ? newSkeleton->bones[parent].parent : -1;
        if (parent < 0 || !hasMarkedChild ||
            (grandparent >= 0 && boneBoundsMark[parent] != 2 && boneBoundsMark[grandparent] != 2))
            boneBoundsMark[b] = 2;
    }
    for (int b = 0; b < bones; ++b) {
        float longest = 0.0f;
        for (int c = 0; c < bones; ++c) {
            if (newSkeleton->bones[c].parent != b) continue;
            const CVector& o = boneOffsets[c];
            const float length = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
            if (length > longest) {
                longest = length;
                longestChild[b] = c;
            }
        }
    }
}

void CDeformableModel::setSkeletonName(const char* skeletonFile) {
    std::snprintf(skeletonName, sizeof skeletonName, "%s", skeletonFile);
    skeleton = nullptr;
}

CSkeleton* CDeformableModel::getSkeleton() const {
    if (!skeleton) FATAL("Tried to do something with the skeleton, but skeleton ptr not set!");
    return skeleton;
}

int CDeformableModel::findPart(const char* partName, int fatalIfMissing) const {
    for (int p = 0; p < partCount; ++p)
        if (strcasecmp(parts[p].name, partName) == 0) return p;
    if (fatalIfMissing) FATAL("Can't find part %s in model %s", partName, name);
    return -1;
}

int CDeformableModel::findTriangleDominantBone(int lod, int triangle) const {
    float sums[kMaxSkeletonBones] = {};
    const SPackedTri& tri = triList[lod][triangle];
    for (int c = 0; c < 3; ++c) {
        const SVert& vert = vertexList[lod][tri.index[c]];
        for (int k = 0; k < vert.boneCount; ++k)
            sums[vert.bones[k]] += vert.weights[k];
    }
    int best = 0;
    for (int b = 1; b < kMaxSkeletonBones; ++b)
        if (sums[b] > sums[best]) best = b;
    return best;
}

int CDeformableModel::getMemorySize() const {
    int total = 0;
    for (int lod = 0; lod < lodCount; ++lod)
        total += triCount[lod] * 22 + capTriCount[lod] * 26 + vertexCount[lod] * 52;
    return total;
}

void CDeformableModel::computePartDominantBones() {
    if (partCount <= 1) {
        if (partCount == 1) parts[0].dominantBone = 0;
        std::memset(bonePart, 0, sizeof bonePart);
        return;
    }
    const int bones = skeleton->boneCount;
    // The rest pose: no rotation, each bone at its parent's position plus its offset.
    CVector rest[kMaxSkeletonBones];
    for (int b = 0; b < bones; ++b) {
        const int parent = skeleton->bones[b].parent;
        rest[b] = boneOffsets[b];
        if (parent >= 0)
            rest[b] = {rest[parent].x + rest[b].x, rest[parent].y + rest[b].y, rest[parent].z + rest[b].z};
    }
    std::vector<std::array<double, 3>> points;
    try {
        points.resize(static_cast<size_t>(vertexCount[0]));
    } catch (const std::bad_alloc&) {
        FATAL("CDeformableModel::computePartDominantBones - out of memory!");
    }
    for (int i = 0; i < vertexCount[0]; ++i) {
        const SVert& vert = vertexList[0][i];
        double p[3] = {0, 0, 0};
        for (int k = 0; k < vert.boneCount; ++k) {
            const double w = vert.boneCount == 1 ? 1.0 : vert.weights[k];
            const CVector& r = rest[vert.bones[k]];
            const CVector& o = vert.offsets[k];
            p[0] += w * (r.x + o.x);
            p[1] += w * (r.y + o.y);
            p[2] += w * (r.z + o.z);
        }
        for (int a = 0; a < 3; ++a)
            points[static_cast<size_t>(i)][static_cast<size_t>(a)] =
                static_cast<double>(std::lrint(p[a] * 256.0));
    }
    int start = 0;
    std::vector<double> weightByPart(static_cast<size_t>(partCount) * kMaxSkeletonBones, 0.0);
    for (int p = 0; p < partCount; ++p) {
        double totals[kMaxSkeletonBones] = {};
        for (int t = start; t < start + parts[p].triCount[0]; ++t) {
            const SPackedTri& tri = triList[0][t];
            const auto& a = points[tri.index[0]];
            const auto& b = points[tri.index[1]];
            const auto& c = points[tri.index[2]];
            const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double e2[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
            const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                     e1[0] * e2[1] - e1[1] * e2[0]};
            const double area2 = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
            for (int corner = 0; corner < 3; ++corner) {
                const SVert& vert = vertexList[0][tri.index[corner]];
                for (int k = 0; k < vert.boneCount; ++k) {
                    totals[vert.bones[k]] += area2 * vert.weights[k];
                    weightByPart[static_cast<size_t>(p) * kMaxSkeletonBones + vert.bones[k]] +=
                        vert.weights[k];
                }
            }
        }
        int best = 0;
        for (int b = 1; b < kMaxSkeletonBones; ++b)
            if (totals[b] > totals[best]) best = b;
        parts[p].dominantBone = best;
        start += parts[p].triCount[0];
    }
    for (int b = 0; b < bones; ++b) {
        int best = -1;
        double bestWeight = 0.0;
        for (int p = 0; p < partCount; ++p) {
            const double w =
                weightByPart[static_cast<size_t>(p) * kMaxSkeletonBones + static_cast<size_t>(b)];
            if (w > bestWeight) {
                bestWeight = w;
                best = p;
            }
        }
        if (best < 0) {
            // No part carries the bone: the part whose corners lie nearest its rest position.
            const double at[3] = {rest[b].x * 256.0, rest[b].y * 256.0, rest[b].z * 256.0};
            double bestDistance = 0.0;
            int first = 0;
            for (int p = 0; p < partCount; ++p) {
                double sum = 0.0;
                int corners = 0;
                for (int t = first; t < first + parts[p].triCount[0]; ++t)
                    for (int corner = 0; corner < 3; ++corner) {
                        const auto& q = points[triList[0][t].index[corner]];
                        sum += (q[0] - at[0]) * (q[0] - at[0]) + (q[1] - at[1]) * (q[1] - at[1]) +
                               (q[2] - at[2]) * (q[2] - at[2]);
                        ++corners;
                    }
                first += parts[p].triCount[0];
                if (corners == 0) continue;
                const double mean = sum / corners;
                if (best < 0 || mean < bestDistance) {
                    bestDistance = mean;
                    best = p;
                }
            }
        }
        bonePart[b] = best < 0 ? 0 : best;
    }
}

CDeformableModel* loadDeformableModel(const char* fileName) {
    SDeformableModelManager& manager = gDeformableModelManager;
    for (int i = 0; i < kDeformableModelSlots; ++i)
        if (manager.models[i].name[0] && strcasecmp(manager.models[i].name, fileName) == 0) {
            manager.models[i].bindSkeleton();
            manager.inUse[i] = 1;
            return &manager.models[i];
        }
    for (int i = 0; i < kDeformableModelSlots; ++i)
        if (!manager.inUse[i]) {
            CDeformableModel& model = manager.models[i];
            model.load(fileName);
            model.bindSkeleton();
            manager.inUse[i] = 1;
            return &model;
        }
    FATAL("Can't load %s because deformable model manager is full.  (Size is %d)", fileName,
          kDeformableModelSlots);
}

void flushDeformableModels() {
    for (int i = 0; i < kDeformableModelSlots; ++i) {
        gDeformableModelManager.models[i].freeMemory();
        gDeformableModelManager.inUse[i] = 0;
    }
}

void unmarkSkeletonsAndModels() {
    for (int& mark : gSkeletonManager.inUse)
        mark = 0;
    for (int& mark : gDeformableModelManager.inUse)
        mark = 0;
}

void markDeformableModelInUse(const char* fileName) {
    for (int i = 0; i < kDeformableModelSlots; ++i) {
        CDeformableModel& model = gDeformableModelManager.models[i];
        if (!model.name[0] || strcasecmp(model.name, fileName) != 0) continue;
        gDeformableModelManager.inUse[i] = 1;
        for (int s = 0; s < kSkeletonSlots; ++s)
            if (gSkeletonManager.skeletons[s].name[0] &&
                strcasecmp(gSkeletonManager.skeletons[s].name, model.skeletonName) == 0) {
                gSkeletonManager.inUse[s] = 1;
                break;
            }
        return;
    }
}

void purgeUnusedSkeletonsAndModels() {
    for (int i = 0; i < kDeformableModelSlots; ++i)
        if (!gDeformableModelManager.inUse[i]) gDeformableModelManager.models[i].freeMemory();
    for (int i = 0; i < kSkeletonSlots; ++i)
        if (!gSkeletonManager.inUse[i]) gSkeletonManager.skeletons[i].freeMemory(1);
}
