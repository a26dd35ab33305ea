// Key-framed models: both file forms from the writer field by field, version gates, refusals of bad data,
// normals and boxes, the manager and instances, drawing by part and material, and the collision queries
// against a brute-force test of every triangle.
#include "core/model/keyframed_manager.h"

#include "core/set/set_lighting.h"
#include "engine/2d/display_list.h"
#include "engine/render/renderer.h"
#include "support/stream/stream.h"
#include "tests/core/model/model_recorder.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/kfm_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace fixture;

namespace {

// Reads the bytes into the model; the first problem's text, or "" when it loaded.
std::string readKfm(const std::string& bytes, CKeyFramedModel& model) {
    ScopedFatalThrow fatal;
    CInStreamMemory in(bytes.data(), static_cast<int>(bytes.size()));
    char error[200];
    try {
        // The form decides the way a problem is reported: read may return 0 with its text in the
        // buffer or raise a fatal error. Both come back as the returned string, so a test can
        // compare either.
        if (!model.read(&in, error, sizeof error)) return error;
    } catch (const FatalErrorException& e) {
        return e.what();
    }
    return "";
}

// For tests that need just the outcome; the model is dropped when the call returns.
std::string readKfm(const KfmFile& file) {
    CKeyFramedModel model;
    return readKfm(writeKfm(file), model);
}

// Two frames of the crate: the second lifted one unit.
KfmFile twoFrameCrate(int version) {
    KfmFile f = crateKfm();
    f.version = version;
    // The count is taken before the loop because the list grows inside it; testing against the
    // live size would never end. Coordinates are in 1/256 units, so adding 256 to y lifts the
    // second frame by 1.0.
    const size_t n = f.vertices.size();
    for (size_t i = 0; i < n; ++i)
        f.vertices.push_back({f.vertices[i][0], f.vertices[i][1] + 256, f.vertices[i][2]});
    f.frameCount = 2;
    return f;
}

class KeyFramedModels : public ::testing::Test {
  protected:
    // The drawing tests draw face lists over the transformed vertices without a target: as in a fresh
    // program they all lie at the eye and reach no screen row, not where an earlier test's drawing left them.
    void SetUp() override {
        std::fill(std::begin(gRenderVertices), std::end(gRenderVertices), SRenderVertex{});
    }
    // Models live in a global manager. Emptying it after each test lets the next one count on
    // slots being handed out from the first, as the slot comparisons below do.
    void TearDown() override { flushKeyFramedModels(); }
};

// Writes one crate in versions 3 to 8 and checks which fields each version carries: the collision
// flag from 4, the spare value from 6, the opacities from 7 and the two-sided flag from 8. A field
// that a version lacks must read as zero or null although the fixture sets it.
TEST_F(KeyFramedModels, EveryFormReadsTheWrittenFieldsBack) {
    for (int version : {3, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(version);
        KfmFile file = twoFrameCrate(version);
        file.spareValue = 42;
        file.twoSided = 1;
        file.opacities = {1, 2, 3, 4, 5, 200};
        // Pairs of tag and face count. The counts must add up to the crate's six faces, or the
        // file would be refused.
        file.parts = {{7, 2}, {9, 4}};
        file.faces[1].opcode = 99;
        file.faces[1].plane = {1, 2, 3, 4};
        CKeyFramedModel model;
        ASSERT_EQ(readKfm(writeKfm(file), model), "");
        EXPECT_EQ(model.vertexCount, 8);
        EXPECT_EQ(model.frameCount, 2);
        EXPECT_EQ(model.polyCount, 6);
        EXPECT_EQ(model.materialCount, 2);
        EXPECT_EQ(model.partCount, 2);
        // Frames lie one after the other in a single list, so two frames of 8 vertices make 16
        // rows.
        for (int i = 0; i < 16; ++i)
            for (int a = 0; a < 3; ++a)
                ASSERT_EQ(model.vertexList[i][a], file.vertices[static_cast<size_t>(i)][a]);
        for (int i = 0; i < 6; ++i) {
            const KfmFace& want = file.faces[static_cast<size_t>(i)];
            EXPECT_EQ(model.faceMaterialList[i], want.material);
            // Fatal, because the loop below reads four corners of this face.
            ASSERT_EQ(model.faceList[i].count, 4);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(model.faceList[i].entries[k].index, want.corners[static_cast<size_t>(k)][0]);
                EXPECT_EQ(model.faceList[i].entries[k].u, want.corners[static_cast<size_t>(k)][1]);
                EXPECT_EQ(model.faceList[i].entries[k].v, want.corners[static_cast<size_t>(k)][2]);
            }
        }
        // Opcode and plane exist only in the binary form; text faces of a two-frame model keep a zero plane.
        EXPECT_EQ(model.faceList[1].opcode, version < 5 ? 99 : 0);
        EXPECT_EQ(model.faceList[1].distance, version < 5 ? 4 : 0);
        EXPECT_STREQ(model.materialList[0].name, "crate.raw");
        EXPECT_STREQ(model.materialList[1].name, "cratelid.raw");
        EXPECT_EQ(model.materialList[0].hint, 0);
        EXPECT_EQ(model.partList[0].partTag, 7);
        EXPECT_EQ(model.partList[1].faceCount, 4);
        EXPECT_EQ(model.spareValue, version >= 6 ? 42 : 0);
        EXPECT_EQ(model.twoSided, version >= 8 ? 1 : 0);
        EXPECT_EQ(model.envMapOpacList != nullptr, version >= 7);
        if (model.envMapOpacList) {
            EXPECT_EQ(model.envMapOpacList[5], 200);
        }
        // Version 3 carries no collision flag; the others ask for the list.
        EXPECT_EQ(model.collisionTriList != nullptr, version != 3);
        // Six quads give two triangles each.
        EXPECT_EQ(model.collisionTriCount, version != 3 ? 12 : 0);
        EXPECT_EQ(model.vertexNormalList, nullptr);
        // The crate is 1.5 high and stands at 0, so its lifted frame spans 1.0 to 2.5. The model's
        // own box must cover both frames, from the first one's floor at 0 to the second one's top
        // at 2.5.
        EXPECT_FLOAT_EQ(model.frameBoxList[1].min.y, 1.0f);
        EXPECT_FLOAT_EQ(model.frameBoxList[1].max.y, 2.5f);
        EXPECT_FLOAT_EQ(model.boundingBox.min.x, -0.75f);
        EXPECT_FLOAT_EQ(model.boundingBox.min.y, 0.0f);
        EXPECT_FLOAT_EQ(model.boundingBox.max.y, 2.5f);
    }
}

TEST_F(KeyFramedModels, FirstByteChoosesTheForm) {
    // Binary v4 data whose first byte is '/' (version 47) is read as text and fails as text.
    std::string bytes = writeKfm(cubeKfm(1, "a.raw", 4));
    // The version is the first 32-bit value and its lowest byte comes first, so changing this byte
    // turns 4 into 47 and leaves the rest of the file intact.
    bytes[0] = '/';
    CKeyFramedModel model;
    EXPECT_EQ(readKfm(bytes, model), "Error reading KFM model");
    // Version 4 starts the vertices at 28, version 3 at 24.
    for (int version : {3, 4}) {
        const std::string data = writeKfm(cubeKfm(1, "a.raw", version));
        int32_t first;
        // The offset is found in raw bytes, so the value is copied out rather than read through a
        // cast pointer, which would break the aliasing rules. The x of -256 stands for -1.0.
        std::memcpy(&first, data.data() + (version == 4 ? 28 : 24), 4);
        EXPECT_EQ(first, -256);
        EXPECT_EQ(readKfm(data, model), "");
        EXPECT_EQ(model.vertexList[0][0], -256);
    }
}

// Each case spoils a valid cube of six quads and expects an exact text. Malformed contents give
// one text in the binary form and another in the text form, so the version of a case also picks
// the message.
TEST_F(KeyFramedModels, BadFilesAreRefusedWithTheirTexts) {
    struct Case {
        const char* name;
        int version;
        // A plain function pointer, so the case lambdas cannot capture anything.
        void (*spoil)(KfmFile&);
        const char* text;
    };
    const Case cases[] = {
        {"binary version 2", 2, [](KfmFile&) {}, "KFM file is invalid version 2"},
        {"binary version 5 needs text", 5, [](KfmFile& f) { f.version = 9; },
         "KFM file is version 9, this .exe can only handle up to version 8"},
        {"five materials", 4, [](KfmFile& f) { f.materials.assign(5, "m.raw"); }, "Too many materials!"},
        {"five materials text", 8, [](KfmFile& f) { f.materials.assign(5, "m.raw"); }, "Too many materials!"},
        {"31 parts", 4,
         [](KfmFile& f) {
             // These 31 empty parts do not add up to the six faces either, yet the text about the
             // number is expected, so the number has to be checked before the sum.
             f.parts.assign(31, {0, 0});
         },
         "Too many parts!"},
        {"pentagon", 4, [](KfmFile& f) { f.faces[0].corners.resize(5); },
         "Error reading keyframed model file"},
        {"pentagon text", 6,
         [](KfmFile& f) {
             // The added corner names a valid vertex, so the fifth corner itself is the fault.
             f.faces[0].corners.push_back({0, 0, 0});
         },
         "Error reading KFM model"},
        {"two-vertex face", 4, [](KfmFile& f) { f.faces[0].corners.resize(2); },
         "Error reading keyframed model file"},
        {"vertex 8 of 8", 4, [](KfmFile& f) { f.faces[2].corners[1][0] = 8; },
         "Error reading keyframed model file"},
        {"negative vertex", 7, [](KfmFile& f) { f.faces[2].corners[1][0] = -1; }, "Error reading KFM model"},
        {"material 1 of 1", 4, [](KfmFile& f) { f.faces[3].material = 1; },
         "Error reading keyframed model file"},
        {"parts short of faces", 4,
         [](KfmFile& f) {
             // Five of the six faces are covered, which leaves the last one in no part.
             f.parts = {{0, 5}};
         },
         "Error reading keyframed model file"},
        {"parts past faces", 8,
         [](KfmFile& f) {
             // 5 + 2 = 7, one more than the faces there are.
             f.parts = {{0, 5}, {0, 2}};
         },
         "Error reading KFM model"},
        {"negative part", 4,
         [](KfmFile& f) {
             // 7 - 1 = 6 equals the number of faces, so a check of the sum alone would let this
             // through; the negative count has to be refused by itself.
             f.parts = {{0, 7}, {0, -1}};
         },
         "Error reading keyframed model file"},
        {"faces without frames", 4,
         [](KfmFile& f) {
             // The six faces stay and now have no vertices to refer to.
             f.frameCount = 0;
             f.vertices.clear();
         },
         "Error reading keyframed model file"},
        {"64-character material", 5, [](KfmFile& f) { f.materials[0] = std::string(64, 'x'); },
         "Error reading KFM model"},
        {"vertex count beyond the file", 4, [](KfmFile& f) { f.vertexCount = 1 << 28; },
         "Error reading keyframed model file"},
        {"frames beyond the file", 5, [](KfmFile& f) { f.frameCount = 1 << 30; }, "Error reading KFM model"},
        {"negative faces", 4, [](KfmFile& f) { f.vertexCount = -3; }, "Error reading keyframed model file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KfmFile file = cubeKfm(1, "m.raw", c.version);
        c.spoil(file);
        EXPECT_EQ(readKfm(file), c.text);
    }
    // A 63-character material name is the longest taken.
    KfmFile longest = cubeKfm(1, std::string(63, 'y'), 5);
    // With the terminator, 63 characters fill 64 bytes; the case above shows that one more is
    // refused.
    EXPECT_EQ(readKfm(longest), "");
    // Every cut of a binary file is a short read, of a text file a read error.
    for (int version : {4, 8}) {
        // The lantern serves for the version it is written in and the crate for the other one.
        // Neither is converted here, so the choice relies on the versions the fixtures set
        // themselves.
        const std::string whole = writeKfm(lanternKfm().version == version ? lanternKfm() : crateKfm());
        // Steps of 7 keep the number of reads down while the cuts still fall at varying places
        // inside the fields. The cut that loses just the last byte is not tried.
        for (size_t cut = 1; cut < whole.size() - 1; cut += 7) {
            CKeyFramedModel model;
            const std::string text = readKfm(whole.substr(0, cut), model);
            ASSERT_FALSE(text.empty()) << version << " cut at " << cut;
            // A read that fails part way must not leave faces behind, as later calls go by this
            // count.
            EXPECT_EQ(model.polyCount, 0);
        }
    }
}

TEST_F(KeyFramedModels, AMissingFileIsFatal) {
    CTempTree tree;
    CKeyFramedModel model;
    EXPECT_EQ(fatalTextOf([&] { model.load("nothere.kfm"); }), "Can't open keyframed model nothere.kfm");
}

TEST_F(KeyFramedModels, CubeNormalsPointOutOfTheCorners) {
    KfmFile file = cubeKfm(1, "m.raw", 8);
    file.vertices.push_back({0, 0, 0}); // used by no face
    // The vertex count has to be raised with the list, since it says how many rows make up a
    // frame.
    file.vertexCount = 9;
    CKeyFramedModel model;
    ASSERT_EQ(readKfm(writeKfm(file), model), "");
    // Three unit face normals x 65535 summed: (65535, 65535, 65535) / sqrt(3) per axis = 37836.37, truncated.
    for (int v = 0; v < 8; ++v)
        for (int a = 0; a < 3; ++a) {
            // Bit a of the vertex number tells its side on axis a. Vertex 5 is binary 101, so it
            // lies at +x, -y, +z and its normal must be (37836, -37836, 37836).
            const int sign = (v >> a) & 1 ? 1 : -1;
            EXPECT_EQ(model.vertexNormalList[v][a], sign * 37836) << v << " " << a;
        }
    // The sum for the unused vertex has length zero, so it must stay zero instead of being divided
    // by that length.
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(model.vertexNormalList[8][a], 0);
    // The text form's planes are computed: face 0 is the -x side at distance -256 x 65535.
    EXPECT_EQ(model.faceList[0].normal[0], -65535);
    // The plane's distance is the normal times a point on the face: -65535 x -256 = 16776960,
    // positive although the face lies on the negative side.
    EXPECT_EQ(model.faceList[0].distance, 256 * 65535);
}

TEST_F(KeyFramedModels, FramesAreClamped) {
    CKeyFramedModel model;
    ASSERT_EQ(readKfm(writeKfm(twoFrameCrate(4)), model), "");
    // Frame 5 falls back to the last frame, which starts 8 vertices in, and frame -3 to the first.
    EXPECT_EQ(model.getFrameVertices(5), model.vertexList + 8);
    EXPECT_EQ(model.getFrameVertices(-3), model.vertexList);
    EXPECT_EQ(model.getFrameVertices(1), model.vertexList + 8);
}

TEST_F(KeyFramedModels, TheManagerSharesModelsByNameAndFlushes) {
    CTempTree tree;
    tree.write("models/crate.kfm", writeKfm(crateKfm()));
    tree.write("models/lantern.kfm", writeKfm(lanternKfm()));
    // Must exist before the first load, because loading a model already asks for its textures.
    CModelRecorder recorder;
    CKeyFramedModel* crate = loadKeyFramedModel("crate.kfm");
    EXPECT_EQ(CModelRecorder::text(), "texture crate.raw; texture cratelid.raw");
    // Names match regardless of case, and the stored name keeps the spelling of the first load.
    EXPECT_EQ(loadKeyFramedModel("CRATE.KFM"), crate);
    EXPECT_STREQ(crate->name, "crate.kfm");
    CKeyFramedModel* lantern = loadKeyFramedModel("lantern.kfm");
    EXPECT_EQ(lantern, crate + 1);
    EXPECT_EQ(gKeyFrameModelCount, 2);

    CKeyFramedModelInstance instance;
    // Naming an instance does not bind it. Until preCache has run, asking for the model is fatal,
    // and the text quotes the name as the instance was given it.
    instance.setModelName("Lantern.kfm");
    EXPECT_EQ(fatalTextOf([&] { instance.getModelPtr(); }),
              "Tried to do something with model Lantern.kfm, but modelPtr not set.  "
              "(CKeyFramedModelInstance::preCache "
              "not called.");
    instance.preCache();
    EXPECT_EQ(instance.getModelPtr(), lantern);
    instance.partFlags[2] = 0;
    // Setting a name starts afresh even when it is the same one: the binding is dropped and the
    // hidden part is shown again.
    instance.setModelName("Lantern.kfm");
    EXPECT_EQ(instance.modelPtr, nullptr);
    EXPECT_EQ(instance.partFlags[2], 1);
    instance.preCache();

    // A flush empties every slot; the instance bound before counts as unbound even once slot 1 is refilled.
    flushKeyFramedModels();
    EXPECT_EQ(gKeyFrameModelCount, 0);
    EXPECT_EQ(lantern->polyCount, 0);
    // Loading in the opposite order swaps the slots, so the slot the instance was bound to now
    // holds the crate. An instance that trusted its old pointer would answer with the wrong model;
    // it has to refuse until preCache binds it again.
    EXPECT_EQ(loadKeyFramedModel("lantern.kfm"), crate);
    EXPECT_EQ(loadKeyFramedModel("crate.kfm"), lantern);
    EXPECT_FALSE(fatalTextOf([&] { instance.getModelPtr(); }).empty());
    instance.preCache();
    EXPECT_EQ(instance.getModelPtr(), crate);
}

TEST_F(KeyFramedModels, The257thModelIsFatal) {
    CTempTree tree;
    const std::string bytes = writeKfm(stakeKfm());
    // The same bytes serve for every file, as the manager tells models apart by name and gives
    // each name a slot of its own.
    for (int i = 0; i < 257; ++i)
        tree.write("models/m" + std::to_string(i) + ".kfm", bytes);
    CModelRecorder recorder;
    for (int i = 0; i < 256; ++i)
        ASSERT_NE(loadKeyFramedModel(("m" + std::to_string(i) + ".kfm").c_str()), nullptr);
    EXPECT_EQ(fatalTextOf([] { loadKeyFramedModel("m256.kfm"); }),
              "Can't load m256.kfm because keyFrame model manager is full.  (Size is 256)");
    // A full manager still finds what it holds; it is a new name that is refused.
    EXPECT_EQ(loadKeyFramedModel("M255.KFM"), &gKeyFrameModelManager[255]);
}

// Six faces over two materials in two parts: materials 0 0 1 | 1 0 1.
KfmFile twoPartBox() {
    KfmFile f = cubeKfm(1, "side.raw", 4);
    f.materials = {"side.raw", "top.raw"};
    // Chosen so that part 0 ends and part 1 begins with the same material, and part 1 changes
    // material at each face. This shows both a run that crosses no part border and a selection
    // carried over from one part to the next.
    const int materials[6] = {0, 0, 1, 1, 0, 1};
    for (int i = 0; i < 6; ++i)
        f.faces[static_cast<size_t>(i)].material = materials[i];
    f.parts = {{0, 3}, {0, 3}};
    return f;
}

TEST_F(KeyFramedModels, DrawingGoesPartByPartInMaterialRuns) {
    CKeyFramedModel model;
    ASSERT_EQ(readKfm(writeKfm(twoPartBox()), model), "");
    CModelRecorder recorder;
    const int savedShadow = gRenderer->shadowMode;
    // Null flags show all parts, and the mode of -1 asks for no particular drawing mode.
    model.draw(0, nullptr, -1);
    // Part 1 begins with material 1, which part 0's last run left current: nothing is selected there.
    EXPECT_EQ(CModelRecorder::text(),
              "rotate 8; light 8x4 n; texture side.raw; faces 2; texture top.raw; faces 1; "
              "faces 1; texture side.raw; faces 1; texture top.raw; faces 1");
    // Entry 3 is the first face call, after the rotation, the lighting and the texture. It starts
    // at face 0, while the last call starts at face 5.
    EXPECT_EQ(CModelRecorder::calls()[3].faces, model.faceList);
    EXPECT_NE(CModelRecorder::calls()[3].cullMode, 0);
    EXPECT_EQ(CModelRecorder::calls().back().faces, model.faceList + 5);

    CModelRecorder::calls().clear();
    // The entries not written out are zero, so part 1 alone is shown. With part 0 hidden nothing
    // has been selected yet, and part 1 must now select its first material itself.
    const int32_t flags[30] = {0, 1};
    // Called directly, this skips the rotation and the lighting, so entry 0 is a texture and entry
    // 1 the first faces. 0x267 is the 615 in the recorded text.
    model.drawPolygons(flags, 0x267);
    EXPECT_EQ(CModelRecorder::drawText(), "texture top.raw; faces 1 mode 615; texture side.raw; faces 1 mode "
                                          "615; texture top.raw; faces 1 mode 615");
    EXPECT_EQ(CModelRecorder::calls()[1].faces, model.faceList + 3);

    // In shadow mode nothing is selected and each part is one call.
    CModelRecorder::calls().clear();
    gRenderer->shadowMode = 1;
    model.drawPolygons(nullptr, -1);
    // The renderer is global, so the mode is put back before anything is checked.
    gRenderer->shadowMode = savedShadow;
    EXPECT_EQ(CModelRecorder::drawText(), "faces 3; faces 3");

    // A single-material model draws each shown part in one call after selecting material 0.
    CKeyFramedModel one;
    KfmFile single = cubeKfm(1, "one.raw", 4);
    single.parts = {{0, 2}, {0, 1}, {0, 3}};
    ASSERT_EQ(readKfm(writeKfm(single), one), "");
    CModelRecorder::calls().clear();
    const int32_t hideMiddle[30] = {1, 0, 1};
    one.drawPolygons(hideMiddle, -1);
    EXPECT_EQ(CModelRecorder::drawText(), "texture one.raw; faces 2; texture one.raw; faces 3");
    // The hidden part is skipped but its face still counts: the last part starts at face 2 + 1 =
    // 3.
    EXPECT_EQ(CModelRecorder::calls()[3].faces, one.faceList + 3);
}

TEST_F(KeyFramedModels, CullingFollowsTheModel) {
    CModelRecorder recorder;
    const CVantorRenderer saved = *gRenderer;
    CKeyFramedModel model;
    ASSERT_EQ(readKfm(writeKfm(lanternKfm()), model), "");
    // Both settings start opposite to what the lantern's drawing should show, so the checks below
    // see a real change: culling goes off for the face calls and clipping comes back on.
    gRenderer->planeCulling = 1;
    gRenderer->setClipping(0);
    model.drawPolygons(nullptr, -1);
    ASSERT_EQ(CModelRecorder::calls().size(), 6u);
    EXPECT_EQ(CModelRecorder::calls()[1].planeCulling, 0); // two-sided: no culling of either kind
    EXPECT_EQ(CModelRecorder::calls()[1].cullMode, 0);
    EXPECT_EQ(gRenderer->clipping, 1);
    // A model without faces leaves the renderer alone.
    CKeyFramedModel empty;
    // Cleared again so that an empty model touching the renderer would show. The call count must
    // also stay at six.
    gRenderer->setClipping(0);
    empty.draw(0, nullptr, -1);
    EXPECT_EQ(gRenderer->clipping, 0);
    EXPECT_EQ(CModelRecorder::calls().size(), 6u);
    *gRenderer = saved;
}

TEST_F(KeyFramedModels, InstancesDrawTheTruncatedFrame) {
    CTempTree tree;
    tree.write("models/two.kfm", writeKfm(twoFrameCrate(4)));
    CModelRecorder recorder;
    CKeyFramedModelInstance instance;
    instance.setModelName("two.kfm");
    // Drawing goes through the same binding check, so a named but unbound instance is fatal here
    // too.
    EXPECT_FALSE(fatalTextOf([&] { instance.draw(0, -1); }).empty());
    instance.preCache();
    CKeyFramedModel* model = instance.getModelPtr();
    int32_t(*drawn)[3] = nullptr;
    // A static local can be used in the hook without a capture. It keeps the vertex rows handed to
    // the rotation, which tell the frame that was drawn.
    static int32_t(*seen)[3];
    gModelServiceHook = [](const SModelServiceCall& c) {
        if (c.kind == SModelServiceCall::eRotate) seen = const_cast<int32_t(*)[3]>(c.points);
    };
    // 0.9 is cut to frame 0 and 1.9 to frame 1, not rounded to 2. 7.0 lies past the end and is
    // clamped to frame 1.
    for (float frame : {0.9f, 1.9f, 7.0f}) {
        instance.draw(frame, -1);
        drawn = seen;
        EXPECT_EQ(drawn, model->vertexList + (frame < 1 ? 0 : 8)) << frame;
    }
    // The hook is global and would otherwise stay in place for later tests.
    gModelServiceHook = nullptr;
}

// Every triangle of the model's faces in model space, tested one by one.
float bruteForceRay(const CKeyFramedModel& model, int frame, const CVector& start, const CVector& delta,
                    CVector* normal) {
    // 2.0 means no hit, the same answer rayIntersect gives, so misses can be compared directly as
    // well.
    float best = 2.0f;
    int32_t(*row)[3] = model.getFrameVertices(frame);
    auto at = [&](int i) { return CVector(row[i][0] / 256.0f, row[i][1] / 256.0f, row[i][2] / 256.0f); };
    for (int f = 0; f < model.polyCount; ++f) {
        const SModelFace& face = model.faceList[f];
        // Splits a face into a fan around its first corner: a quad gives corners 0 1 2 and 0 2 3.
        for (int k = 2; k < face.count; ++k) {
            CVantorTriangle tri;
            tri.setTriangle(at(face.entries[0].index), at(face.entries[k - 1].index),
                            at(face.entries[k].index));
            const float t = tri.intersectSegment(start, delta);
            // Keeps the smallest fraction along the segment. On a tie the later triangle wins, and
            // its normal is reported with the sign turned.
            if (t >= 0 && t <= 1 && t <= best) {
                best = t;
                *normal = -tri.normal;
            }
        }
    }
    return best;
}

TEST_F(KeyFramedModels, RayTestsMatchEveryTriangle) {
    CKeyFramedModel withList, without;
    ASSERT_EQ(readKfm(writeKfm(lanternKfm()), withList), "");
    KfmFile plain = lanternKfm();
    // Without the flag no triangle list is built, so the same queries run on the faces themselves.
    // The two models cover both ways of answering.
    plain.collision = 0;
    ASSERT_EQ(readKfm(writeKfm(plain), without), "");
    ASSERT_EQ(without.collisionTriList, nullptr);
    // A turned list (left by a floor query at other angles) answers in model space all the same.
    float h = -10;
    withList.getFloorHeight(0, CVector(0, 5, 0), 0.1f, &h, CVector(0.3f, 1.1f, -0.2f));
    uint32_t seed = 12345;
    auto next = [&] {
        // A fixed seed makes the sequence repeat on each run, and unsigned arithmetic wraps
        // without undefined behaviour. Sixteen of the middle bits are taken, giving 0 to 1 with
        // both ends included.
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    int hits = 0;
    for (int i = 0; i < 800; ++i) {
        const CVector start(next() * 4 - 2, next() * 4 - 1, next() * 4 - 2);
        const CVector end(next() * 4 - 2, next() * 4 - 1, next() * 4 - 2);
        CVector want{0, 0, 0}, got{0, 0, 0}, got2{0, 0, 0};
        const float expected = bruteForceRay(withList, 0, start, end - start, &want);
        const float a = withList.rayIntersect(0, start, end - start, &got);
        const float b = without.rayIntersect(0, start, end - start, &got2);
        // The list was turned by the floor query above, so rounding is allowed for here. The model
        // without a list must match the triangle test exactly.
        EXPECT_NEAR(a, expected, 1e-4f) << i;
        EXPECT_EQ(b, expected) << i;
        if (expected <= 1) {
            ++hits;
            EXPECT_NEAR((got - want).length(), 0, 1e-4f) << i;
            EXPECT_EQ(got2, want) << i;
        }
    }
    // Guards against a test that passes because nearly all segments miss and no normals are
    // compared.
    EXPECT_GT(hits, 50);
    // A segment that misses the frame box answers 2.0 at once; ends exactly on the surface count.
    CVector n;
    EXPECT_EQ(withList.rayIntersect(0, CVector(5, 5, 5), CVector(1, 0, 0), &n), 2.0f);
    CKeyFramedModel crate;
    ASSERT_EQ(readKfm(writeKfm(crateKfm()), crate), "");
    EXPECT_FLOAT_EQ(crate.rayIntersect(0, CVector(0, 2.5f, 0), CVector(0, -1, 0), &n), 1.0f);
    EXPECT_EQ(n, CVector(0, 1, 0));
}

TEST_F(KeyFramedModels, FloorAndSweepUseTheListTurnedOnlyForNewAngles) {
    CKeyFramedModel crate;
    ASSERT_EQ(readKfm(writeKfm(crateKfm()), crate), "");
    float h = -5;
    EXPECT_EQ(crate.getFloorHeight(0, CVector(0.2f, 3, 0.1f), 0.2f, &h, CVector(0, 0, 0)), 1);
    EXPECT_FLOAT_EQ(h, 1.5f);
    // Mark a triangle: the same angles keep it, other angles rebuild the whole list.
    crate.collisionTriList[0].corner0 = CVector(99, 99, 99);
    h = -5;
    crate.getFloorHeight(0, CVector(0, 3, 0), 0.2f, &h, CVector(0, 0, 0));
    EXPECT_EQ(crate.collisionTriList[0].corner0, CVector(99, 99, 99));
    const float quarter = 3.14159265f / 2;
    SCylinderSweep sweep;
    initCylinderSweep(&sweep, -3, 0, 4, 0, 0.25f, 0.5f, 1.0f);
    crate.intersectCylinderXZ(0, &sweep, CVector(0, quarter, 0));
    // The quarter turn differs from the stored angles, so the list is rebuilt, the marker is
    // overwritten and the new angles are remembered for the next query.
    EXPECT_NE(crate.collisionTriList[0].corner0, CVector(99, 99, 99));
    EXPECT_EQ(crate.collisionAngles, CVector(0, quarter, 0));
    // The cylinder meets the -x side at x = -0.75 - 0.25 = -1.0 after 2 of its 4 units.
    EXPECT_NEAR(sweep.fraction, 0.5f, 1e-4f);
    // A model without a list refuses the queries.
    CKeyFramedModel stake;
    ASSERT_EQ(readKfm(writeKfm(stakeKfm()), stake), "");
    // The model was read from memory, so the name that the texts quote is set by hand.
    std::strcpy(stake.name, "stake_b.kfm");
    EXPECT_EQ(
        fatalTextOf([&] { stake.getFloorHeight(0, CVector(0, 0, 0), 1, &h, CVector(0, 0, 0)); }),
        "Tried to call CKeyFramedModel::getFloorHeight for model stake_b.kfm but this model does not have a "
        "collision triangle list!");
    EXPECT_EQ(
        fatalTextOf([&] { stake.intersectCylinderXZ(0, &sweep, CVector(0, 0, 0)); }),
        "Tried to call CKeyFramedModel::intersectCylinderXZ for model stake_b.kfm but this model does not "
        "have a collision triangle list!");
}

TEST_F(KeyFramedModels, FansGiveTwoTrianglesAQuad) {
    KfmFile file = stakeKfm();
    file.version = 4;
    // Asks for the triangle list, which the stake lacks by default; version 4 is used above
    // because version 3 has no such flag.
    file.collision = 1;
    file.faces.push_back({0, 0, {}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}}); // the base, a quad
    // The new base raises the part's count to five faces, as the counts must match the faces.
    file.parts[0][1] = 5;
    CKeyFramedModel model;
    ASSERT_EQ(readKfm(writeKfm(file), model), "");
    // Four triangular sides give one triangle each and the base gives two, so the base's second
    // half is entry 5.
    EXPECT_EQ(model.collisionTriCount, 6);
    // The quad (A B C D) gives (A B C) and (A C D).
    const CVantorTriangle& second = model.collisionTriList[5];
    EXPECT_EQ(second.corner0, CVector(-0.0625f, -0.0625f, 0));
    EXPECT_EQ(second.corner1, CVector(0.0625f, 0.0625f, 0));
    EXPECT_EQ(second.corner2, CVector(-0.0625f, 0.0625f, 0));
}

} // namespace
