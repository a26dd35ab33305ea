// Posing and skinning the box-man against an independent reference: Eigen builds the bone matrices in
// double precision from the skeleton writer's own quaternions (key slerp, a tween, a parent-relative layer
// and an additive layer, by their own rules) and skins the model writer's vertices. Over the walk
// the matrices agree within 1e-4 world units and the points within one 1/256 unit.
#include "core/model/deformable_instance.h"
#include "support/stream/stream.h"
#include "tests/fixtures/dfm_writer.h"
#include "tests/fixtures/skeleton_writer.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Quat = Eigen::Quaterniond;
using Vec = Eigen::Vector3d;

// "a then b".
Quat then(const Quat& a, const Quat& b) {
    // Eigen's product applies its right-hand factor first, so b * a turns by a and then by b. The
    // layer rules below are written with this helper, and swapping the factors would reverse every
    // one of them.
    return b * a;
}

// Keeps the pose as model-space rotations, one per bone, so matrices() uses rot[b] directly
// without multiplying in the parent. apply() has to come first because it fills rot and root;
// tween() and the two layers then change that pose in place.
struct Reference {
    fixture::SkeletonFile skl = fixture::boxManSkeleton();
    fixture::DfmFile dfm = fixture::boxManModel();
    // Initialised from skl, so it has to stay declared after it.
    int bones = static_cast<int>(skl.bones.size());
    std::vector<Quat> rot;
    Vec root{0, 0, 0};

    Quat key(int frame, int bone) const {
        // Keys lie frame by frame with the bones of a frame side by side: with 20 bones, bone 3 of
        // frame 2 is entry 43.
        const fixture::Quat& q = skl.rotations[static_cast<size_t>(frame * bones + bone)];
        // Eigen's constructor takes w first. The key is normalised because slerp and the later
        // inverses expect unit rotations.
        return Quat(q.w, q.x, q.y, q.z).normalized();
    }
    Vec rootAt(int frame) const {
        const auto& p = skl.rootPositions[static_cast<size_t>(frame)];
        // The model's scale is applied here to the root's path alone; matrices() uses the bone
        // offsets as they are stored.
        return Vec(p[0], p[1], p[2]).cwiseProduct(scale());
    }
    Vec scale() const { return Vec(dfm.scale[0], dfm.scale[1], dfm.scale[2]); }
    int parent(int b) const { return skl.bones[static_cast<size_t>(b)].parent; }
    bool under(int b, int r) const {
        // Climbs from b towards the root, so a bone counts as being under itself. An r of -1
        // matches nothing in the loop and falls through to the last line, which then answers true:
        // the whole skeleton.
        for (int at = b; at >= 0; at = parent(at))
            if (at == r) return true;
        return r < 0;
    }
    // The motion's rotations at a frame strictly inside it (keys frameStart + floor, + 1).
    std::vector<Quat> sample(const fixture::SkeletonMotion& m, double frame, Vec* rootOut) const {
        // With frameStart 10 and frame 2.25, a is 12 and f is 0.25. Key a + 1 is read even when f
        // is 0, so the frame has to stay below the motion's last one.
        const int a = m.frameStart + static_cast<int>(std::floor(frame));
        const double f = m.frameStart + frame - a;
        std::vector<Quat> out;
        for (int b = 0; b < bones; ++b)
            out.push_back(key(a, b).slerp(f, key(a + 1, b)));
        *rootOut = rootAt(a) * (1 - f) + rootAt(a + 1) * f;
        return out;
    }
    void apply(const fixture::SkeletonMotion& m, double frame) { rot = sample(m, frame, &root); }
    // Moves the current pose by the share w towards the sampled one; w = 0 keeps the pose and w =
    // 1 replaces it, root included.
    void tween(const fixture::SkeletonMotion& m, double frame, double w) {
        Vec r;
        const std::vector<Quat> target = sample(m, frame, &r);
        for (int b = 0; b < bones; ++b)
            rot[static_cast<size_t>(b)] =
                rot[static_cast<size_t>(b)].slerp(w, target[static_cast<size_t>(b)]);
        root = root * (1 - w) + r * w;
    }
    // Each bone under r takes the motion's rotation relative to its parent on the parent's current one.
    void parentRelative(const fixture::SkeletonMotion& m, double frame, int r) {
        // A layer changes rotations only, so the sampled root position is dropped.
        Vec unused;
        const std::vector<Quat> mq = sample(m, frame, &unused);
        // Parents must have lower indices than their children: rot[p] is then already final when a
        // child is placed on it. At the top of the layer, p lies outside it and still has the
        // pose's own rotation.
        for (int b = 0; b < bones; ++b) {
            if (!under(b, r)) continue;
            const int p = parent(b);
            rot[b] = p < 0 ? mq[b] : then(then(mq[b], mq[p].inverse()), rot[p]);
        }
    }
    // The motion's change from its first frame, added on top of the pose, parent-relative.
    void additive(const fixture::SkeletonMotion& m, double frame, int r) {
        Vec unused;
        const std::vector<Quat> mq = sample(m, frame, &unused);
        for (int b = 0; b < bones; ++b) {
            if (!under(b, r)) continue;
            const int p = parent(b);
            // a is the bone in the motion's first key, bq the bone at the sampled frame and c the
            // bone in the current pose; below they are made relative to the parent where there is
            // one.
            Quat a = key(m.frameStart, b), bq = mq[b], c = rot[b];
            if (p >= 0) {
                a = then(a, key(m.frameStart, p).inverse());
                bq = then(bq, mq[p].inverse());
                c = then(c, rot[p].inverse());
            }
            // At the motion's first frame bq equals a, so the change is the identity and the bone
            // comes back to the rotation it had.
            Quat result = then(c, then(bq, a.inverse()));
            if (p >= 0) result = then(result, rot[p]);
            rot[b] = result;
        }
    }
    // Model-space transforms: rotation, and translation placed by the parent's transform.
    std::vector<Eigen::Affine3d> matrices() const {
        // Filled in bone order, since each child's translation needs its parent's finished
        // transform.
        std::vector<Eigen::Affine3d> out(static_cast<size_t>(bones));
        for (int b = 0; b < bones; ++b) {
            const auto& o = dfm.boneOffsets[static_cast<size_t>(b)];
            const Vec offset(o[0], o[1], o[2]);
            Eigen::Affine3d xf = Eigen::Affine3d::Identity();
            // toRotationMatrix expects a unit quaternion, and chains of products drift slightly
            // from length one.
            xf.linear() = rot[b].normalized().toRotationMatrix();
            const int p = parent(b);
            // Both branches are turned into Vec because the Eigen expressions have different
            // types.
            xf.translation() = p < 0 ? Vec(root + offset) : Vec(out[static_cast<size_t>(p)] * offset);
            out[static_cast<size_t>(b)] = xf;
        }
        return out;
    }
};

TEST(SkinnedReference, WalkWithTweenAndLayersMatchesEigen) {
    Reference ref;
    CSkeleton skeleton;
    CDeformableModel model;
    char error[200] = "";
    const std::string skl = fixture::writeSkeleton(ref.skl);
    CInStreamMemory sin(skl.data(), static_cast<int>(skl.size()));
    ASSERT_TRUE(skeleton.read(&sin, error, sizeof error)) << error;
    const std::string dfm = fixture::writeDfm(ref.dfm);
    CInStreamMemory din(dfm.data(), static_cast<int>(dfm.size()));
    ASSERT_TRUE(model.read(&din, error, sizeof error, &skeleton)) << error;
    ASSERT_TRUE(model.skeleton || model.attachSkeleton(&skeleton));
    auto instance = std::make_unique<CDeformableModelInstance>();
    instance->setup(&model);

    auto motion = [&](const char* name) {
        // One index serves both lists, so the skeleton must keep the motions in the order the
        // writer was given.
        const int i = skeleton.findMotion(name, 1);
        return std::make_pair(i, ref.skl.motionList.motions[static_cast<size_t>(i)]);
    };
    const auto [walk, walkM] = motion("walk");
    const auto [run, runM] = motion("run");
    const auto [hurt, hurtM] = motion("hurt");
    const auto [pickup, pickupM] = motion("pickup");
    const int spine1 = skeleton.findBone("Bip01 Spine1", 1);
    const int clavicle = skeleton.findBone("Bip01 L Clavicle", 1);
    // Four frames give 12 quarter steps with 3 layer counts each, 36 poses, enough for the check
    // on the number of poses at the end.
    ASSERT_GE(walkM.frameCount, 4);

    double worstMatrix = 0, worstPoint = 0;
    int poses = 0;
    // Stops short of the last frame so that the next key still belongs to the walk. The fmod calls
    // below keep the other motions inside their own keys in the same way.
    for (double frame = 0; frame < walkM.frameCount - 1; frame += 0.25) {
        // The other motions at frames inside them, moving with the walk.
        const double runFrame = std::fmod(frame * 0.7, runM.frameCount - 1.0);
        const double hurtFrame = std::fmod(frame * 0.5, hurtM.frameCount - 1.0);
        // Starting at 0.5 gives the additive layer a real change even at walk frame 0.
        const double pickupFrame = std::fmod(frame * 0.3 + 0.5, pickupM.frameCount - 1.0);
        // Every round builds the pose anew: walk and tween alone, then with the parent-relative
        // layer, then with the additive one as well.
        for (int layers = 0; layers < 3; ++layers) {
            // The previous round may have left mode 1 or 2, which would lay the walk over the old
            // pose.
            instance->blendMode = 0;
            instance->applyMotionFrame(walk, static_cast<float>(frame), -1);
            instance->blendMotionFrame(run, static_cast<float>(runFrame), 0.3f, -1, constantBoneWeight);
            ref.apply(walkM, frame);
            ref.tween(runM, runFrame, 0.3);
            if (layers >= 1) {
                instance->blendMode = 1;
                instance->applyMotionFrame(hurt, static_cast<float>(hurtFrame), spine1);
                ref.parentRelative(hurtM, hurtFrame, spine1);
            }
            if (layers >= 2) {
                instance->blendMode = 2;
                instance->applyMotionFrame(pickup, static_cast<float>(pickupFrame), clavicle);
                ref.additive(pickupM, pickupFrame, clavicle);
            }
            instance->buildBoneMatrices();
            instance->generatePoints(0);
            const std::vector<Eigen::Affine3d> expected = ref.matrices();
            for (int b = 0; b < ref.bones; ++b)
                for (int row = 0; row < 3; ++row) {
                    for (int col = 0; col < 3; ++col)
                        worstMatrix = std::max(worstMatrix, std::fabs(instance->boneMatrices[b].r(row, col) -
                                                                      expected[b].linear()(row, col)));
                    worstMatrix = std::max(worstMatrix, std::fabs(instance->boneMatrices[b].t(row) -
                                                                  expected[b].translation()(row)));
                }
            const auto& vertices = ref.dfm.lods[0].vertices;
            for (size_t v = 0; v < vertices.size(); ++v) {
                Vec p(0, 0, 0);
                for (const fixture::DfmInfluence& in : vertices[v]) {
                    const Vec offset(in.offset[0], in.offset[1], in.offset[2]);
                    // A vertex with one influence follows its bone fully, whatever weight is
                    // stored; otherwise the stored weights are used without normalising.
                    const double w = vertices[v].size() == 1 ? 1.0 : in.weight;
                    p += w * (expected[static_cast<size_t>(in.bone)] * offset);
                }
                // Points are in 1/256 units, so a reference coordinate of 1.5 is compared with
                // 384.
                for (int k = 0; k < 3; ++k)
                    worstPoint = std::max(worstPoint, std::fabs(instance->points[v][k] - p(k) * 256.0));
            }
            ++poses;
        }
    }
    // Both maxima start at zero, so a loop that never ran would otherwise pass.
    EXPECT_GT(poses, 30);
    EXPECT_LE(worstMatrix, 1e-4);
    EXPECT_LE(worstPoint, 1.0);
}

} // namespace
