// Posing deformable model instances: motions into bone rotations, layers, bone matrices, skinning,
// root motion and the best matching frame between motions.
#include "core/model/deformable_instance.h"

#include "core/base/fatal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

CVector translation(const CXForm& xf) {
    return {xf.t(0), xf.t(1), xf.t(2)};
}

void setTranslation(CXForm& xf, const CVector& p) {
    xf.t(0) = p.x;
    xf.t(1) = p.y;
    xf.t(2) = p.z;
}

// The nearest integer (ties to even, as lrint), saturated to +-2e9; a NaN gives 0.
inline int32_t roundToFixed(float x) {
    // A NaN fails both comparisons and passes through unchanged, so the self-comparison in the
    // return is what turns it into 0. The limit of 2e9 lies inside the int32_t range, so the
    // conversion cannot overflow.
    const float clamped = x > 2.0e9f ? 2.0e9f : (x < -2.0e9f ? -2.0e9f : x);
#if defined(__SSE2__)
    return clamped == clamped ? _mm_cvtss_si32(_mm_set_ss(clamped)) : 0;
#else
    return clamped == clamped ? static_cast<int32_t>(std::lrint(clamped)) : 0;
#endif
}

CQuaternion identityQuat() {
    return {1, 0, 0, 0};
}

} // namespace

// The plain weight function: every bone of a layer gets the full layer weight, however far it is
// from the root bone.
float constantBoneWeight(int, int, float weight, int, const CDeformableModelInstance*) {
    return weight;
}

// Leaves the instance unbound with no point buffer. A name and preCache, or a direct setup, must
// come before anything that needs the model.
CDeformableModelInstance::CDeformableModelInstance() {
    resetPartStatus();
    resetPartTextures();
    restBox.setEmpty();
}

// Only the point buffer belongs to the instance. The model is shared, so it is left alone here.
CDeformableModelInstance::~CDeformableModelInstance() {
    delete[] points;
}

// Drops the binding at once, so getModelPtr is fatal until preCache or setup binds again. A name
// too long for modelName is cut short. The old point buffer stays allocated until allocPointList
// replaces it.
void CDeformableModelInstance::setModelName(const char* name) {
    std::snprintf(modelName, sizeof modelName, "%s", name);
    modelPtr = nullptr;
    resetPartStatus();
    resetPartTextures();
    pointsLOD = -1;
}

void CDeformableModelInstance::preCache() {
    setup(loadDeformableModel(modelName));
}

// A model freed or reloaded since binding counts as unbound: its data may now be another model's.
bool CDeformableModelInstance::isBound() const {
    // The skeleton has its own generation, so a change to it unbinds the instance even when the
    // model's generation still matches. The generations are read through the stored pointers, so
    // those objects must stay readable after a flush.
    return modelPtr && modelPtr->generation == modelGeneration && modelPtr->skeleton &&
           modelPtr->skeleton->generation == skeletonGeneration;
}

// The checked way to the model: callers use the result without testing it for null. The private
// helpers read modelPtr directly and count on their caller having come through here first.
CDeformableModel* CDeformableModelInstance::getModelPtr() const {
    if (!isBound()) {
        if (!modelName[0])
            FATAL("CDeformableModelInstance::getModelPtr - modelPtr=NULL, and no name specified.");
        FATAL("Tried to do something with model %s, but modelPtr not set.  "
              "(CDeformableModelInstance::preCache not "
              "called.",
              modelName);
    }
    return modelPtr;
}

// Binds the model and measures its rest box. uniformScale must be set beforehand, as it is baked
// into the root scale, the root bones' offsets and the default bone scales here. Both generations
// have to be stored before the posing calls below, because those go through getModelPtr.
void CDeformableModelInstance::setup(CDeformableModel* model) {
    modelPtr = model;
    CSkeleton* skeleton = model->getSkeleton();
    modelGeneration = model->generation;
    skeletonGeneration = skeleton->generation;
    setMotionList(skeleton);
    scale = model->scale * uniformScale;
    for (int b = 0; b < skeleton->boneCount; ++b) {
        boneOffsets[b] = model->boneOffsets[b];
        // Only bones without a parent get their offset scaled. A child's offset passes through its
        // parent's matrix, which already holds the scale: with uniformScale 2 an offset of 3 lands
        // 6 away, where scaling it here as well would make 12.
        if (skeleton->bones[b].parent < 0) boneOffsets[b] = boneOffsets[b] * uniformScale;
        defaultBoneScale[b] = uniformScale;
    }
    allocPointList();
    restBox.setEmpty();
    // Without motions there is no pose to measure, so restBox stays empty and no matrices are
    // built.
    if (skeleton->motionCount > 0) {
        setPoseToFrame(0, 0.0f);
        generatePoints(0);
        restBox.fromFixedPoints(model->vertexCount[0], points);
        // Taken before either side moves, so both grow by the same 5 percent of the size: a side
        // from 0 to 100 becomes -5 to 105.
        const CVector margin = (restBox.max - restBox.min) * 0.05f;
        restBox.min = restBox.min - margin;
        restBox.max = restBox.max + margin;
        // Replaces the pose used for measuring with the motion and frame the controller is at.
        updatePose();
    }
}

// The buffer is sized for LOD 0 and serves every LOD, so no other LOD may have more vertices. A
// model with no vertices still gets one entry, which keeps points non-null.
void CDeformableModelInstance::allocPointList() {
    delete[] points;
    points = nullptr;
    const int count = modelPtr->vertexCount[0];
    points = new (std::nothrow) int32_t[static_cast<size_t>(count > 0 ? count : 1)][3];
    if (!points) FATAL("CDeformableModelInstance::allocPointList out of memory for %d points!", count);
    pointsLOD = -1;
}

void CDeformableModelInstance::resetPartStatus() {
    for (int32_t& status : partStatus)
        status = 1;
}

void CDeformableModelInstance::resetPartTextures() {
    for (int32_t& texture : partTexture)
        texture = 0;
}

// Covers the whole arrays instead of the skeleton's bone count, so it works without a bound model.
// Only the inputs change: boneMatrices keep the old pose until buildBoneMatrices runs.
void CDeformableModelInstance::resetPose() {
    for (int b = 0; b < kMaxSkeletonBones; ++b) {
        boneRotations[b] = identityQuat();
        boneScale[b] = defaultBoneScale[b];
    }
    rootOffset = {0, 0, 0};
    pointsLOD = -1;
}

// A negative root selects the whole skeleton. Otherwise a negative step count means that the bone
// does not hang below rootBone.
bool CDeformableModelInstance::underRoot(int bone, int rootBone) const {
    return rootBone < 0 || modelPtr->skeleton->countBoneSteps(bone, rootBone) >= 0;
}

// The keys and the fraction are handed back so that callers can interpolate the root position
// between the same two keys as the rotations.
void CDeformableModelInstance::sampleMotion(int motion, float frame, CQuaternion* rotations, int* keyA,
                                            int* keyB, float* fraction) const {
    getKeyFrames(motion, frame, keyA, keyB, fraction);
    const CSkeleton* skeleton = modelPtr->skeleton;
    for (int b = 0; b < skeleton->boneCount; ++b)
        rotations[b] = skeleton->getInterpolatedRotation(b, *keyA, *keyB, *fraction);
}

// The current motion replaces the whole pose, then the tween motion is blended over it by
// tweenPosition. The order matters, because the first step overwrites every rotation.
void CDeformableModelInstance::applyMotion() {
    applyMotionFrame(curMotionNumber, curFrameNumber, -1);
    if (tweenPosition > 0.001f)
        blendMotionFrame(tweenMotionNumber, tweenFrameNumber, tweenPosition, -1, constantBoneWeight);
}

// Poses and builds in one go. To put layers on top, call applyMotion, then the layering methods,
// then buildBoneMatrices; applyMotion would wipe layers applied before it.
void CDeformableModelInstance::updatePose() {
    applyMotion();
    buildBoneMatrices();
}

void CDeformableModelInstance::setPoseToFrame(int motion, float frame) {
    applyMotionFrame(motion, frame, -1);
    buildBoneMatrices();
}

// With a negative root the motion replaces rotations, bone scales and root offset, and blendMode
// plays no part. With a root bone only the rotations of its subtree change, combined as blendMode
// says.
void CDeformableModelInstance::applyMotionFrame(int motion, float frame, int rootBone) {
    const CSkeleton* skeleton = getModelPtr()->skeleton;
    CQuaternion m[kMaxSkeletonBones];
    int keyA = 0, keyB = 0;
    float f = 0.0f;
    sampleMotion(motion, frame, m, &keyA, &keyB, &f);
    // Marks the skinned points as out of date, so that the next ensurePoints skins them again.
    // Each method that changes the pose does this.
    pointsLOD = -1;
    if (rootBone < 0) {
        for (int b = 0; b < skeleton->boneCount; ++b) {
            boneRotations[b] = m[b];
            boneScale[b] = defaultBoneScale[b];
        }
        // A linear mix of the two keys: root heights of 4 and 8 with a fraction of 0.25 give 5.
        // The result is in skeleton units until scale is applied.
        const CVector root = skeleton->rootPositions[keyA] * (1.0f - f) + skeleton->rootPositions[keyB] * f;
        rootOffset = {root.x * scale.x, root.y * scale.y, root.z * scale.z};
        return;
    }
    const int start = motionList->motions[motion].frameStart;
    for (int b = 0; b < skeleton->boneCount; ++b) {
        if (!underRoot(b, rootBone)) continue;
        const int p = skeleton->bones[b].parent;
        if (blendMode == 1) {
            // Mode 1 keeps the motion's angle at the joint but hangs it on the parent's current
            // rotation. About one shared axis, a bone at 50 degrees with its parent at 20 bends by
            // 30, so on a parent now at 90 it ends at 120. The parent must have been handled
            // earlier in the loop.
            boneRotations[b] =
                p < 0 ? m[b] : quatMultiply(quatMultiply(m[b], quatInverse(m[p])), boneRotations[p]);
        } else if (blendMode == 2) {
            // Mode 2 adds the motion's change since its first frame to the rotation the bone
            // already has. Here a is the rotation at the first frame and bq the one now, both
            // relative to the parent if there is one. For a root bone turning about one axis, 10
            // degrees at the start, 25 now and 40 in the pose give 55.
            CQuaternion a = skeleton->getRotation(b, start);
            CQuaternion bq = m[b];
            CQuaternion c = boneRotations[b];
            if (p >= 0) {
                a = quatMultiply(a, quatInverse(skeleton->getRotation(p, start)));
                bq = quatMultiply(bq, quatInverse(m[p]));
                c = quatMultiply(c, quatInverse(boneRotations[p]));
            }
            CQuaternion result = quatMultiply(c, quatMultiply(bq, quatInverse(a)));
            if (p >= 0) result = quatMultiply(result, boneRotations[p]);
            boneRotations[b] = result;
        } else {
            // Rotations are held in model space, not relative to the parent, so a plain copy gives
            // the subtree the motion's own facing whatever the rest of the body does.
            boneRotations[b] = m[b];
        }
    }
}

// Moves the pose towards a motion's frame. Only mode 0 asks weightOf for a weight per bone; mode 1
// and the root offset use the plain weight. Bone scales are left as they are.
void CDeformableModelInstance::blendMotionFrame(int motion, float frame, float weight, int rootBone,
                                                BoneWeightFunction weightOf) {
    // Written as a negated test so that a NaN weight returns too. This comes before the model is
    // looked up, so a layer without weight needs no bound model.
    if (!(weight > 0.001f)) return;
    const CSkeleton* skeleton = getModelPtr()->skeleton;
    if (blendMode != 0 && blendMode != 1) FATAL("Write me!");
    CQuaternion m[kMaxSkeletonBones];
    int keyA = 0, keyB = 0;
    float f = 0.0f;
    sampleMotion(motion, frame, m, &keyA, &keyB, &f);
    pointsLOD = -1;
    for (int b = 0; b < skeleton->boneCount; ++b) {
        if (!underRoot(b, rootBone)) continue;
        if (blendMode == 0) {
            const int steps =
                rootBone < 0 ? skeleton->countBoneSteps(b, -1) : skeleton->countBoneSteps(b, rootBone);
            boneRotations[b] = quatSlerp(boneRotations[b], m[b], weightOf(b, rootBone, weight, steps, this));
        } else {
            // The target is built on the parent's rotation after blending, so parents must come
            // before their children in the bone order.
            const int p = skeleton->bones[b].parent;
            const CQuaternion target =
                p < 0 ? m[b] : quatMultiply(quatMultiply(m[b], quatInverse(m[p])), boneRotations[p]);
            boneRotations[b] = quatSlerp(boneRotations[b], target, weight);
        }
    }
    if (rootBone < 0) {
        const CVector root = skeleton->rootPositions[keyA] * (1.0f - f) + skeleton->rootPositions[keyB] * f;
        // The motion's root is scaled first, since rootOffset is already in scaled units. With a
        // weight of 0.25, an offset of 8 and a motion root of 4 give 7.
        rootOffset = rootOffset * (1.0f - weight) +
                     CVector{root.x * scale.x, root.y * scale.y, root.z * scale.z} * weight;
    }
}

// Works as blendMotionFrame does, with a stored pose as the target. The pose's bone scales and
// matrices are not used, so the matrices must be rebuilt afterwards.
void CDeformableModelInstance::blendPose(const SPose& pose, float weight, int rootBone,
                                         BoneWeightFunction weightOf) {
    if (!(weight > 0.001f)) return;
    const CSkeleton* skeleton = getModelPtr()->skeleton;
    if (blendMode != 0 && blendMode != 1) FATAL("Write me!");
    pointsLOD = -1;
    for (int b = 0; b < skeleton->boneCount; ++b) {
        if (!underRoot(b, rootBone)) continue;
        if (blendMode == 0) {
            const int steps = skeleton->countBoneSteps(b, rootBone);
            boneRotations[b] = quatSlerp(boneRotations[b], pose.boneRotations[b],
                                         weightOf(b, rootBone, weight, steps, this));
        } else {
            const int p = skeleton->bones[b].parent;
            const CQuaternion target =
                p < 0 ? pose.boneRotations[b]
                      : quatMultiply(quatMultiply(pose.boneRotations[b], quatInverse(pose.boneRotations[p])),
                                     boneRotations[p]);
            boneRotations[b] = quatSlerp(boneRotations[b], target, weight);
        }
    }
    // The pose's offset is mixed in without scale, because savePose stores it already scaled.
    if (rootBone < 0) rootOffset = rootOffset * (1.0f - weight) + pose.rootOffset * weight;
}

// Turns every bone of the subtree towards the same model-space rotation, so at full weight the
// bends between them vanish. blendMode and the root offset play no part.
void CDeformableModelInstance::blendRotation(const CQuaternion& rotation, float weight, int rootBone,
                                             BoneWeightFunction weightOf) {
    if (!(weight > 0.001f)) return;
    const CSkeleton* skeleton = getModelPtr()->skeleton;
    pointsLOD = -1;
    for (int b = 0; b < skeleton->boneCount; ++b)
        if (underRoot(b, rootBone))
            boneRotations[b] =
                quatSlerp(boneRotations[b], rotation,
                          weightOf(b, rootBone, weight, skeleton->countBoneSteps(b, rootBone), this));
}

void CDeformableModelInstance::setSubtreeRotation(const CQuaternion& rotation, int rootBone) {
    const CSkeleton* skeleton = getModelPtr()->skeleton;
    pointsLOD = -1;
    for (int b = 0; b < skeleton->boneCount; ++b)
        if (underRoot(b, rootBone)) boneRotations[b] = rotation;
}

// Adds a turn to what the bones already have, unlike blendRotation, which pulls them towards a
// fixed rotation. The weight scales the angle: a 90 degree turn at weight 0.5 adds 45. Weights are
// not limited, so one above 1 turns further than the given rotation.
void CDeformableModelInstance::rotateBones(const CQuaternion& rotation, float weight, int rootBone,
                                           BoneWeightFunction weightOf) {
    const CSkeleton* skeleton = getModelPtr()->skeleton;
    float angle = 0.0f;
    CVector axis{0, 0, 1};
    quatToAxisAngle(rotation, &angle, &axis);
    pointsLOD = -1;
    for (int b = 0; b < skeleton->boneCount; ++b) {
        if (!underRoot(b, rootBone)) continue;
        const float boneAngle =
            weightOf(b, rootBone, weight, skeleton->countBoneSteps(b, rootBone), this) * angle;
        if (std::fabs(boneAngle) > 0.00001f)
            boneRotations[b] = quatMultiply(boneRotations[b], quatFromAxisAngle(boneAngle, axis));
    }
    // For the whole body the root offset swings round the model's origin too, so the figure turns
    // as one piece. It uses the plain weight, not weightOf.
    if (rootBone < 0) {
        CXForm turn;
        quatToMatrix(turn, quatFromAxisAngle(angle * weight, axis));
        setTranslation(turn, {0, 0, 0});
        rootOffset = xformRotate(turn, rootOffset);
    }
}

// Changes the current pose only: the next whole-body applyMotionFrame restores boneScale from
// defaultBoneScale. Call it after applyMotion and before buildBoneMatrices.
void CDeformableModelInstance::scaleBones(float factor, int rootBone) {
    const CSkeleton* skeleton = getModelPtr()->skeleton;
    pointsLOD = -1;
    for (int b = 0; b < skeleton->boneCount; ++b)
        if (underRoot(b, rootBone)) boneScale[b] *= factor;
}

// Calls add up by multiplication, so a factor of 2 is undone by 0.5, but a factor of 0 cannot be
// undone this way. setup sets the lasting scales back to uniformScale.
void CDeformableModelInstance::scaleBoneTree(int rootBone, float factor) {
    const CSkeleton* skeleton = getModelPtr()->skeleton;
    pointsLOD = -1;
    for (int b = 0; b < skeleton->boneCount; ++b)
        if (underRoot(b, rootBone)) {
            defaultBoneScale[b] *= factor;
            boneScale[b] *= factor;
        }
}

// Each matrix takes its rotation and scale from the bone alone; the parent only decides where the
// bone's offset lands. Since out[p] is read while the array is being filled, a parent must have a
// lower index than its children.
void CDeformableModelInstance::buildMatrices(const CVector& root, const CQuaternion* rotations,
                                             const float* scales, CXForm* out) const {
    const CSkeleton* skeleton = modelPtr->skeleton;
    for (int b = 0; b < skeleton->boneCount; ++b) {
        CXForm& xf = out[b];
        quatToMatrix(xf, rotations[b]);
        if (scales[b] != 1.0f)
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    xf.r(row, col) *= scales[b];
        const int p = skeleton->bones[b].parent;
        // With an unrotated parent at 10 on some axis and a scale of 2, an offset of 3 along that
        // axis puts the child at 16.
        setTranslation(xf, p < 0 ? root + boneOffsets[b] : transformPoint(boneOffsets[b], out[p]));
    }
}

// Has to follow changes to rotations, scales or the root offset before anything reads
// boneMatrices, such as generatePoints, getBonePosition or getBoundingBox.
void CDeformableModelInstance::buildBoneMatrices() {
    buildMatrices(rootOffset, boneRotations, boneScale, boneMatrices);
    pointsLOD = -1;
}

// Works the matrix out from the current rotations by climbing the parents, without touching
// boneMatrices. It is therefore right in the middle of layering, at a cost that grows with the
// bone's depth. A negative bone stands for the unrotated root offset.
CXForm CDeformableModelInstance::computeBoneMatrix(int bone) const {
    CXForm xf;
    if (bone < 0) {
        quatToMatrix(xf, identityQuat());
        setTranslation(xf, rootOffset);
        return xf;
    }
    quatToMatrix(xf, boneRotations[bone]);
    if (boneScale[bone] != 1.0f)
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                xf.r(row, col) *= boneScale[bone];
    const int p = getModelPtr()->skeleton->bones[bone].parent;
    setTranslation(xf, p < 0 ? rootOffset + boneOffsets[bone]
                             : transformPoint(boneOffsets[bone], computeBoneMatrix(p)));
    return xf;
}

CVector CDeformableModelInstance::computeBonePosition(int bone) const {
    return bone < 0 ? rootOffset : translation(computeBoneMatrix(bone));
}

// Reads the built matrix, so it lags behind pose changes until buildBoneMatrices;
// computeBonePosition does not.
CVector CDeformableModelInstance::getBonePosition(int bone) const {
    return translation(boneMatrices[bone]);
}

// Shifts the built matrices only. rootOffset keeps its value, so the next buildBoneMatrices drops
// the shift.
void CDeformableModelInstance::translateBoneMatrices(const CVector& offset) {
    for (int b = 0; b < getModelPtr()->skeleton->boneCount; ++b)
        setTranslation(boneMatrices[b], translation(boneMatrices[b]) + offset);
    pointsLOD = -1;
}

// Fills only as many entries as the skeleton has bones, so a pose should go back to an instance
// with the same skeleton.
void CDeformableModelInstance::savePose(SPose& pose) const {
    pose.rootOffset = rootOffset;
    const int bones = getModelPtr()->skeleton->boneCount;
    for (int b = 0; b < bones; ++b) {
        pose.boneRotations[b] = boneRotations[b];
        pose.boneScale[b] = boneScale[b];
        pose.boneMatrices[b] = boneMatrices[b];
    }
}

// The matrices come back along with the rotations, so no rebuild is needed; only the skinned
// points have to be made again.
void CDeformableModelInstance::restorePose(const SPose& pose) {
    rootOffset = pose.rootOffset;
    const int bones = getModelPtr()->skeleton->boneCount;
    for (int b = 0; b < bones; ++b) {
        boneRotations[b] = pose.boneRotations[b];
        boneScale[b] = pose.boneScale[b];
        boneMatrices[b] = pose.boneMatrices[b];
    }
    pointsLOD = -1;
}

// Mixes two stored poses into out and leaves the instance's own pose alone. The bone scales are
// not mixed: out.boneScale is read to build the matrices, so the caller must have filled it.
void CDeformableModelInstance::blendPoses(SPose& out, const SPose& a, const SPose& b, float t) const {
    t = std::clamp(t, 0.0f, 1.0f);
    out.rootOffset = a.rootOffset * (1.0f - t) + b.rootOffset * t;
    const int bones = getModelPtr()->skeleton->boneCount;
    for (int i = 0; i < bones; ++i)
        out.boneRotations[i] = quatSlerp(a.boneRotations[i], b.boneRotations[i], t);
    buildMatrices(out.rootOffset, out.boneRotations, out.boneScale, out.boneMatrices);
}

// Works from the built matrices and the marked bones' boxes, without skinning. With no marked bone
// the box stays empty.
CBoundingBox3D CDeformableModelInstance::getBoundingBox() const {
    const CDeformableModel* model = getModelPtr();
    CBoundingBox3D box;
    box.setEmpty();
    for (int b = 0; b < model->skeleton->boneCount; ++b) {
        if (model->boneBoundsMark[b] != 2) continue;
        // A rotated box can reach furthest at any of its corners, so all eight are transformed,
        // not just the minimum and maximum.
        for (int corner = 0; corner < 8; ++corner)
            box.addPoint(transformPoint(model->boneBoxes[b].getCorner(corner), boneMatrices[b]));
    }
    return box;
}

// Sums the displacement of every frame the span touches, then takes off the parts before from and
// after to. From 2.25 to 4.5 sums frames 2, 3 and 4, then removes 0.25 of frame 2 and 0.5 of frame
// 4. Frames count along the whole skeleton, not within a motion.
CVector CDeformableModelInstance::computeRootDisplacement(float from, float to) const {
    // An empty or backward span, or a NaN, moves nothing.
    if (!(from < to)) return {0, 0, 0};
    const CSkeleton* skeleton = getModelPtr()->skeleton;
    const int g = static_cast<int>(std::floor(from));
    const int e = static_cast<int>(std::ceil(to));
    // Frames outside the skeleton play no part (a span from a state line or a clamp may reach past it).
    const int first = std::max(g, 0);
    const int last = std::min(e, skeleton->frameCount);
    if (first >= last) return {0, 0, 0};
    CVector sum{0, 0, 0};
    for (int f = first; f < last; ++f)
        sum += skeleton->rootDisplacements[f];
    // The trims apply only where the span's end was not clamped; past the skeleton's ends the edge
    // frame counts in full. Both may hit the same frame: 3.25 to 3.5 leaves 1 - 0.25 - 0.5, a
    // quarter of frame 3.
    if (g >= 0) sum = sum - skeleton->rootDisplacements[g] * (from - static_cast<float>(g));
    if (e <= skeleton->frameCount)
        sum = sum - skeleton->rootDisplacements[e - 1] * (static_cast<float>(e) - to);
    return {sum.x * scale.x, sum.y * scale.y, sum.z * scale.z};
}

// Takes frames counted from the motion's start and clamps them, so that a neighbouring motion's
// frames are not added. For a motion of 20 frames starting at 100, a span of 15 to 30 becomes 115
// to 120.
CVector CDeformableModelInstance::getMotionDisplacement(int motion, float from, float to) const {
    const SMotion& m = motionList->motions[motion];
    from = std::max(from, 0.0f);
    to = std::min(to, static_cast<float>(m.frameCount));
    return computeRootDisplacement(static_cast<float>(m.frameStart) + from,
                                   static_cast<float>(m.frameStart) + to);
}

// Adds to rootMotion without clearing it, so whoever consumes the movement must reset it. The
// frames are skeleton-wide, as computeRootDisplacement expects.
void CDeformableModelInstance::framesPlayed(float fromFrame, float toFrame, float weight) {
    rootMotion += computeRootDisplacement(fromFrame, toFrame) * weight;
}

// Needs built matrices and a buffer from allocPointList. Each influence has its own offset in its
// bone's space, so the bone matrix alone places the vertex.
void CDeformableModelInstance::generatePoints(int lod) {
    const CDeformableModel* model = getModelPtr();
    const SVert* vertices = model->vertexList[lod];
    const int count = model->vertexCount[lod];
    int32_t(*out)[3] = points;
    for (int i = 0; i < count; ++i) {
        const SVert& v = vertices[i];
        // The matrix is laid out by rows of four, with the translation at indices 3, 7 and 11.
        const float* a = boneMatrices[v.bones[0]].m;
        CVector o = v.offsets[0];
        float x = a[0] * o.x + a[1] * o.y + a[2] * o.z + a[3];
        float y = a[4] * o.x + a[5] * o.y + a[6] * o.z + a[7];
        float z = a[8] * o.x + a[9] * o.y + a[10] * o.z + a[11];
        if (v.boneCount > 1) {
            // The weighted sum of every influence; one influence ignores its weight.
            float w = v.weights[0];
            // Nothing divides by the total, so the weights must add up to 1 or the point drifts
            // towards or away from the origin. An x of 4 at weight 0.75 and 8 at 0.25 give 5.
            x *= w, y *= w, z *= w;
            for (int k = 1; k < v.boneCount; ++k) {
                a = boneMatrices[v.bones[k]].m;
                o = v.offsets[k];
                w = v.weights[k];
                x += w * (a[0] * o.x + a[1] * o.y + a[2] * o.z + a[3]);
                y += w * (a[4] * o.x + a[5] * o.y + a[6] * o.z + a[7]);
                z += w * (a[8] * o.x + a[9] * o.y + a[10] * o.z + a[11]);
            }
        }
        // Fixed point with 8 fraction bits: 1.5 is stored as 384. Coordinates saturate at about
        // 7.8 million units.
        out[i][0] = roundToFixed(x * 256.0f);
        out[i][1] = roundToFixed(y * 256.0f);
        out[i][2] = roundToFixed(z * 256.0f);
    }
    pointsLOD = lod;
}

// Poses both motions in local buffers and returns the whole frame of toMotion, counted from its
// start, whose bones lie nearest to the source pose, or -1 if it has no frames. The instance's
// pose is untouched. The cost grows with frames times bones.
int CDeformableModelInstance::findPatchToFrame(int fromMotion, float fromFrame, int toMotion) {
    const CSkeleton* skeleton = getModelPtr()->skeleton;
    const int bones = skeleton->boneCount;
    const SMotion& target = motionList->motions[toMotion];
    if (target.frameCount <= 0) return -1;
    // Unit scales keep the current bone scales, including those set by scaleBones, out of the
    // comparison.
    float ones[kMaxSkeletonBones];
    std::fill(ones, ones + kMaxSkeletonBones, 1.0f);
    auto sample = [&](int motion, float frame, CXForm* out) {
        CQuaternion rotations[kMaxSkeletonBones];
        int keyA = 0, keyB = 0;
        float f = 0.0f;
        sampleMotion(motion, frame, rotations, &keyA, &keyB, &f);
        // The root position is part of every bone's place, so frames where the body stands
        // elsewhere score worse even with the same limbs.
        const CVector root = skeleton->rootPositions[keyA] * (1.0f - f) + skeleton->rootPositions[keyB] * f;
        buildMatrices({root.x * scale.x, root.y * scale.y, root.z * scale.z}, rotations, ones, out);
    };
    CXForm source[kMaxSkeletonBones];
    CXForm candidate[kMaxSkeletonBones];
    sample(fromMotion, fromFrame, source);
    int best = -1;
    float bestSum = FLT_MAX;
    for (int i = 0; i < target.frameCount; ++i) {
        sample(toMotion, static_cast<float>(i), candidate);
        float sum = 0.0f;
        for (int b = 0; b < bones; ++b) {
            const CVector d = translation(source[b]) - translation(candidate[b]);
            // Squared distances let one large error outweigh several small ones: bones off by 1
            // and 3 add 10.
            sum += d.x * d.x + d.y * d.y + d.z * d.z;
        }
        // The first frame is taken whatever its sum, so a target with frames gives a valid index.
        // The strict comparison keeps the earliest of equal frames.
        if (best < 0 || sum < bestSum) {
            bestSum = sum;
            best = i;
        }
    }
    return best;
}

void CDeformableModelInstance::aimBones(const CVector& target, float weight, int rootBone,
                                        const CQuaternion& baseRotation, BoneWeightFunction weightOf) {
    if (!(weight > 0.001f)) return;
    // Measured from the bone's place in the pose as layered so far, so earlier layers count before
    // the matrices are built. A negative root bone aims from the root offset.
    const CVector angles = directionToAngles(target - computeBonePosition(rootBone));
    // Pitch before heading (both about the model's axes), so that the forward axis lands on the target.
    const CQuaternion aim =
        quatMultiply(quatMultiply(baseRotation, quatFromAngleX(angles.x)), quatFromAngleY(angles.y));
    blendRotation(aim, weight, rootBone, weightOf);
}
