// Deformable models: the box-man read field by field, version layouts and gates, refusals, derived bone
// tables, computed part bones, and the manager with its mark-and-sweep.
#include "core/model/deformable_model.h"

#include "support/stream/stream.h"
#include "tests/fixtures/dfm_writer.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/skeleton_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

using namespace fixture;

namespace {

// Expected text shared by the malformed cases below. readModel hands back a std::string, so whole
// texts are compared and a message that differs in one character fails.
const char* const kCorrupt = "Deformable model file is corrupt";
// Indexed by bone, giving the part that owns it; bones 22 to 24, for example, belong to part 5.
// The version 7 test reads these values from the file, while the test of versions 2 to 6 expects
// them to be computed, so both ways must agree on this one table.
constexpr int kBoxManBonePart[25] = {1, 1, 1, 1, 1, 0, 0, 1, 2, 2, 2, 2, 2,
                                     1, 3, 3, 3, 3, 3, 4, 4, 4, 5, 5, 5};

// Parses the skeleton from memory, so no file on disk is needed. The name is filled in by hand
// after the read. The caller owns the result and must keep it alive as long as a model bound to it
// is used.
std::unique_ptr<CSkeleton> boxManSkeletonLoaded() {
    auto skeleton = std::make_unique<CSkeleton>();
    const std::string text = writeSkeleton(boxManSkeleton());
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    char error[200];
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so does not
    // compile in a function that returns one.
    EXPECT_EQ(skeleton->read(&in, error, sizeof error), 1) << error;
    std::strcpy(skeleton->name, "boxman.skl");
    return skeleton;
}

// Reads the text with the skeleton bound; the fatal text, or "" when it loaded.
std::string readModel(const std::string& text, CDeformableModel& model, CSkeleton* skeleton) {
    // A load can fail in two ways: by returning 0 with a text in the buffer, or by raising a fatal
    // error. This scope turns the second into an exception, so both end as a plain string that a
    // test can compare.
    ScopedFatalThrow fatal;
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    char error[200];
    try {
        if (!model.read(&in, error, sizeof error, skeleton)) return error;
    } catch (const FatalErrorException& e) {
        return e.what();
    }
    return "";
}

// The box-man cut to one LOD, one texture set and (optionally) one part, as older versions hold.
DfmFile oneLod(int version) {
    DfmFile file = boxManModel();
    file.version = version;
    file.lods.resize(1);
    file.textureSets.resize(1);
    // A part holds one pair of counts per LOD, so these lists must shrink along with the LODs cut
    // above.
    for (DfmPart& part : file.parts)
        part.counts.resize(1);
    return file;
}

} // namespace

TEST(DeformableModel, BoxManReadsFieldByField) {
    auto skeleton = boxManSkeletonLoaded();
    auto model = std::make_unique<CDeformableModel>();
    ASSERT_EQ(readModel(writeDfm(boxManModel()), *model, skeleton.get()), "");
    EXPECT_EQ(model->lodCount, 3);
    // 25 bone boxes of 8 corners plus 10 cap quads of 4 make 240 vertices. The 20 cap triangles,
    // two for each quad, are counted apart from the 300 box triangles.
    EXPECT_EQ(model->vertexCount[0], 25 * 8 + 10 * 4);
    EXPECT_EQ(model->triCount[0], 25 * 12);
    EXPECT_EQ(model->capTriCount[0], 20);
    EXPECT_EQ(model->triCount[1], 21 * 12);
    EXPECT_EQ(model->capTriCount[1], 0);
    EXPECT_EQ(model->capPartList[1], nullptr);
    EXPECT_EQ(model->lodTable[1].screenHeightLimit, 60);
    EXPECT_EQ(model->lodTable[2].shadowOnly, 1);
    EXPECT_EQ(model->textureSetCount, 2);
    EXPECT_EQ(model->textureCount, 2);
    EXPECT_STREQ(model->textures[1][0].name, "boxman_c");
    EXPECT_STREQ(model->skeletonName, "boxman.skl");
    EXPECT_EQ(model->partCount, 6);
    EXPECT_EQ(model->findPart("L4ARM01", 0), 2);
    EXPECT_EQ(model->findPart("tail", 0), -1);
    EXPECT_EQ(model->getPart(0)->dominantBone, 6);
    // Part 5 owns three bones, and three boxes of 12 triangles give 36.
    EXPECT_EQ(model->getPart(5)->triCount[0], 36);
    EXPECT_EQ(model->getPart(1)->capTriCount[0], 10);
    EXPECT_EQ(model->capPartList[0][0], 1); // the head's own cap shows when the torso is gone
    // The first vertex: bone 0's box corner, one influence.
    const SVert& first = model->vertexList[0][0];
    EXPECT_EQ(first.boneCount, 1);
    EXPECT_NEAR(first.offsets[0].x, -0.05f, 1e-6);
    // Bone 1 (pelvis) meets its child at its top face: two influences there.
    const SVert& joint = model->vertexList[0][8 + 2];
    // Fatal on purpose: the next lines read the second influence, which means nothing unless there
    // are two.
    ASSERT_EQ(joint.boneCount, 2);
    EXPECT_EQ(joint.bones[1], 2);
    EXPECT_FLOAT_EQ(joint.weights[1], 0.5f);
    // u of 65536 (1.0 in 16.16) is 256 in 8.8.
    EXPECT_EQ(model->triList[0][0].u[1], 256);
    EXPECT_EQ(model->triList[0][0].u[0], 0);
    for (int b = 0; b < 25; ++b)
        EXPECT_EQ(model->getBonePart(b), kBoxManBonePart[b]) << b;
    // Summed per LOD at 22 bytes a triangle, 26 a cap triangle and 52 a vertex: 19600 for LOD 0,
    // 14280 for LOD 1 and 4080 for LOD 2, so 37960 in all.
    EXPECT_EQ(model->getMemorySize(),
              (300 * 22 + 20 * 26 + 240 * 52) + (252 * 22 + 21 * 8 * 52) + (72 * 22 + 48 * 52));
    // Derived when bound: the root's box counts for the bounds; the spine's longest child is Spine1.
    EXPECT_EQ(model->skeleton, nullptr); // a version-7 file names its bone parts: nothing bound yet
    model->setSkeleton(skeleton.get());
    EXPECT_EQ(model->boneBoundsMark[0], 2);
    EXPECT_EQ(model->longestChild[2], 3);
    EXPECT_EQ(model->longestChild[6], -1);
    EXPECT_NEAR(model->boneBoxes[6].max.x, 0.1f, 1e-6);
}

TEST(DeformableModel, OlderVersionsAndComputedPartBones) {
    auto skeleton = boxManSkeletonLoaded();
    for (int version : {2, 3, 4, 5, 6}) {
        // Version 2 holds a single LOD, the later ones three. Texture sets have their own gate:
        // below version 5 there is one, so version 4 is written with three LODs but one set.
        DfmFile file = version < 3 ? oneLod(version) : boxManModel();
        file.version = version;
        if (version < 5) file.textureSets.resize(1);
        auto model = std::make_unique<CDeformableModel>();
        ASSERT_EQ(readModel(writeDfm(file), *model, skeleton.get()), "") << version;
        EXPECT_EQ(model->lodCount, version < 3 ? 1 : 3) << version;
        EXPECT_EQ(model->textureSetCount, version < 5 ? 1 : 2) << version;
        // Computed from the rest pose: each bone's weight lies mostly in its own box.
        for (int b = 0; b < 25; ++b)
            EXPECT_EQ(model->getBonePart(b), kBoxManBonePart[b]) << version << " bone " << b;
        // The head's box (0.2 x 0.2 x 0.08, weight 1 throughout) outweighs the neck's 0.1 x 0.1 x 0.1.
        EXPECT_EQ(model->getPart(0)->dominantBone, 6) << version;
    }
    // One part: every bone belongs to it, and no skeleton is needed.
    DfmFile single = oneLod(2);
    single.parts.resize(1);
    // The part that is left takes over the whole LOD, since a file whose part counts do not add up
    // to the LOD's totals is refused as corrupt.
    single.parts[0].counts[0] = {300, 20};
    auto model = std::make_unique<CDeformableModel>();
    // A cap that still named a part above 0 would be refused, as only part 0 is left.
    for (int& part : single.lods[0].capParts)
        part = 0;
    ASSERT_EQ(readModel(writeDfm(single), *model, nullptr), "");
    for (int b = 0; b < 25; ++b)
        EXPECT_EQ(model->getBonePart(b), 0);
    EXPECT_EQ(model->clothOffset.x, 0.0f);
}

// Each case spoils one aspect of an otherwise valid version 7 box-man and states the exact text
// expected. Going over a limit on LODs, textures, sets or parts has its own text; bad contents
// share the common one.
TEST(DeformableModel, GatesAndRefusals) {
    auto skeleton = boxManSkeletonLoaded();
    struct Case {
        const char* what;
        std::function<void(DfmFile&)> edit;
        // Null marks a case that must load, such as the texture name of 63 characters next to the
        // refused one of 64.
        const char* message;
    };
    const Case cases[] = {
        {"version 8", [](DfmFile& f) { f.version = 8; },
         "Can't load model of version 8, this .exe can only handle up to version 7"},
        {"6 LODs",
         [](DfmFile& f) {
             // The parts' count lists grow with the LODs, so the file stays consistent and the
             // limit of 5 is all that is broken.
             f.lods.resize(6, f.lods[2]);
             for (DfmPart& p : f.parts)
                 p.counts.resize(6, p.counts[2]);
         },
         "Too many LODs in CDeformableModel::allocMemory.  Max is 5, requested 6."},
        {"9 textures",
         [](DfmFile& f) {
             f.textureCount = 9;
             for (auto& set : f.textureSets)
                 set.resize(9, "t");
         },
         "Too many textures in CDeformableModel::allocMemory.  Max is 8, requested 9."},
        {"6 texture sets", [](DfmFile& f) { f.textureSets.resize(6, f.textureSets[0]); },
         "Too many texture sets in CDeformableModel::allocMemory.  Max is 5, requested 6."},
        {"31 parts",
         [](DfmFile& f) {
             // The 25 added parts own no triangles, so the sums still match and the number of
             // parts alone is wrong.
             f.parts.resize(31, {"x", 0, {}, {{0, 0}, {0, 0}, {0, 0}}});
         },
         "Too many parts in CDeformableModel::allocMemory.  Max is 30, requested 31."},
        {"4 influences", [](DfmFile& f) { f.lods[0].vertices[0].resize(4, f.lods[0].vertices[0][0]); },
         kCorrupt},
        {"no influence", [](DfmFile& f) { f.lods[0].vertices[0].clear(); }, kCorrupt},
        {"bone 25", [](DfmFile& f) { f.lods[0].vertices[0][0].bone = 25; }, kCorrupt},
        {"vertex past the LOD", [](DfmFile& f) { f.lods[2].triangles[0].vertex[1] = 48; }, kCorrupt},
        {"texture past the set", [](DfmFile& f) { f.lods[0].triangles[0].texture = 2; }, kCorrupt},
        {"cap part past the parts", [](DfmFile& f) { f.lods[0].capParts[0] = 6; }, kCorrupt},
        {"part counts short", [](DfmFile& f) { f.parts[0].counts[1][0] -= 1; }, kCorrupt},
        {"LOD 1 larger than LOD 0",
         [](DfmFile& f) { f.lods[1].vertices.resize(f.lods[0].vertices.size() + 1, f.lods[1].vertices[0]); },
         kCorrupt},
        {"5 part bones",
         [](DfmFile& f) {
             // These are all valid bone numbers; it is having five in one part that is refused.
             f.parts[0].bones = {1, 2, 3, 4, 5};
         },
         kCorrupt},
        {"101 bones",
         [](DfmFile& f) {
             f.boneOffsets.resize(101);
             f.boneParts.resize(101);
         },
         kCorrupt},
        {"part name of 32", [](DfmFile& f) { f.parts[0].name = std::string(32, 'p'); }, kCorrupt},
        {"skeleton name of 80", [](DfmFile& f) { f.skeleton = std::string(80, 's'); }, kCorrupt},
        {"texture name of 64", [](DfmFile& f) { f.textureSets[0][0] = std::string(64, 't'); }, kCorrupt},
        {"texture name of 63", [](DfmFile& f) { f.textureSets[0][0] = std::string(63, 't'); }, nullptr},
        {"bone part past the parts", [](DfmFile& f) { f.boneParts[3] = 6; }, kCorrupt},
        {"v5 part line short",
         [](DfmFile& f) {
             f.version = 5;
             f.parts[2].counts.pop_back();
         },
         kCorrupt},
        {"bone beyond the bound skeleton",
         [](DfmFile& f) {
             // With 26 bones in the file, bone 25 is inside the file's own range, so it takes the
             // comparison with the 25 bones of the skeleton to refuse it. Without the longer list
             // this would repeat the bone 25 case above.
             f.version = 6;
             f.boneOffsets.resize(26);
             f.lods[0].vertices[0][0].bone = 25;
         },
         kCorrupt},
    };
    for (const Case& c : cases) {
        DfmFile file = boxManModel();
        c.edit(file);
        auto model = std::make_unique<CDeformableModel>();
        EXPECT_EQ(readModel(writeDfm(file), *model, skeleton.get()), c.message ? c.message : "") << c.what;
        // A refused file must leave the model without LODs, not half filled.
        if (c.message) EXPECT_EQ(model->lodCount, 0) << c.what;
    }
}

TEST(DeformableModelManager, SharesMarksAndSweeps) {
    CTempTree tree;
    // Two names for the same skeleton data, so that each model holds a skeleton of its own and one
    // can be swept while the other stays.
    tree.write("data/boxman.skl", writeSkeleton(boxManSkeleton()));
    tree.write("data/other.skl", writeSkeleton(boxManSkeleton()));
    tree.write("models/boxman.dfm", writeDfm(boxManModel()));
    DfmFile other = boxManModel();
    other.skeleton = "other.skl";
    tree.write("models/other.dfm", writeDfm(other));
    flushSkeletons();
    CDeformableModel* boxman = loadDeformableModel("boxman.dfm");
    CDeformableModel* second = loadDeformableModel("other.dfm");
    ASSERT_NE(boxman, second);
    EXPECT_EQ(loadDeformableModel("BOXMAN.DFM"), boxman);
    EXPECT_STREQ(boxman->getSkeleton()->name, "boxman.skl");
    // Both generations and the skeleton pointer are noted before the sweep. Slots are emptied in
    // place, not freed, so the old pointers can still be read afterwards, and a changed generation
    // tells a holder that the contents have gone.
    const uint32_t otherGeneration = second->generation;
    const uint32_t otherSkeletonGeneration = second->skeleton->generation;
    CSkeleton* otherSkeleton = second->skeleton;
    // The order matters: clear the marks, mark what is still wanted, then purge. Marking the model
    // also keeps its skeleton, which is why boxman.skl still has its 25 bones afterwards.
    unmarkSkeletonsAndModels();
    markDeformableModelInUse("Boxman.dfm");
    purgeUnusedSkeletonsAndModels();
    EXPECT_STREQ(boxman->name, "boxman.dfm");
    EXPECT_EQ(boxman->skeleton->boneCount, 25);
    EXPECT_EQ(second->name[0], '\0');
    EXPECT_NE(second->generation, otherGeneration);
    EXPECT_EQ(otherSkeleton->boneCount, 0);
    EXPECT_NE(otherSkeleton->generation, otherSkeletonGeneration);
    // A flush empties marked slots as well, so the model that survived the sweep is gone now.
    flushSkeletons();
    EXPECT_EQ(boxman->name[0], '\0');
    ScopedFatalThrow fatal;
    try {
        boxman->getSkeleton();
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Tried to do something with the skeleton, but skeleton ptr not set!");
    }
    try {
        loadDeformableModel("missing.dfm");
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "CDeformableModel::load - Can't open missing.dfm");
    }
    flushSkeletons();
}
