// The set at play end to end, headless in software: the two-room set through the real loader and scene
// build; an actor walks from the first room into the second while the set processes, the director
// chooses and the set renders every frame. The cut to the second room's camera comes on the first frame
// the walker stands in that room's director box; every frame shows the current camera's backdrop; the
// thumbnail cache holds three cameras and each camera shown has its fog cache; a camera's visibility list
// is captured at its first view and reused; loading the set again writes no cache. With a filtered spot
// light added over the first room and shadows on, a walking box throws its shadow through the window pane
// and the shadow walks with it; a placed light cone is drawn in the second pass (golden frames of both).
// A water tile size out of bounds is bounded when a view is prepared.
#include "core/items/light_cone.h"
#include "core/light/filter.h"
#include "core/path/world_grid.h"
#include "core/set/director.h"
#include "core/set/water.h"
#include "core/set/zthumb.h"
#include "engine/2d/buffer_ops.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"
#include "tests/core/set/console_text.h"
#include "tests/core/set/set_frame_fixture.h"
#include "tests/fixtures/art_texture_writer.h"
#include "tests/fixtures/backdrop_writer.h"
#include "tests/fixtures/demo_lights.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/gore_art.h"
#include "tests/fixtures/two_room_set.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Walks along +x at 4 units a second.
class Walker : public FrameActor {
  public:
    explicit Walker(const CVector& at) : FrameActor("walker", at) {}
    void process(float dt) override { position.x += 4.0f * dt; }
};

ino_t inodeOf(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0 ? s.st_ino : 0;
}

class SetComponent : public SetFrameTest {
  protected:
    void SetUp() override {
        SetFrameTest::SetUp();
        savedDirector_ = gDirector;
        savedWaterLevel_ = gWater.level;
        savedWaterTile_ = gWater.tileSize;
        gDirector = SDirectorState();
        gGame.frameTime = 0.0625f;
        ASSERT_TRUE(writeTwoRoomSet(tree.root(), "tworooms.set"));
        ASSERT_TRUE(writeGoreArt(tree.root())); // the blood passes select their textures
        // The water plane's sixteen frames and the bullet-hole decal, drawn through the texture cache.
        std::vector<std::string> textures = {"BHOLE.RAW"};
        for (int i = 0; i < 16; ++i)
            textures.push_back("WATER" + std::to_string(i) + ".RAW");
        for (const std::string& name : textures)
            writeArtTexture8(tree.root(), name, std::vector<uint8_t>(64 * 64, 3),
                             std::vector<uint8_t>(768, 90));
        ownsTextures_ = gTextureCache == nullptr;
        if (ownsTextures_) initTexture();
        // One flat colour per camera: red, green, blue.
        const uint8_t colours[3][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}};
        const char* names[3] = {"roomA1", "roomA2", "roomB1"};
        for (int c = 0; c < 3; ++c) {
            std::vector<uint8_t> palette(768, 0);
            for (int k = 0; k < 3; ++k)
                palette[3 + k] = colours[c][k];
            writeBackdrop(tree, names[c], std::vector<uint8_t>(640 * 480, 1), palette);
        }
    }
    void TearDown() override {
        set->releaseScene();
        set->setActors.count = set->renderedActors.count = 0;
        gWorldGrid.clear();
        gDirector = savedDirector_;
        gWater.level = savedWaterLevel_; // the set's water plane
        gWater.tileSize = savedWaterTile_;
        if (ownsTextures_) close3DTextures();
        SetFrameTest::TearDown();
    }
    // The dominant channel of the frame away from the walker: 0 red, 1 green, 2 blue.
    int frameHue() const {
        const uint32_t p = target.pixel(4, 4);
        const int channel[3] = {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF),
                                static_cast<int>(p & 0xFF)};
        int best = 0;
        for (int k = 1; k < 3; ++k)
            if (channel[k] > channel[best]) best = k;
        return channel[best] > channel[(best + 1) % 3] ? best : -1;
    }
    SDirectorState savedDirector_;
    bool ownsTextures_ = false;
    float savedWaterLevel_ = 0.0f, savedWaterTile_ = 0.0f;
};

TEST_F(SetComponent, AWalkerCrossesIntoTheSecondRoomAndTheDirectorCuts) {
    set->load("tworooms.set");
    ASSERT_EQ(set->cameraCount, 3);
    EXPECT_EQ(tree.read("data/tworooms.zth").size(), 12288u * 3u);
    const ino_t thumbs = inodeOf(tree.root() + "/data/tworooms.zth");
    set->initScene();
    Walker walker(CVector(30, 0, 20));
    set->setActors.actors[set->setActors.count++] = &walker;
    set->buildActorClassLists();

    // The walker enters the second room's box (x 41 on) after its 44th step: frame 43.
    int cutAt = -1, captured0 = 0;
    int32_t* list0 = nullptr;
    for (int frame = 0; frame < 60; ++frame) {
        set->process();
        set->chooseCamera(&walker, frame == 0 ? 1 : 0);
        if (frame == 0) {
            ASSERT_EQ(set->currentCamera, 0);
            captured0 = set->cameras[0].pvsCount;
            list0 = set->cameras[0].pvsList;
            EXPECT_GT(captured0, 0) << "the first view captures its visibility list";
        }
        if (cutAt < 0 && set->currentCamera != 0) cutAt = frame;
        set->render();
        // The first render after the load only clears the frame.
        if (frame > 0) EXPECT_EQ(frameHue(), set->currentCamera == 0 ? 0 : 2) << "frame " << frame;
    }
    EXPECT_EQ(cutAt, 43);
    EXPECT_EQ(set->currentCamera, 2);
    EXPECT_GT(set->cameras[2].pvsCount, 0);
    EXPECT_TRUE(tree.exists("backdrop/roomA1.fog"));
    EXPECT_TRUE(tree.exists("backdrop/roomB1.fog"));
    EXPECT_FALSE(tree.exists("backdrop/roomA2.fog")) << "never shown";

    // Back to the first camera: its list is reused as captured.
    set->setCameraView(0);
    EXPECT_EQ(set->cameras[0].pvsList, list0);
    EXPECT_EQ(set->cameras[0].pvsCount, captured0);

    // A second run over the same files writes no cache.
    const ino_t fog0 = inodeOf(tree.root() + "/backdrop/roomA1.fog"),
                fog2 = inodeOf(tree.root() + "/backdrop/roomB1.fog");
    set->releaseScene();
    set->load("tworooms.set");
    set->initScene();
    set->setCameraView(0);
    set->setCameraView(2);
    EXPECT_EQ(inodeOf(tree.root() + "/data/tworooms.zth"), thumbs);
    EXPECT_EQ(inodeOf(tree.root() + "/backdrop/roomA1.fog"), fog0);
    EXPECT_EQ(inodeOf(tree.root() + "/backdrop/roomB1.fog"), fog2);
}

} // namespace

namespace {

// The set file gives each view its wind through the fog block the view uses: the set's own block for a
// camera of the set environment, the camera's block otherwise. The wind follows the view as it changes.
TEST_F(SetComponent, EachViewBlowsTheDriftOfItsFog) {
    SSetFile file = twoRoomSet();
    file.fog.fogVel[0] = 0.0f, file.fog.fogVel[1] = 0.5f, file.fog.fogVel[2] = -3.0f;
    tree.write("models/windy.set", writeSetFile(file));
    set->load("windy.set");
    ASSERT_EQ(set->cameraCount, 3);
    set->wind = CVector(9, 9, 9);
    set->initScene();
    EXPECT_EQ(set->wind, CVector(0, 0.5f, -3)) << "the scene starts in the set's environment";
    const struct {
        int camera;
        CVector wind;
    } views[] = {{1, {0.25f, 0, 0}}, {0, {0, 0.5f, -3}}, {1, {0.25f, 0, 0}}, {2, {0, 0.5f, -3}}};
    for (const auto& view : views) {
        set->setCameraView(view.camera);
        EXPECT_EQ(set->wind, view.wind) << "camera " << view.camera;
    }
}

} // namespace

namespace {

// The water plane's tile size is bounded when a view is prepared, with a console line naming the size
// used. The two rooms' grid is 88 wide and 56 deep: the field reaches 1.1 x 44 = 48.4 from the centre,
// and 64 tiles each way take tiles of at least 48.4 / 63. A smaller size would test tiles by the
// billion (or overflow the tile count); a huge one would overflow the corners' fixed-point coordinates.
// The plane lies far below the rooms: tiny tiles there are all out of view.
TEST_F(SetComponent, AWaterTileSizeOutOfBoundsIsBoundedWhenAViewIsPrepared) {
    const struct {
        float size, used;
        const char* line; // nullptr: the size stands
    } cases[] = {
        {0.002f, 48.4f / 63, "Water tile size 0.002 is too small for this set: using 0.768254"},
        {1e-30f, 48.4f / 63, "Water tile size 1e-30 is too small for this set: using 0.768254"},
        {48.4f / 64, 48.4f / 63, "is too small for this set"}, // exactly 65 tiles each way
        {0.77f, 0.77f, nullptr},                               // 63 each way
        {64, 64, nullptr},
        {1e30f, 65536, "Water tile size 1e+30 is too large: using 65536"},
        {INFINITY, 65536, "Water tile size inf is too large: using 65536"},
    };
    set->load("tworooms.set");
    set->initScene();
    gWater.level = -5000;
    for (const auto& c : cases) {
        gConsole->clear();
        gWater.tileSize = c.size;
        set->setCameraView(0);
        EXPECT_FLOAT_EQ(gWater.tileSize, c.used) << c.size;
        EXPECT_TRUE(consoleShows("Vis water tiles : ")) << consoleText();
        EXPECT_EQ(consoleShows(c.line ? c.line : "Water tile size"), c.line != nullptr) << c.size << "\n"
                                                                                        << consoleText();
    }
}

} // namespace

namespace {

// With the render debug switch on, the frame ends with the director's overlay: each camera's thumbnail as
// grey (white where the thumbnail saw nothing), highest score first, 178 lines above the bottom.
TEST_F(SetComponent, TheDebugSwitchShowsTheDirectorsThumbnailsOverTheFrame) {
    set->load("tworooms.set");
    set->initScene();
    Walker walker(CVector(60, 0, 20));
    set->setActors.actors[set->setActors.count++] = &walker;
    set->buildActorClassLists();
    set->chooseCamera(&walker, 1);
    ASSERT_EQ(set->currentCamera, 2);
    set->render(); // the first render after the load clears the frame
    set->render();
    const int top = 240 - 178, left = 2;
    const uint32_t under = target.pixel(left + 20, top + 20);

    gGame.showRenderDebug = 1;
    set->render();
    // Camera 2 scored best: its thumbnail comes first.
    int best = 0;
    for (int c = 1; c < 3; ++c)
        if (gDirector.scores[c] > gDirector.scores[best]) best = c;
    EXPECT_EQ(best, 2);
    int grey = 0, differs = 0, walls = 0;
    for (int ty = 1; ty < 47; ++ty)
        for (int tx = 1; tx < 63; ++tx) {
            const uint32_t p = target.pixel(left + tx, top + ty) & 0xFFFFFF;
            const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
            grey += r == g && g == b;
            const uint32_t depth = static_cast<uint32_t>(gZThumbs[best].depth[ty * 64 + tx]);
            const uint32_t expected =
                static_cast<uint32_t>(std::min<uint64_t>(255, 0xFFFFFFu / (depth + 1ull)));
            differs += r != expected;
            walls += depth != 0 && expected < 255;
        }
    EXPECT_EQ(grey, 62 * 46) << "every thumbnail pixel is grey";
    EXPECT_EQ(differs, 0);
    EXPECT_GT(walls, 500) << "the thumbnail shows the room's walls in shades";
    EXPECT_NE(target.pixel(left + 20, top + 20), under);
    // The frame away from the overlay still shows the backdrop.
    EXPECT_EQ(frameHue(), 2);
    gGame.showRenderDebug = 0;
}

} // namespace

namespace {

// A box 0.8 wide and deep and 3 high standing on the floor at the actor's position, drawn flat in
// magenta in the main view and as depths in a light's map.
class BoxWalker : public FrameActor {
  public:
    static constexpr uint32_t kBody = 0xFF00FF;
    explicit BoxWalker(const CVector& at) : FrameActor("walker", at) {
        box = {{-0.4f, 0.0f, -0.4f}, {0.4f, 3.0f, 0.4f}};
        drawSecondPass = 0;
    }
    void process(float dt) override { position.x += 4.0f * dt; }
    int render() override {
        const float x0 = position.x - 0.4f, x1 = position.x + 0.4f, z0 = position.z - 0.4f,
                    z1 = position.z + 0.4f, y0 = position.y, y1 = position.y + 3.0f;
        const float faces[5][4][3] = {
            {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}},
            {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}},
            {{x0, y0, z1}, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}},
            {{x1, y0, z1}, {x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}},
            {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}},
        };
        const int32_t savedCull = gCullMode, savedClip = gClipNeeded;
        gCullMode = 0;
        gClipNeeded = 1;
        gRenderer->setColor(kBody >> 16 & 0xFF, kBody >> 8 & 0xFF, kBody & 0xFF);
        for (const auto& face : faces) {
            struct {
                SPolyPrefix prefix;
                int32_t index[4];
            } poly{{0, 4, {0, 0, 0}, 0}, {0, 1, 2, 3}};
            for (int i = 0; i < 4; ++i) {
                const int32_t p[3] = {static_cast<int32_t>(face[i][0] * 256),
                                      static_cast<int32_t>(face[i][1] * 256),
                                      static_cast<int32_t>(face[i][2] * 256)};
                transformWorldPoint(&gRenderVertices[i], p);
            }
            gRenderer->flatPoly(reinterpret_cast<const SPolyRecord*>(&poly));
        }
        gCullMode = savedCull;
        gClipNeeded = savedClip;
        return 1;
    }
};

// The two-room set with a spot light over the first room's floor, shining down toward the first camera
// through the demo's window-pane filter, so what stands in its beam throws its shadow toward the eye;
// shadows on.
class SetSpotLight : public SetComponent {
  protected:
    void SetUp() override {
        SetComponent::SetUp();
        initSinCosTables(); // as start-up does: turned actors are drawn through the fixed tables
        ASSERT_TRUE(writeDemoLights(tree.root()));
        makeSpotFilters();
        SSetFile file = twoRoomSet();
        SSetFileLight spot;
        spot.name = "pane";
        spot.type = 0;
        spot.position = {34, 10, 26}; // behind the walker's path, tipped down toward the camera
        spot.angles = {1.1f, 3.14159265f, 0};
        spot.fieldOfView = 50;
        spot.filters = {{0.0f, 0, "window.raw"}};
        spot.visibleFrom = {{0, {0, 319, 0, 239}}};
        file.lights.push_back(spot);
        tree.write("models/spotlit.set", writeSetFile(file));
        gGame.shadowFlag = 1;
    }
    void TearDown() override {
        setPixelFormatMasks(0xFF0000, 0xFF00, 0xFF);
        SetComponent::TearDown();
    }
    // The set loaded under the current pixel format, the scene built and the first camera shown.
    void start(CVantorActor* actor) {
        set->load("spotlit.set");
        set->initScene();
        set->setActors.count = 0;
        if (actor) set->setActors.actors[set->setActors.count++] = actor;
        set->buildActorClassLists();
        FrameActor viewer("viewer", CVector(30, 0, 20)); // the director's subject, in the first room
        set->chooseCamera(&viewer, 1);
        ASSERT_EQ(set->currentCamera, 0);
        set->render(); // the first render after the load only clears the frame
    }
    // One step of play: the set processes, the spot's actors go into its map, the frame is drawn.
    void step() {
        set->process();
        set->renderStaticLights();
        set->render();
    }
    void useBits(int bits) {
        setPixelFormatMasks(bits == 16 ? 0xF800 : 0xFF0000, bits == 16 ? 0x07E0 : 0xFF00,
                            bits == 16 ? 0x001F : 0xFF);
    }
    static int brightness(uint32_t rgb) { return (rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF); }
};

TEST_F(SetSpotLight, AWalkersShadowFollowsItUnderTheFilteredSpot) {
    // The floor under the spot with nobody on it, then the walker's frames: a pixel the walker's body
    // does not cover and that got darker lies in its shadow.
    std::vector<uint32_t> empty;
    {
        start(nullptr);
        step();
        empty = target.rgbPixels();
        set->releaseScene();
    }
    BoxWalker walker(CVector(31, 0, 21));
    start(&walker);
    double lastCentre = -1.0;
    for (int frame = 0; frame < 16; ++frame) {
        step();
        if (frame % 5 != 4) continue;
        const std::vector<uint32_t> now = target.rgbPixels();
        int shadow = 0, body = 0, brighter = 0;
        double sumX = 0.0;
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i] == BoxWalker::kBody) {
                ++body;
                continue;
            }
            if (brightness(now[i]) < brightness(empty[i])) {
                ++shadow;
                sumX += static_cast<double>(i % 320);
            }
            brighter += brightness(now[i]) > brightness(empty[i]);
        }
        EXPECT_GT(body, 100) << "frame " << frame;
        EXPECT_GT(shadow, 50) << "frame " << frame << ": the walker blocks the spot";
        EXPECT_EQ(brighter, 0) << "frame " << frame;
        const double centre = shadow > 0 ? sumX / shadow : 0.0;
        EXPECT_GT(centre, lastCentre) << "frame " << frame << ": the shadow walks with it, to the right";
        lastCentre = centre;
    }
    EXPECT_EQ(compareGoldenFrame(target.rgbPixels(), 320, 240, "set_spot_walker32"), "");
    set->releaseScene();
    // The same steps at 16 bits.
    CRasterTarget target16(320, 240, 16);
    useBits(16);
    walker.position = CVector(31, 0, 21);
    start(&walker);
    for (int frame = 0; frame < 16; ++frame)
        step();
    EXPECT_EQ(compareGoldenFrame(target16.rgbPixels(), 320, 240, "set_spot_walker16"), "");
}

// A placed light cone of its own, shining from below the ceiling down toward the floor in front of the
// spot's pool.
TEST_F(SetSpotLight, APlacedLightConeIsDrawnInTheSecondPass) {
    for (int bits : {32, 16}) {
        CRasterTarget frame(320, 240, bits);
        useBits(bits);
        start(nullptr);
        step();
        const std::vector<uint32_t> without = frame.rgbPixels();
        set->releaseScene();
        std::unique_ptr<CLightCone> cone(static_cast<CLightCone*>(createActor("CLightCone")));
        cone->position = CVector(32, 10, 16);
        cone->orient = CVector(0.9f, 0, 0); // tipped down toward the floor
        cone->updateOrientation();
        cone->fov = 30.0f;
        cone->falloff = 14.0f;
        start(cone.get());
        step();
        EXPECT_TRUE(cone->renderFlags & eRenderSecond) << "drawn";
        const std::vector<uint32_t> with = frame.rgbPixels();
        int brighter = 0, darker = 0;
        for (size_t i = 0; i < with.size(); ++i) {
            brighter += brightness(with[i]) > brightness(without[i]);
            darker += brightness(with[i]) < brightness(without[i]);
        }
        // Its faint rings add less than one step of a 16-bit pixel's channels.
        if (bits == 32) EXPECT_GT(brighter, 1000) << "the cone adds its light";
        EXPECT_EQ(darker, 0) << bits << " bits";
        EXPECT_EQ(compareGoldenFrame(with, 320, 240, "set_light_cone" + std::to_string(bits)), "");
        set->releaseScene();
    }
}

} // namespace
