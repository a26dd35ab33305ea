// The .cth reader, the cloth's links, attaching to a wearer, the particle step, drawing, and the list a
// character keeps its cloths in.
#include "core/model/cloth.h"

#include "core/base/fatal.h"
#include "core/math/approx.h"
#include "core/model/deformable_instance.h"
#include "core/set/set.h"
#include "engine/render/interpreter.h"
#include "engine/render/renderer.h"
#include "support/stream/stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <sanitizer/asan_interface.h>
#include <vector>

namespace {

float dot(const CVector& a, const CVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The matrix is stored row by row, so column 2 is made of elements 2, 5 and 8.
CVector column(const CMatrix& m, int c) {
    return CVector(m.m[c], m.m[3 + c], m.m[6 + c]);
}

// The skinned position of a vertex of the wearer's model under the built bone matrices.
CVector skinnedPosition(const SVert& v, const CXForm* matrices) {
    // Each influence holds the vertex as an offset in its own bone's space; the moved offsets are
    // blended by weight.
    CVector sum(0, 0, 0);
    for (int k = 0; k < v.boneCount && k < kMaxVertexInfluences; ++k)
        sum += transformPoint(v.offsets[k], matrices[v.bones[k]]) * v.weights[k];
    return sum;
}

// The vertex of the LOD nearest to p (squared distance; the earlier one on a tie); -1 for none.
int nearestSkinned(const CDeformableModel* model, int lod, const CXForm* matrices, const CVector& p) {
    // A distance that is NaN or not below 1e30 never replaces the start value, so -1 can come back
    // for a LOD that does have vertices.
    float best = 1e30f;
    int found = -1;
    for (int v = 0; v < model->vertexCount[lod]; ++v) {
        const CVector d = skinnedPosition(model->vertexList[lod][v], matrices) - p;
        const float distance = dot(d, d);
        if (distance < best) {
            best = distance;
            found = v;
        }
    }
    return found;
}

// Converts to the mesh's 1/256 units, so 1.5 becomes 384. Values too large for the integer are
// clamped rather than overflowing.
int32_t toFixed(float v) {
    return saturateToInt(std::nearbyint(static_cast<double>(v) * 256.0));
}

// The raw bytes of a value, appended to a cache key.
template <typename T>
void appendBytes(std::vector<unsigned char>& key, const T* values, size_t count) {
    // Padding bytes go into the key too. Equal values with different padding then miss the cache,
    // which costs time but does not change the result.
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    key.insert(key.end(), bytes, bytes + sizeof(T) * count);
}

// A few results of a costly pure function, each kept with a byte copy of everything the function read: a
// result is reused only for the very same input, so a changed mesh, wearer or pose is worked out again.
// Characters wearing the same coat fit it the same way each time they are set up.
template <typename Value>
class CResultCache {
  public:
    // The kept result for the key into value; false when there is none.
    bool find(const std::vector<unsigned char>& key, Value& value) {
        // The lock is held while the value is copied out, since keep may overwrite the same entry
        // from another thread.
        std::lock_guard<std::mutex> hold(lock);
        for (const SEntry& e : entries)
            if (e.key == key) {
                value = e.value;
                return true;
            }
        return false;
    }
    // Entries fill up in order and are then replaced in a ring, oldest first: the ninth result
    // takes the place of the first. The key is not looked up again here, so two threads that
    // missed together may both store it, and find returns the earlier entry.
    void keep(const std::vector<unsigned char>& key, const Value& value) {
        std::lock_guard<std::mutex> hold(lock);
        if (entries.size() < kEntries) {
            entries.push_back({key, value});
        } else {
            entries[next] = {key, value};
            next = (next + 1) % kEntries;
        }
    }

  private:
    static constexpr size_t kEntries = 8;
    struct SEntry {
        std::vector<unsigned char> key;
        Value value;
    };
    std::mutex lock;
    std::vector<SEntry> entries;
    size_t next = 0;
};

// The order particles are stepped in: the exchange sort below over the mesh's current vertices (higher y
// first; on equal y the smaller |x|). Equal vertices end in the order the exchanges leave them, which is
// not always their index order, so the result is kept rather than worked out by another sort.
void exchangeOrder(const int32_t (*vertices)[3], int count, int32_t* order) {
    for (int i = 0; i < count; ++i)
        order[i] = i;
    // Compares each pair once, which for 800 vertices is 319,600 comparisons; that is why
    // stepOrder caches the outcome. Changing the loops or the strict comparisons could change how
    // ties end up, and with that the motion of the cloth.
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j) {
            const int32_t* a = vertices[order[i]];
            const int32_t* b = vertices[order[j]];
            // Widened to 64 bits because the absolute value of the lowest 32-bit integer does not
            // fit in 32 bits.
            const int64_t ax = std::abs(static_cast<int64_t>(a[0])), bx = std::abs(static_cast<int64_t>(b[0]));
            if (b[1] > a[1] || (b[1] == a[1] && bx < ax)) std::swap(order[i], order[j]);
        }
}

// Fills order with the cached sequence for this exact set of vertices, sorting only on a miss. The
// caller's array must have room for count entries.
void stepOrder(const int32_t (*vertices)[3], int count, int32_t* order) {
    static auto& cache = *new CResultCache<std::vector<int32_t>>; // kept to the end of the process
    std::vector<unsigned char> key;
    appendBytes(key, &count, 1);
    appendBytes(key, vertices, static_cast<size_t>(count));
    std::vector<int32_t> found;
    if (!cache.find(key, found)) {
        found.resize(static_cast<size_t>(count));
        exchangeOrder(vertices, count, found.data());
        cache.keep(key, found);
    }
    std::copy(found.begin(), found.end(), order);
}

// For each fixed particle, the nearest vertex of each LOD of the wearer's model in its fitting pose
// (nearestSkinned; -1 for none). LOD 0 is always matched: the particles take their skinning from it.
struct SFixedMatch {
    int32_t nearest[kMaxClothLods][kMaxClothFixed];
};

SFixedMatch matchFixed(const CDeformableModel* model, const CXForm* matrices, const SClothVertex* particles,
                       const int32_t* fixedList, int fixedCount) {
    static auto& cache = *new CResultCache<SFixedMatch>; // kept to the end of the process
    // At least one LOD is matched even if the model reports none, and no more than the match table
    // has rows for.
    const int lods = std::max(1, std::min<int>(model->lodCount, kMaxClothLods));
    // The key must cover everything nearestSkinned reads: the vertices of the matched LODs, the
    // bone matrices and the places of the fixed particles. If the search is ever given another
    // input, add it here too, or an old match will be returned for a changed case.
    std::vector<unsigned char> key;
    appendBytes(key, &lods, 1);
    for (int j = 0; j < lods; ++j) {
        appendBytes(key, &model->vertexCount[j], 1);
        appendBytes(key, model->vertexList[j], static_cast<size_t>(std::max(0, model->vertexCount[j])));
    }
    appendBytes(key, matrices, kMaxSkeletonBones);
    appendBytes(key, &fixedCount, 1);
    for (int i = 0; i < fixedCount; ++i)
        appendBytes(key, &particles[fixedList[i]].position, 1);
    // Starts zeroed, so the rows of LODs that are not matched hold 0 and not -1.
    SFixedMatch match{};
    if (!cache.find(key, match)) {
        for (int j = 0; j < lods; ++j)
            for (int i = 0; i < fixedCount; ++i)
                match.nearest[j][i] = nearestSkinned(model, j, matrices, particles[fixedList[i]].position);
        cache.keep(key, match);
    }
    return match;
}

// Storage of cloths their lists let go, handed to the next list that loads one: a cloth is about 200 KB,
// and fresh storage for it costs page faults each time a character is set up. Spare storage is poisoned
// for the address sanitizer, so a pointer still held to a cloth that was let go is caught as before.
class CSpareCloths {
  public:
    // Takes spare storage under the lock but constructs the cloth outside it. Construction in
    // place gives reused storage the same starting state as new storage. Null means that memory
    // ran out, which CClothList::load makes fatal.
    CCloth* make() {
        void* storage = nullptr;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (count > 0) storage = spare[--count];
        }
        if (storage)
            ASAN_UNPOISON_MEMORY_REGION(storage, sizeof(CCloth));
        else
            storage = ::operator new(sizeof(CCloth), std::nothrow);
        return storage ? new (storage) CCloth : nullptr;
    }
    // Destroys the cloth first, so that its order list is freed, and then keeps the bare storage.
    // When the pool is full the storage goes back through operator delete, which pairs with the
    // plain operator new in make.
    void release(CCloth* cloth) {
        if (!cloth) return;
        cloth->~CCloth();
        std::lock_guard<std::mutex> hold(lock);
        if (count == kMaxCloths) {
            ::operator delete(cloth);
            return;
        }
        // Done before the pointer enters the pool and under the lock, so make cannot unpoison the
        // storage first and have it poisoned again while in use.
        ASAN_POISON_MEMORY_REGION(cloth, sizeof(CCloth));
        spare[count++] = cloth;
    }

  private:
    std::mutex lock;
    void* spare[kMaxCloths] = {};
    int count = 0;
};
// make gets storage from the plain operator new, which promises no more than this alignment.
static_assert(alignof(CCloth) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

CSpareCloths& spareCloths() {
    static auto& spares = *new CSpareCloths; // kept to the end of the process: lists may outlive statics
    return spares;
}

} // namespace

float fastSqrt(float x) {
    return approxSqrt(x);
}

float fastInvSqrt(float x) {
    return approxInvSqrt(x);
}

float fastLength(const CVector& v) {
    return fastSqrt(dot(v, v));
}

CVector fastNormalize(const CVector& v) {
    return v * fastInvSqrt(dot(v, v));
}

CCloth::~CCloth() {
    freeMemory();
}

// Needs vertexCount, so the mesh must have been read. Any earlier list is freed first, which lets
// a cloth be read again, and a count of 0 gives an empty array rather than null.
void CCloth::allocMemory() {
    freeMemory();
    orderList = new (std::nothrow) int32_t[vertexCount > 0 ? vertexCount : 0]();
    if (!orderList) FATAL("CCloth::allocMemory - Out of memory");
}

void CCloth::freeMemory() {
    delete[] orderList;
    orderList = nullptr;
}

// read reports a problem as text and leaves the choice to its caller; here a cloth that cannot be
// read ends the program.
void CCloth::load(const char* fileName) {
    CInStreamFile stream;
    if (!stream.openInDir("models", fileName)) FATAL("CCloth::load - Unable to open file %s", fileName);
    char error[300];
    if (!read(&stream, fileName, error, sizeof error)) FATAL("%s", error);
}

// Reads the sections in file order, each after one skipped heading line, and returns 1, or 0 with
// the reason in error. The mesh comes from meshStream when one is given, otherwise from the models
// directory. After a failure the cloth keeps whatever had been read up to then.
int CCloth::read(CInStream* stream, const char* fileName, char* error, int errorSize, CInStream* meshStream) {
    auto refuse = [&](const char* text) {
        std::snprintf(error, static_cast<size_t>(errorSize), "CCloth::load - %s in %s", text, fileName);
        return 0;
    };
    skipLines(stream, 1);
    if (scanStream(stream, "%d\n", &version) != 1) return refuse("no version");
    if (version > kClothVersion) {
        std::snprintf(error, static_cast<size_t>(errorSize),
                      "%s is version %d, this .EXE is old and can only handle up to version %d", fileName,
                      version, kClothVersion);
        return 0;
    }
    char mesh[256] = {};
    skipLines(stream, 1);
    if (scanStream(stream, "%255s\n", mesh) != 1) return refuse("no mesh name");
    {
        CInStreamFile meshFile;
        if (!meshStream && !meshFile.openInDir("models", mesh)) {
            std::snprintf(error, static_cast<size_t>(errorSize), "Can't open keyframed model %s", mesh);
            return 0;
        }
        std::snprintf(name, sizeof name, "%s", mesh);
        // The base class fills the vertex and face lists. The checks and the linking below depend
        // on them, so the mesh has to be read before the rest of the file.
        if (!CKeyFramedModel::read(meshStream ? meshStream : &meshFile, error, errorSize)) return 0;
    }
    if (vertexCount > kMaxClothVertices) return refuse("more than 800 vertices");
    if (frameCount < 1) return refuse("a mesh without a frame");
    preloadTextures();
    skipLines(stream, 1);
    // Files from version 3 on carry eight constants. Older ones have six, which are read to get
    // past them and then replaced by fixed values.
    if (version >= 3) {
        if (scanStream(stream, "%f,%f,%f,%f,%f,%f,%f,%f\n", &weight, &gravity, &damping,
                       &compressionStiffness, &boneDamping, &floorDamping, &dragFactor, &turnFactor) != 8)
            return refuse("bad constants");
    } else {
        float unused[6];
        if (scanStream(stream, "%f,%f,%f,%f,%f,%f\n", &unused[0], &unused[1], &unused[2], &unused[3],
                       &unused[4], &unused[5]) != 6)
            return refuse("bad constants");
        // With these values a particle's mass in update is 0.125 / 32 = 0.00390625.
        weight = 0.125f, gravity = 32.0f, damping = 0.9f, compressionStiffness = 0.005f;
        boneDamping = 0.5f, floorDamping = 0.5f, dragFactor = 0.05f, turnFactor = 0.15f;
    }
    skipLines(stream, 1);
    if (scanStream(stream, "%f\n", &opacity) != 1) return refuse("no opacity");
    // Version 1 files have no such flag, so it must be cleared here and not left from an earlier
    // read.
    generateBackFaces = 0;
    if (version >= 2) {
        skipLines(stream, 1);
        if (scanStream(stream, "%d\n", &generateBackFaces) != 1) return refuse("no back-face flag");
    }
    skipLines(stream, 1);
    if (scanStream(stream, "%d\n", &fixedCount) != 1 || fixedCount < 0 || fixedCount > kMaxClothFixed)
        return refuse("bad fixed vertex count");
    allocMemory();
    skipLines(stream, 1);
    for (int i = 0; i < fixedCount; ++i)
        if (scanStream(stream, "%d\n", &fixedList[i]) != 1 || fixedList[i] < 0 || fixedList[i] >= vertexCount)
            return refuse("bad fixed vertex");
    // Turns the mesh's 1/256 units back into floats, 384 becoming 1.5. linkParticles compares
    // these heights and measures these lengths, so it has to come after.
    for (int i = 0; i < vertexCount; ++i) {
        const int32_t* v = vertexList[i];
        clothVertices[i].restPosition = CVector(v[0] / 256.0f, v[1] / 256.0f, v[2] / 256.0f);
    }
    if (!linkParticles()) {
        std::snprintf(error, static_cast<size_t>(errorSize), "Too many connecting verticies");
        return 0;
    }
    skipLines(stream, 1);
    if (scanStream(stream, "%d\n", &boneCount) != 1 || boneCount < 0 || boneCount > kMaxClothBones)
        return refuse("bad bone count");
    for (int i = 0; i < boneCount; ++i) {
        SClothBone& bone = clothBones[i];
        // The scan takes at most 20 characters between the quotes, which fills this buffer with
        // its terminator. The length is then checked against the bone's own field before the copy.
        char boneName[21] = {};
        if (scanStream(stream, "\"%20[^\"]\",%f,%f, %f,%f,%f, %f,%f,%f, %f\n", boneName, &bone.radiusX,
                       &bone.radiusY, &bone.offset.x, &bone.offset.y, &bone.offset.z, &bone.angles.x,
                       &bone.angles.z, &bone.angles.y, &bone.lengthOverride) != 10 ||
            std::strlen(boneName) >= sizeof bone.name)
            return refuse("bad collision bone");
        // setupBone divides by both radii. The negated test refuses NaN as well as 0 and negative
        // values.
        if (!(bone.radiusX > 0) || !(bone.radiusY > 0)) return refuse("collision bone radius not above 0");
        std::memcpy(bone.name, boneName, sizeof bone.name);
    }
    return 1;
}

// The links of every particle; false when one would get a 16th. A particle links to the other end of each
// face edge it shares with a particle no lower than it, once, in the order the faces and their edges come:
// one pass over the faces gives every particle its links in that order.
bool CCloth::linkParticles() {
    // Clears the fixed flags along with the links, so a caller has to mark its fixed particles
    // afterwards, as attach does.
    for (int p = 0; p < vertexCount; ++p) {
        clothVertices[p].linkCount = 0;
        clothVertices[p].isFixed = 0;
    }
    // Gives p a link to q unless p is the higher one. For p at height 1 and q at 2, link(p, q)
    // records q while link(q, p) records nothing; at equal heights both are recorded. An edge
    // shared by two faces comes up twice and is dropped the second time. False is returned only
    // when the table is full.
    auto link = [&](int p, int q) {
        SClothVertex& P = clothVertices[p];
        if (P.restPosition.y > clothVertices[q].restPosition.y) return true;
        if (std::find(P.links, P.links + P.linkCount, q) != P.links + P.linkCount) return true;
        if (P.linkCount >= kMaxClothLinks) return false;
        P.restLength[P.linkCount] = (P.restPosition - clothVertices[q].restPosition).length();
        P.links[P.linkCount++] = q;
        return true;
    };
    for (int f = 0; f < polyCount; ++f) {
        const SModelFace& face = faceList[f];
        // The last corner pairs with the first, closing the outline. Edges with equal ends or an
        // index outside the mesh are passed over.
        for (int k = 0; k < face.count; ++k) {
            const int a = face.entries[k].index, b = face.entries[(k + 1) % face.count].index;
            if (a == b || a < 0 || b < 0 || a >= vertexCount || b >= vertexCount) continue;
            if (!link(a, b) || !link(b, a)) return false;
        }
    }
    return true;
}

void CCloth::buildLinks() {
    if (!linkParticles()) FATAL("Too many connecting verticies");
}

// Puts the cloth back in its rest shape on a wearer: order, positions, links and fixed flags
// first, then skinning and collision bones in the wearer's reset pose. Velocities, grabs and any
// waiting impulse are dropped. read must have succeeded before this.
void CCloth::attach(const CVector& position, const CVector& angles, CDeformableModelInstance* wearer) {
    // Sorts by the mesh as it stands at this moment, before the wearer's offset is added below.
    // The order then holds until the next attach.
    stepOrder(vertexList, vertexCount, orderList);
    lastPosition = position;
    lastAngles = angles;
    for (int i = 0; i < vertexCount; ++i) {
        SClothVertex& v = clothVertices[i];
        v.position = v.restPosition;
        v.force = v.acceleration = v.velocity = CVector(0, 0, 0);
    }
    // Linking clears isFixed, so the fixed particles can be marked only after it.
    buildLinks();
    for (int i = 0; i < fixedCount; ++i)
        clothVertices[fixedList[i]].isFixed = 1;
    if (wearer) {
        const CDeformableModel* model = wearer->getModelPtr();
        for (int i = 0; i < vertexCount; ++i) {
            // Moves the particles into the wearer's model space and writes the same places to the
            // mesh, so that both agree before the first update.
            clothVertices[i].position += model->clothOffset;
            for (int a = 0; a < 3; ++a)
                vertexList[i][a] = toFixed((&clothVertices[i].position.x)[a]);
        }
        // The match compares the particles with the skinned vertices, so the bone matrices must be
        // those of the reset pose. updatePose comes after the matching for the same reason.
        wearer->resetPose();
        wearer->buildBoneMatrices();
        const SFixedMatch match = matchFixed(model, wearer->boneMatrices, clothVertices, fixedList, fixedCount);
        for (int i = 0; i < fixedCount; ++i) {
            SClothVertex& v = clothVertices[fixedList[i]];
            const int found = match.nearest[0][i];
            v.skinCount = 0;
            if (found < 0) continue;
            const SVert& s = model->vertexList[0][found];
            // Copies at most three influences from the nearest LOD 0 vertex. From then on update
            // moves the particle by these bones without looking at the model's vertices.
            v.skinCount = std::min<int>(s.boneCount, 3);
            for (int k = 0; k < v.skinCount; ++k) {
                v.skinBone[k] = s.bones[k];
                v.skinOffset[k] = s.offsets[k];
                v.skinWeight[k] = s.weights[k];
            }
        }
        for (int b = 0; b < boneCount; ++b)
            setupBone(clothBones[b], wearer);
        // Here -1 becomes 0, because saveJoinedLight uses these numbers as indices.
        for (int j = 0; j < model->lodCount && j < kMaxClothLods; ++j)
            for (int i = 0; i < fixedCount; ++i)
                nearestSkinVertex[j][i] = std::max(0, match.nearest[j][i]);
        wearer->updatePose();
    }
    for (int i = 0; i < vertexCount; ++i)
        clothVertices[i].grabBone = -1;
    impulse = CVector(0, 0, 0);
}

// Lines the collision shape up with the skeleton bone. Its axis points at the child with the
// longest offset: of children at distances 2 and 5, the second gives the direction and a length of
// 5. The file's own offset and angles are then applied on top.
void CCloth::setupBone(SClothBone& bone, CDeformableModelInstance* wearer) {
    const CSkeleton* skeleton = wearer->getSkeleton();
    bone.skeletonBone = skeleton->findBone(bone.name, 1);
    int child = -1;
    float longest = -1;
    for (int b = 0; b < skeleton->boneCount; ++b)
        if (skeleton->bones[b].parent == bone.skeletonBone) {
            const float l = wearer->boneOffsets[b].length();
            if (l > longest) {
                longest = l;
                child = b;
            }
        }
    // Fatal even when the file gives a length, as the direction still has to come from a child.
    if (child < 0) FATAL("Can't orient bone with no children!");
    bone.length = longest;
    CXForm toBone, toShape;
    viewXFormFromAngles(toBone, CVector(0, 0, 0), directionToAngles(wearer->boneOffsets[child]));
    viewXFormFromAngles(toShape, bone.offset, bone.angles);
    bone.shapeXForm = multiplyXForm(toBone, toShape);
    bone.invRadiusX = 1.0f / bone.radiusX;
    bone.invRadiusY = 1.0f / bone.radiusY;
    if (bone.lengthOverride > 0) bone.length = bone.lengthOverride;
}

// Places the shape for the current pose. The rotation is stored transposed, so the columns of
// worldAxes are the shape's axes: 0 and 1 across it, 2 along it. satisfyConstraints relies on that
// layout.
void CCloth::updateBoneFrame(SClothBone& bone, CDeformableModelInstance* wearer) {
    const CXForm w = multiplyXForm(inverse(wearer->boneMatrices[bone.skeletonBone]), bone.shapeXForm);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            bone.worldAxes.m[c * 3 + r] = w.r(r, c);
    bone.worldOrigin = xformInverseTranslation(w);
}

// Corrects one particle against the floor, its links and the collision bones, in that order, so
// the bones have the last word. Link and bone corrections are also added to the velocity as
// distance over time, so that the speed matches the move. The particles at the other ends of the
// links are not touched.
void CCloth::satisfyConstraints(int index) {
    SClothVertex& p = clothVertices[index];
    if (p.position.y < floorHeight) {
        p.velocity.y = 0;
        p.position.y = floorHeight;
        p.onFloor = 1;
    }
    for (int k = 0; k < p.linkCount; ++k) {
        const CVector d = p.position - clothVertices[p.links[k]].position;
        const float length = fastSqrt(dot(d, d));
        const float rest = p.restLength[k];
        // A stretched link is pulled back in full: at rest length 2 and length 3 the particle
        // moves by 1. A compressed one gives way slowly: at length 1 and stiffness 0.005 it moves
        // by 0.005, which lets the cloth fold.
        if (length > rest) {
            const CVector c = d * ((length - rest) / length);
            p.position -= c;
            p.velocity -= c * invTimeStep;
        } else if (length < rest && length > 0) {
            // A link of no length has no direction to push along: left as it is.
            const CVector c = d * ((rest - length) / length * compressionStiffness);
            p.position += c;
            p.velocity += c * invTimeStep;
        }
    }
    for (int b = 0; b < boneCount; ++b) {
        const SClothBone& bone = clothBones[b];
        const CVector rel = p.position - bone.worldOrigin;
        // Splits the place into a part along the bone and two across it. Beyond either end of the
        // bone there is no collision.
        const float along = dot(rel, column(bone.worldAxes, 2));
        if (along < 0 || along > bone.length) continue;
        const float a = dot(rel, column(bone.worldAxes, 0)), c = dot(rel, column(bone.worldAxes, 1));
        const float ax = a * bone.invRadiusX, cy = c * bone.invRadiusY;
        // Dividing by the radii turns the ellipse into a unit circle. With radii 2 and 1, a point
        // at 1 and 0.5 becomes 0.5 and 0.5, about 0.71 from the axis, and so lies inside.
        if (fastSqrt(ax * ax + cy * cy) >= 1) continue;
        const float n = fastInvSqrt(a * a + c * c);
        // The unit direction times the radii lands on the ellipse, 5 percent further out so that
        // the particle clears the surface. The point at 1 and 0.5 goes to about 1.88 and 0.47,
        // keeping its place along the bone.
        const CVector target =
            bone.worldOrigin + bone.worldAxes.transform(CVector(1.05f * bone.radiusX * a * n,
                                                                1.05f * bone.radiusY * c * n, along));
        p.velocity += (target - p.position) * invTimeStep;
        p.position = target;
        p.touchedBone = 1;
    }
}

// Advances the cloth by one step in the character's own space. It places what the wearer controls,
// turns wind, impulse and the character's motion into forces, integrates the free particles,
// repeats the constraints and writes the mesh. The wearer's bone matrices must be built for the
// current pose beforehand.
void CCloth::update(const CVector& position, const CVector& angles, float timeStep, float floor,
                    CDeformableModelInstance* wearer) {
    // A floor of 9999 or more is swapped for one far below, or the particles would all be lifted
    // up to it.
    if (floor >= 9999) floor = -9999;
    // The step is divided by more than once, so a very short one would give huge forces; with this
    // limit invTimeStep is at most 100.
    if (timeStep < 0.01f) timeStep = 0.01f;
    invTimeStep = 1.0f / timeStep;
    // Particle positions are relative to the character, so the floor has to be as well.
    floorHeight = floor - position.y;
    bool calm = false;
    if (wearer) {
        for (int i = 0; i < fixedCount; ++i) {
            SClothVertex& v = clothVertices[fixedList[i]];
            CVector sum(0, 0, 0);
            for (int k = 0; k < v.skinCount; ++k)
                sum += transformPoint(v.skinOffset[k], wearer->boneMatrices[v.skinBone[k]]) * v.skinWeight[k];
            v.position = sum;
        }
        for (int b = 0; b < boneCount; ++b)
            updateBoneFrame(clothBones[b], wearer);
        calm = wearer->getMotionList() && wearer->getCurrentMotion()->state == 0;
    }
    // A grabbed particle is held at the far end of its bone. This needs the bone frames worked out
    // just above.
    for (int i = 0; i < vertexCount; ++i) {
        SClothVertex& v = clothVertices[i];
        if (v.grabBone >= 0 && v.grabBone < boneCount) {
            const SClothBone& bone = clothBones[v.grabBone];
            v.position = bone.worldOrigin + bone.worldAxes.transform(CVector(0, 0, bone.length));
        }
    }
    CMatrix m;
    m.fromEulerAngles(angles);
    CVector windForce(0, 0, 0);
    const float windLength = gSet->wind.length();
    if (windLength > 0) {
        // The wind counts by how squarely it blows against the character's axis 2: 1 when directly
        // opposed, 0 from the side. Wind along the axis would give a negative value and is cut to
        // 0.
        const float s = std::max(0.0f, -dot(gSet->wind * (1.0f / windLength), column(m, 2)));
        windForce = m.transformTransposed(gSet->wind * s);
    }
    const CVector push = windForce + impulse;
    // An impulse acts for one update only.
    impulse = CVector(0, 0, 0);
    // Moving the character drags the cloth the other way. A move of 0.1 in 0.05 s gives a travel
    // of 2 and, with no push, an accel of 40, which is subtracted from the force below. Wind and
    // impulse enter with the opposite sign, so they push the cloth along.
    const CVector travel = m.transformTransposed(position - lastPosition) * invTimeStep;
    lastPosition = position;
    const CVector accel = (travel - push) * invTimeStep;
    const float yawAccel = wrapAngle(angles.y - lastAngles.y) * invTimeStep * invTimeStep;
    lastAngles = angles;
    for (int i = 0; i < vertexCount; ++i) {
        SClothVertex& v = clothVertices[i];
        v.force = CVector(0, 0, 0);
        v.touchedBone = v.onFloor = 0;
        v.prevPosition = v.position;
    }
    const float mass = weight / gravity;
    const CVector g = m.transformTransposed(CVector(0, -weight, 0));
    // Goes from the top of the cloth down. Links lead to particles at the same height or higher in
    // the rest shape, so a correction mostly follows neighbours that have already moved.
    for (int n = 0; n < vertexCount; ++n) {
        const int i = orderList[n];
        SClothVertex& v = clothVertices[i];
        if (v.isFixed) continue;
        v.velocity = v.velocity * damping;
        // Three parts: weight, drag from the character's motion, and a sideways push from turning.
        // The last runs around the vertical axis and grows with distance from it, so the hem
        // swings more than cloth close to the body.
        v.force += g - accel * (mass * dragFactor) +
                   CVector(-v.position.z, 0, v.position.x) * (mass * turnFactor * yawAccel);
        // While the wearer is calm, a particle slower than 0.1 is not moved by forces, which stops
        // a hanging cloth from trembling. It still gets the constraint pass below.
        if (!(calm && v.velocity.length() < 0.1f)) {
            v.acceleration = v.force * (1.0f / mass);
            v.velocity += v.acceleration * timeStep;
            v.position += v.velocity * timeStep;
        }
        satisfyConstraints(i);
    }
    // Correcting one particle disturbs the links of those that hang on it, so the constraints are
    // repeated to spread the corrections through the cloth.
    for (int pass = 0; pass < 5; ++pass)
        for (int n = 0; n < vertexCount; ++n) {
            const int i = orderList[n];
            SClothVertex& v = clothVertices[i];
            if (v.isFixed || (calm && v.velocity.length() < 0.1f)) continue;
            satisfyConstraints(i);
        }
    // The touch flags gather over the passes and the damping is applied once at the end; otherwise
    // a particle touching in several passes would be slowed several times. One that touched both a
    // bone and the floor is slowed by both factors.
    for (int i = 0; i < vertexCount; ++i) {
        SClothVertex& v = clothVertices[i];
        if (v.touchedBone) v.velocity = v.velocity * boneDamping;
        if (v.onFloor) v.velocity = v.velocity * floorDamping;
    }
    writeMesh();
}

// Lighting and drawing read the integer mesh and not the particles. The indexing relies on x, y
// and z lying one after another in the vector.
void CCloth::writeMesh() {
    for (int i = 0; i < vertexCount; ++i)
        for (int a = 0; a < 3; ++a)
            vertexList[i][a] = toFixed((&clothVertices[i].position.x)[a]);
}

// Copies the light of the wearer's vertices nearest to the fixed particles. It reads
// gRenderVertices, so it must run after the wearer is drawn and before anything else fills that
// array.
void CCloth::saveJoinedLight(CDeformableModelInstance* wearer) {
    if (!wearer) FATAL("CCloth::saveJoinedLight - Can't save light with no model!");
    const int lod = wearer->pointsLOD;
    if (lod < 0) FATAL("CCloth::saveJoinedLight - Model wasn't drawn");
    for (int i = 0; i < fixedCount; ++i) {
        // A LOD beyond the match table falls back to vertex 0.
        const int v = lod < kMaxClothLods ? nearestSkinVertex[lod][i] : 0;
        const SRenderVertex& r = gRenderVertices[v >= 0 && v < GLOBAL_VERTEX_COUNT ? v : 0];
        seamLight[0][i] = r.shade;
        seamLight[1][i] = r.green;
        seamLight[2][i] = r.blue;
    }
}

void CCloth::render(CDeformableModelInstance* wearer) {
    gSet->rotateVerticies(vertexCount, vertexList);
    gRenderer->setScreenSpaceCulling(1);
    gRenderer->setShade(0xFFFF);
    // Opacity 1 becomes 65535. Below 1000, about 0.015, nothing is drawn; from 63000, about 0.96,
    // the cloth is drawn without the see-through mode.
    const int32_t shade = saturateToInt(static_cast<double>(opacity) * 65535.0);
    if (shade >= 1000 && polyCount > 0) {
        int32_t mode = -1;
        if (shade < 63000) {
            gRenderer->setShade(shade);
            mode = 0x267;
        }
        CVR::texture(&materialList[0]);
        // Gives the fixed particles the wearer's saved light, so that no edge shows where cloth
        // and body meet. It has to run between lighting, which would overwrite it, and drawing.
        auto seam = [&] {
            if (!wearer) return;
            for (int i = 0; i < fixedCount; ++i) {
                SRenderVertex& r = gRenderVertices[fixedList[i]];
                r.shade = seamLight[0][i];
                r.green = seamLight[1][i];
                r.blue = seamLight[2][i];
            }
        };
        if (generateBackFaces) {
            gSet->lightVerticies(vertexCount, polyCount, faceList, vertexList, 4, nullptr);
            seam();
            gSet->drawFaceList(faceList, polyCount, mode);
            // One buffer shared by every cloth, so two cloths must not be rendered at the same
            // time. It limits how many back faces can be made.
            static SModelFace reversed[kClothBackFaces];
            const int n = std::min(polyCount, kClothBackFaces);
            for (int f = 0; f < n; ++f) {
                reversed[f] = faceList[f];
                // Reversing the corners, 0, 1, 2 to 2, 1, 0, makes the face look the other way,
                // and it is then lit for that side.
                for (int k = 0; k < faceList[f].count; ++k)
                    reversed[f].entries[k] = faceList[f].entries[faceList[f].count - 1 - k];
            }
            gSet->lightVerticies(vertexCount, n, reversed, vertexList, 4, nullptr);
            gSet->drawFaceList(reversed, n, mode);
        } else {
            // Without generated back faces the list is handled as two halves. The first is drawn
            // before the second is lit, because both use the same vertices and the second lighting
            // replaces the first.
            const int half = polyCount / 2;
            gSet->lightVerticies(vertexCount, half, faceList, vertexList, 4, nullptr);
            seam();
            gSet->drawFaceList(faceList, half, mode);
            gSet->lightVerticies(vertexCount, half, faceList + half, vertexList, 4, nullptr);
            gSet->drawFaceList(faceList + half, half, mode);
        }
    }
    gRenderer->setScreenSpaceCulling(0);
    gRenderer->setClipping(1);
}

// Ties a particle to a collision bone. Marking it fixed takes it out of the stepping, and grabBone
// lets update place it. An unknown bone is fatal, while a vertex outside the mesh is ignored.
void CCloth::grabCloth(const char* boneName, int vertex) {
    for (int b = 0; b < boneCount; ++b)
        if (std::strcmp(clothBones[b].name, boneName) == 0) {
            if (vertex < 0 || vertex >= vertexCount) return;
            clothVertices[vertex].isFixed = 1;
            clothVertices[vertex].grabBone = b;
            return;
        }
    FATAL("CCloth::grabCloth - Can't find bone %s", boneName);
}

// The particle stays where the bone last held it and moves on from there in the next update.
void CCloth::releaseCloth(int vertex) {
    if (vertex < 0 || vertex >= vertexCount) return;
    clothVertices[vertex].grabBone = -1;
    clothVertices[vertex].isFixed = 0;
}

void CCloth::drawBones() {
    gRenderer->setLineColor(255);
    for (int b = 0; b < boneCount; ++b) {
        const SClothBone& bone = clothBones[b];
        CXForm axes{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                axes.r(r, c) = bone.worldAxes.m[r * 3 + c];
        const CVector turn = xformToAngles(axes);
        const float origin[3] = {bone.worldOrigin.x, bone.worldOrigin.y, bone.worldOrigin.z};
        gRenderer->pushTransform(turn.x, turn.y, turn.z, origin);
        int32_t points[26][3];
        // Thirteen points at 30 degree steps run from 0 to 360, so the last meets the first and
        // closes the ring. Points 0 to 12 form the ring at the bone's start and 13 to 25 the one
        // at its far end.
        for (int i = 0; i < 13; ++i) {
            const float t = static_cast<float>(i) * 30.0f * 3.14159265f / 180.0f;
            const CVector ring(bone.radiusX * std::sin(t), bone.radiusY * std::cos(t), 0);
            for (int end = 0; end < 2; ++end) {
                points[end * 13 + i][0] = toFixed(ring.x);
                points[end * 13 + i][1] = toFixed(ring.y);
                points[end * 13 + i][2] = toFixed(end ? bone.length : 0.0f);
            }
        }
        gSet->rotateVerticies(26, points);
        for (int i = 0; i < 12; ++i) {
            drawLine3DIndexed(i, i + 1);
            drawLine3DIndexed(13 + i, 14 + i);
        }
        for (int i = 0; i < 13; ++i)
            drawLine3DIndexed(i, 13 + i);
        gRenderer->popTransform();
    }
}

// Turns the particles back by the change in the character's angles, so that in the world the cloth
// stays where it was. Storing the angles here keeps the next update from treating the same turn as
// a swing.
void CCloth::rotate(const CVector& angles) {
    const CVector d = angles - lastAngles;
    lastAngles = angles;
    CMatrix r;
    r.fromEulerAngles(d);
    for (int i = 0; i < vertexCount; ++i) {
        clothVertices[i].position = r.transformTransposed(clothVertices[i].position);
        clothVertices[i].velocity = r.transformTransposed(clothVertices[i].velocity);
    }
}

CClothList::~CClothList() {
    clear();
}

// Goes over every slot, not just those in use; release accepts the null ones.
void CClothList::clear() {
    for (int i = 0; i < kMaxCloths; ++i) {
        spareCloths().release(cloths[i]);
        cloths[i] = nullptr;
        names[i][0] = '\0';
    }
    count = 0;
}

// Records the name alone. The slot stays null, and is skipped by the calls on the whole list,
// until load makes the cloth.
void CClothList::add(const char* name) {
    if (count >= kMaxCloths) FATAL("CClothList::add - list is full");
    std::snprintf(names[count], sizeof names[count], "%s", name);
    cloths[count++] = nullptr;
}

void CClothList::remove(int index) {
    if (index < 0 || index >= count) FATAL("CClothList::remove - invalid index");
    spareCloths().release(cloths[index]);
    for (int i = index; i + 1 < count; ++i) {
        std::memcpy(names[i], names[i + 1], sizeof names[i]);
        cloths[i] = cloths[i + 1];
    }
    // The last slot must be emptied after the shift: its pointer now also stands one place lower,
    // and the cloth would otherwise be released twice.
    --count;
    names[count][0] = '\0';
    cloths[count] = nullptr;
}

// Calling this again reloads the cloths by name. The old one is released first, so its storage can
// serve for the new one. attachAll has to follow before the cloths are updated.
void CClothList::load() {
    for (int i = 0; i < count; ++i) {
        spareCloths().release(cloths[i]);
        cloths[i] = spareCloths().make();
        if (!cloths[i]) FATAL("CClothList::load - out of memory for CCloth object.");
        cloths[i]->load(names[i]);
    }
}

void CClothList::attachAll(const CVector& position, const CVector& angles, CDeformableModelInstance* wearer) {
    for (int i = 0; i < count; ++i)
        if (cloths[i]) cloths[i]->attach(position, angles, wearer);
}

void CClothList::updateAll(const CVector& position, const CVector& angles, float timeStep, float floorHeight,
                           CDeformableModelInstance* wearer) {
    for (int i = 0; i < count; ++i)
        if (cloths[i]) cloths[i]->update(position, angles, timeStep, floorHeight, wearer);
}

// The light of all cloths is saved before the first one is drawn, because drawing a cloth writes
// into the same gRenderVertices that hold the wearer's light.
void CClothList::renderAll(CDeformableModelInstance* wearer) {
    if (wearer)
        for (int i = 0; i < count; ++i)
            if (cloths[i]) cloths[i]->saveJoinedLight(wearer);
    for (int i = 0; i < count; ++i)
        if (cloths[i]) cloths[i]->render(wearer);
}

// Replaces a waiting impulse rather than adding to it; the next update uses it up.
void CClothList::setImpulse(const CVector& push) {
    for (int i = 0; i < count; ++i)
        if (cloths[i]) cloths[i]->impulse = push;
}

void CClothList::rotateAll(const CVector& angles) {
    for (int i = 0; i < count; ++i)
        if (cloths[i]) cloths[i]->rotate(angles);
}
