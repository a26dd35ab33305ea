/*
 * Checks how binary models made of tagged records are loaded, validated and animated. Models are
 * composed with CRuruWriter, written to a temporary tree and read back through fetchModel, so the
 * writer, the loader, the size walk and the check must agree on one byte layout. The plane and
 * extent routines are called directly on small inputs that can be worked by hand. The key-frame
 * tests add four linked files and the global gAnimationClock, which is put back to 0 after each of
 * them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/2d/display_list.h"
#include "engine/render/ruru_model.h"
#include "tests/fixtures/fatal_catch.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/ruru_writer.h"
#include "tests/fixtures/temp_tree.h"

namespace {

const int32_t kUpPlane[4] = {0, 65535, 0, 0};

// One record of every kind with a size rule, in a plain model.
std::vector<uint8_t> everyKindModel() {
    CRuruWriter body;
    body.position(256, 512, -768)
        .normals(0, {0, 65536, 0, 0, 0, 65536, 65536, 0, 0, 0, 65536, 0})
        .uvs(0, {0, 0, 0x10000, 0, 0x10000, 0x10000, 0, 0x10000})
        .uBlock(0, {1, 2, 3, 4})
        .colour(static_cast<int32_t>(0x80102030))
        .opacity(0x8000)
        .texture("stone.raw")
        .longTexture("a-long-texture-name.raw")
        .animatedTexture({"fire1.raw", "fire2.raw"}, 10)
        .polyline({0, 1, 2, 3})
        .face(41, {{0, 0, 0}, {1, 0x10000, 0}, {2, 0x10000, 0x10000}}, kUpPlane)
        .face(24, {{0, 0, 0}, {1, 0x10000, 0}, {2, 0x10000, 0x10000}, {3, 0, 0x10000}})
        .poly(25, {0, 1, 2})
        .poly(7, {3, 2, 1, 0}, kUpPlane)
        .face(66, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    return plainModel({0, 0, 0, 256, 0, 0, 256, 256, 0, 0, 256, 0}, body);
}

// ScopedFatalThrow must be alive around run(), as it makes a fatal error arrive as
// FatalErrorException. If run() returns normally, the last return is reached and a comparison with
// an expected message fails.
std::string fatalOf(const std::function<void()>& run) {
    ScopedFatalThrow fatal;
    try {
        run();
    } catch (const FatalErrorException& e) {
        return e.what();
    }
    return "";
}

class RuruModel : public ::testing::Test {
  protected:
    CTempTree tree;
    void SetUp() override { installFileHooks(); }
};

// A size rule that is off by one word would make the walk read its next opcode from the wrong
// place, so the record count or the final offset would no longer match.
TEST_F(RuruModel, WriterFetchAndSizeWalkGiveTheSameBytes) {
    const std::vector<uint8_t> bytes = everyKindModel();
    writeModelFile(tree.root(), "every.rur", bytes);
    uint8_t* model = fetchModel("every.rur");
    ASSERT_EQ(std::memcmp(model, bytes.data(), bytes.size()), 0);
    size_t offset = 0;
    int records = 0;
    // Each record starts with a 32-bit opcode and 0 ends the model. RURUSize must count the opcode
    // word too, because its result leads from one record's start to the next.
    while (*reinterpret_cast<const int32_t*>(model + offset) != 0) {
        offset += static_cast<size_t>(RURUSize(model + offset));
        ++records;
    }
    // 15 records come from the body and two from plainModel. The end record is a lone zero word,
    // so the walk stops 4 bytes before the end of the data.
    EXPECT_EQ(records, 17);
    EXPECT_EQ(offset + 4, bytes.size());
    byteSwapModel(model, static_cast<int>(bytes.size()));
    EXPECT_EQ(std::memcmp(model, bytes.data(), bytes.size()), 0);
    freeModel(model);
}

TEST_F(RuruModel, TheCheckRefusesEveryFileThatWouldBeReadPastItsEnd) {
    const std::vector<int32_t> quad = {0, 0, 0, 256, 0, 0, 256, 256, 0, 0, 256, 0};
    // Sixteen characters leave no room for the terminating zero of a 16-byte name; four copies do
    // the same to the 64 characters of a long one.
    const std::string sixteen = "ABCDEFGHIJKLMNOP";
    // Each entry breaks one rule in an otherwise plain model. For example, four vertices from
    // 19999 would fill slots 19999 to 20002, and two keys of 10 ticks cover times 0 to 19, so time
    // 20 is refused.
    struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"two bytes", {20, 0}},
        {"first record not scale or key frames", CRuruWriter().position(0, 0, 0).end().bytes()},
        {"no end record", [&] { auto b = plainModel(quad, CRuruWriter()); b.resize(b.size() - 4); return b; }()},
        {"face count past the end", [&] {
             // The face header is written word by word because face() takes its count from the
             // entries it is given. The 16 zero bytes added next are far fewer than 1000 entries
             // need.
             auto b = CRuruWriter().scale(65536).vertices(0, quad).word(41).word(1000).bytes();
             b.resize(b.size() + 16);
             return b;
         }()},
        {"negative polygon count", plainModel(quad, CRuruWriter().word(7).word(-1).word(0).word(0).word(0).word(0))},
        {"face index past the vertex table", plainModel(quad, CRuruWriter().face(41, {{0, 0, 0}, {1, 0, 0}, {20000, 0, 0}}))},
        {"negative poly index", plainModel(quad, CRuruWriter().poly(25, {0, -1, 2}))},
        {"opcode-66 index past the table", plainModel(quad, CRuruWriter().face(66, {{0, 0, 0}, {1, 0, 0}, {20000, 0, 0}}))},
        {"polyline index past the table", plainModel(quad, CRuruWriter().polyline({0, 20000}))},
        {"vertex block past the table", CRuruWriter().scale(65536).vertices(19999, quad).end().bytes()},
        {"uv block from a negative vertex", plainModel(quad, CRuruWriter().uvs(-1, {0, 0}))},
        {"scale of 0", CRuruWriter().scale(0).vertices(0, quad).end().bytes()},
        {"texture name not ended", plainModel(quad, CRuruWriter().texture(sixteen))},
        {"long texture name not ended", plainModel(quad, CRuruWriter().longTexture(sixteen + sixteen + sixteen + sixteen))},
        {"animated texture of no frames", plainModel(quad, CRuruWriter().animatedTexture({}, 10))},
        {"animated texture of 0 ticks", plainModel(quad, CRuruWriter().animatedTexture({"a.raw"}, 0))},
        {"animated frame name of 16", plainModel(quad, CRuruWriter().animatedTexture({sixteen}, 10))},
        {"no keys", CRuruWriter().keyFrames({}, 10).end().bytes()},
        {"17 keys", [] { auto b = CRuruWriter().keyFrames({"a.rur"}, 10).end().bytes(); b[8] = 17; return b; }()},
        {"0 ticks per key", CRuruWriter().keyFrames({"a.rur"}, 0).end().bytes()},
        {"time past the keys", CRuruWriter().keyFrames({"a.rur", "b.rur"}, 10, 20).end().bytes()},
        {"empty key name", CRuruWriter().keyFrames({"a.rur", ""}, 10).end().bytes()},
        {"key name not ended", CRuruWriter().keyFrames({sixteen}, 10).end().bytes()},
        {"opcode 19", plainModel(quad, CRuruWriter().word(19).word(0))},
        {"opcode 67", plainModel(quad, CRuruWriter().word(67).word(0))},
    };
    for (const auto& c : cases) {
        // The same bytes go to the check directly and then through the loader, which must turn the
        // refusal into a fatal error naming the file.
        EXPECT_NE(checkModel(c.bytes.data(), c.bytes.size()), "") << c.what;
        writeModelFile(tree.root(), "bad.rur", c.bytes);
        EXPECT_EQ(fatalOf([] { fetchModel("bad.rur"); }), "Invalid model: bad.rur") << c.what;
    }
    // The polygon kinds without a size rule are stepped past as polygon records.
    const auto stepped =
        plainModel(quad, CRuruWriter().poly(35, {0, 1, 2}).poly(58, {0, 1, 2, 3}).poly(40, {2, 1, 0}));
    EXPECT_EQ(checkModel(stepped.data(), stepped.size()), "");
}

TEST_F(RuruModel, LoadFailuresAreTheirFatalTexts) {
    EXPECT_EQ(fatalOf([] { fetchModel("missing.rur"); }), "Unable to get file size: missing.rur");
    // shape.tmd is never written, yet the message is about the kind of model, so the extension is
    // judged before the file is looked for.
    EXPECT_EQ(fatalOf([] { fetchModel("shape.tmd"); }), "modelStruct not supported");
    writeModelFile(tree.root(), "part.rur", CRuruWriter().position(0, 0, 0).end().bytes());
    // A position record cannot lead a model, so its first 8 bytes are refused. Asking the same
    // small file for 400 bytes gives the read error instead, so a short read is reported ahead of
    // a bad first record.
    EXPECT_EQ(fatalOf([] { fetchModelPart("part.rur", 8); }), "Bad model!");
    EXPECT_EQ(fatalOf([] { fetchModelPart("part.rur", 400); }), "Model read hose");
    const std::vector<uint8_t> model = plainModel({1, 2, 3}, CRuruWriter());
    writeModelFile(tree.root(), "m.rur", model);
    uint8_t* part = fetchModelPart("m.rur", 8);
    EXPECT_EQ(std::memcmp(part, model.data(), 8), 0);
    // A zero word follows the 8 bytes that were read, so a record walk over the part ends there.
    EXPECT_EQ(*reinterpret_cast<int32_t*>(part + 8), 0);
    freeModel(part);
}

// Both routines get the same three vertices. The exact results lie just below whole numbers, which
// makes rounding (20724, 62172) and truncation (20723, 62171) give different values.
TEST_F(RuruModel, PlanesRoundForFacesAndTruncateForPolygons) {
    // A(1,0,0) B(1,0,1) C(4,-1,1): (B - A) x (C - B) = (1, 3, 0), so the normal is (1, 3, 0)/sqrt 10 x 65535
    // = (20723.99, 62171.96, 0) and the distance 20723.99.
    const int32_t vertices[] = {1, 0, 0, 1, 0, 1, 4, -1, 1, 5, 5, 5};
    auto face = CRuruWriter().face(24, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}).bytes();
    auto poly = CRuruWriter().poly(25, {0, 1, 2}).bytes();
    calcFacePlane(vertices, 4, reinterpret_cast<SFaceRecord*>(face.data()));
    calcPolyPlane(vertices, 4, reinterpret_cast<SPolyRecord*>(poly.data()));
    const auto* f = reinterpret_cast<const SFaceRecord*>(face.data());
    const auto* p = reinterpret_cast<const SPolyRecord*>(poly.data());
    EXPECT_EQ(f->normal[0], 20724);
    EXPECT_EQ(f->normal[1], 62172);
    EXPECT_EQ(f->normal[2], 0);
    EXPECT_EQ(f->distance, 20724);
    EXPECT_EQ(p->normal[0], 20723);
    EXPECT_EQ(p->normal[1], 62171);
    EXPECT_EQ(p->distance, 20723);
    // Three coinciding vertices: a zero normal and distance, never culled.
    auto flat = CRuruWriter().face(24, {{3, 0, 0}, {3, 0, 0}, {3, 0, 0}}).bytes();
    calcFacePlane(vertices, 4, reinterpret_cast<SFaceRecord*>(flat.data()));
    const auto* z = reinterpret_cast<const SFaceRecord*>(flat.data());
    EXPECT_EQ(z->normal[0] | z->normal[1] | z->normal[2] | z->distance, 0);
    // An index outside the vertices leaves the plane alone.
    auto outside = CRuruWriter().poly(25, {0, 1, 9}, kUpPlane).bytes();
    // Index 9 is past the 4 vertices. The record starts out with kUpPlane, so a remaining 65535
    // shows that nothing was stored.
    calcPolyPlane(vertices, 4, reinterpret_cast<SPolyRecord*>(outside.data()));
    EXPECT_EQ(reinterpret_cast<const SPolyRecord*>(outside.data())->normal[1], 65535);
}

TEST_F(RuruModel, ExtentsScaleByTheMagnify) {
    // Scale 0.5: f = (0x7FFFFFFF / 32768) x 2 = 131070, so a coordinate v becomes (v x 131070) >> 16.
    const auto bytes = CRuruWriter().scale(32768).vertices(0, {-100, 0, 10, 300, 40, 20}).end().bytes();
    // The factor is slightly under 2 and the shift rounds down: 300 gives 599.99 and then 599,
    // while -100 gives -199.997 and then -200.
    const SModelExtents e = computeModelExtents(bytes.data());
    EXPECT_EQ(e.minimum[0], -200);
    EXPECT_EQ(e.maximum[0], 599);
    EXPECT_EQ(e.mean[0], 199);
    EXPECT_EQ(e.maximum[1], 79);
    EXPECT_EQ(e.minimum[2], 19);
    EXPECT_EQ(e.magnitude[0], 599);
    EXPECT_EQ(e.magnitude[2], 39);
    EXPECT_EQ(e.radius, 605); // sqrt(599^2 + 79^2 + 39^2) = 605.44
}

class KeyFrames : public RuruModel {
  protected:
    // The base (key 0) and keys 1..3: two vertices whose x is 1000, 2000, 4000, 8000 by key.
    void writeKeys(int32_t key3Scale = 65536) {
        const int32_t xs[] = {1000, 2000, 4000, 8000};
        CRuruWriter base;
        base.scale(65536)
            .vertices(0, {xs[0], 0, 0, xs[0], 256, 0})
            .marker()
            .face(24, {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}})
            .end();
        writeModelFile(tree.root(), "k0.rur", base.bytes());
        for (int i = 1; i < 4; ++i) {
            // The stored x grows with the scale so that key 3 keeps its shape: at 131072 the
            // factor is 2 and 16000 stands for 8000. The division is in whole numbers, so
            // key3Scale has to be a multiple of 65536.
            const int32_t x = i == 3 ? xs[i] * (key3Scale / 65536) : xs[i];
            writeModelFile(tree.root(), "k" + std::to_string(i) + ".rur",
                           CRuruWriter()
                               .scale(i == 3 ? key3Scale : 65536)
                               .vertices(0, {x, 0, 0, x, 256, 0})
                               .end()
                               .bytes());
        }
    }
    // A key-frame model in its own block, as fetchModel gives one; freeModel releases what it binds.
    static uint8_t* record(int32_t time) {
        const auto bytes =
            CRuruWriter().keyFrames({"k0.rur", "k1.rur", "k2.rur", "k3.rur"}, 100, time).end().bytes();
        auto* model = static_cast<uint8_t*>(std::malloc(bytes.size()));
        std::memcpy(model, bytes.data(), bytes.size());
        return model;
    }
    static int32_t baseX(SKeyFrameRecord* r) {
        // Skips the 8-byte scale record and the 12-byte head of the vertex record to reach x of
        // the first vertex. The key models must already be bound, by setupKeyFrames or
        // animateKeyFrames.
        return reinterpret_cast<const int32_t*>(keyFrameModels(r)->base + 8 + 12)[0];
    }
    // The clock is global, so a value set by one test would otherwise feed the times of later
    // ones.
    void TearDown() override { gAnimationClock = 0; }
};

TEST_F(KeyFrames, AtAWholeKeyTheBaseTakesThatKey) {
    writeKeys();
    for (int k = 0; k < 4; ++k) {
        uint8_t* model = record(k * 100);
        auto* r = reinterpret_cast<SKeyFrameRecord*>(model);
        animateKeyFrames(r);
        EXPECT_EQ(baseX(r), (1000 << k)) << k;
        freeModel(model);
        EXPECT_EQ(keyFrameModels(r), nullptr);
    }
}

TEST_F(KeyFrames, PositionThreeAndAHalfOfFourBlendsKeysTwoThreeZeroAndOne) {
    writeKeys();
    uint8_t* model = record(350);
    auto* r = reinterpret_cast<SKeyFrameRecord*>(model);
    // The clock has no effect on this pose: animateKeyFrames blends at the stored time 350 and
    // only then replaces it from the clock.
    gAnimationClock = 1234;
    animateKeyFrames(r);
    // Weights at t = 0.5: -4096, 36864, 36864, -4096 (x 65536) over keys 2, 3, 0, 1:
    // -250 + 4500 + 562 - 125.
    EXPECT_EQ(baseX(r), 4687);
    // 1234 wraps round the cycle of 4 keys x 100 ticks to 34.
    EXPECT_EQ(r->time, 1234 % 400);
    // The base's face plane follows its moved vertices: (4687,0,0) (4687,256,0) (4687,0,0) is degenerate.
    const auto* face = reinterpret_cast<const SFaceRecord*>(keyFrameModels(r)->base + 8 + 36 + 12);
    EXPECT_EQ(face->normal[0] | face->normal[1] | face->normal[2], 0);
    freeModel(model);
}

TEST_F(KeyFrames, AKeyOfTwiceTheScaleIsHalvedOnceOnly) {
    writeKeys(131072); // key 3 stores x = 16000 at scale 2.0
    uint8_t* model = record(300);
    auto* r = reinterpret_cast<SKeyFrameRecord*>(model);
    // Binding twice must not rescale twice: a second halving would leave 4000 in place of 8000.
    setupKeyFrames(r);
    setupKeyFrames(r);
    animateKeyFrames(r);
    EXPECT_EQ(baseX(r), 8000);
    freeModel(model);
}

TEST_F(KeyFrames, KeysThatDoNotMatchTheBaseAreFatal) {
    writeKeys();
    // This has to follow writeKeys, which writes its own k2.rur. The new file has three vertices
    // against the base's two, so they cannot be blended pair by pair.
    writeModelFile(tree.root(), "k2.rur",
                   CRuruWriter().scale(65536).vertices(0, {1, 2, 3, 4, 5, 6, 7, 8, 9}).end().bytes());
    uint8_t* model = record(0);
    auto* r = reinterpret_cast<SKeyFrameRecord*>(model);
    EXPECT_EQ(fatalOf([&] { setupKeyFrames(r); }), "Key frame vertex mismatch");
    freeModel(model);
}

} // namespace
