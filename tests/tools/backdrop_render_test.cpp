// The backdrop writer of the data tools: its median cut (exact for few colours, close for many, the same
// bytes every time), and its renderer on a small set (a floor of grass and wood before a stone wall, a
// stone box, one omni light): lit and shadowed faces, the box's shadow, the ground types' colours, the sky,
// no black where geometry was drawn, the depth the game itself keeps for the view, and files the game's
// backdrop loader and ImageMagick read.
#include "core/camera/camera.h"
#include "core/camera/fog.h"
#include "core/game/game.h"
#include "core/math/matrix.h"
#include "core/set/set.h"
#include "core/set/view_camera.h"
#include "engine/2d/palette.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/backdrop_render.h"
#include "tests/fixtures/demo_set_backdrops.h"
#include "tests/fixtures/geometry_writer.h"
#include "tests/fixtures/median_cut.h"
#include "tests/fixtures/set_writer.h"
#include "tests/fixtures/temp_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPixels = kBackdropWidth * kBackdropHeight;

uint32_t paletteColour(const std::vector<uint8_t>& palette, uint8_t index) {
    return static_cast<uint32_t>(palette[index * 3u]) << 16 |
           static_cast<uint32_t>(palette[index * 3u + 1]) << 8 | palette[index * 3u + 2];
}

int channel(uint32_t colour, int c) {
    return static_cast<int>((colour >> (16 - 8 * c)) & 0xFF);
}

uint64_t fnv1a(const std::vector<uint8_t>& bytes, uint64_t h = 14695981039346656037ull) {
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// ---- The median cut.

TEST(MedianCut, PicturesOfAtMost256ColoursComeBackExact) {
    struct SCase {
        const char* what;
        int colours; // distinct colours, spread over the picture
        bool black;  // one of them pure black
    };
    const SCase cases[] = {{"one colour", 1, false},
                           {"two colours", 2, false},
                           {"black alone", 1, true},
                           {"255 colours and black", 256, true},
                           {"256 colours, no black", 256, false}};
    for (const SCase& c : cases) {
        std::vector<uint32_t> pixels(5000);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const auto k = static_cast<uint32_t>((i * 7919) % static_cast<size_t>(c.colours));
            pixels[i] = c.black && k == 0 ? 0 : (k * 0x9E3779u + 0x010203u) & 0xFFFFFF;
        }
        const SQuantisedPicture q = quantiseMedianCut(pixels);
        ASSERT_EQ(q.indices.size(), pixels.size()) << c.what;
        ASSERT_EQ(q.palette.size(), 768u) << c.what;
        int wrong = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            wrong += paletteColour(q.palette, q.indices[i]) != pixels[i];
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

// A smooth picture of tens of thousands of colours.
std::vector<uint32_t> gradientPicture() {
    std::vector<uint32_t> pixels(kPixels);
    for (int y = 0; y < kBackdropHeight; ++y)
        for (int x = 0; x < kBackdropWidth; ++x) {
            const uint32_t r = static_cast<uint32_t>(x * 255 / 639), g = static_cast<uint32_t>(y * 255 / 479),
                           b = static_cast<uint32_t>((x + y) * 255 / 1118);
            pixels[static_cast<size_t>(y) * kBackdropWidth + x] = r << 16 | g << 8 | b;
        }
    return pixels;
}

TEST(MedianCut, AGradientOfManyColoursStaysClose) {
    const std::vector<uint32_t> pixels = gradientPicture();
    const SQuantisedPicture q = quantiseMedianCut(pixels);
    double error = 0;
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t got = paletteColour(q.palette, q.indices[i]);
        double d = 0;
        for (int c = 0; c < 3; ++c) {
            const int e = channel(got, c) - channel(pixels[i], c);
            d += e * e;
            worst = std::max(worst, std::abs(e));
        }
        error += std::sqrt(d);
    }
    // 256 boxes over a ramp that spans 256 x 256 levels (blue follows the other two): cells of about 16
    // levels a side, so a mean distance of a quarter of that and some.
    EXPECT_LT(error / static_cast<double>(pixels.size()), 8.0);
    EXPECT_LT(worst, 24);
}

TEST(MedianCut, OnlyBlackTakesTheBlackEntry) {
    // Much black (a sky-less background) and a few very dark colours that a shared entry would round away.
    std::vector<uint32_t> pixels(20000, 0);
    for (int i = 0; i < 2000; ++i)
        pixels[static_cast<size_t>(i) * 10] =
            static_cast<uint32_t>(0x010000 * (i % 3) + 0x000100 * (i % 5) + 1);
    for (int i = 0; i < 300; ++i)
        pixels[static_cast<size_t>(i) * 10 + 5] = static_cast<uint32_t>(i) * 0x00030201u;
    const SQuantisedPicture q = quantiseMedianCut(pixels, 16);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(paletteColour(q.palette, q.indices[i]) == 0, pixels[i] == 0) << i;
}

TEST(MedianCut, GivesTheSameBytesEveryTimeAndInEveryBuild) {
    std::vector<uint32_t> pixels = gradientPicture();
    uint32_t state = 12345;
    for (uint32_t& p : pixels) { // noise over the ramp: many more colours, many equal counts
        state = state * 214013u + 2531011u;
        p ^= (state >> 16) & 0x070707;
    }
    const SQuantisedPicture first = quantiseMedianCut(pixels), second = quantiseMedianCut(pixels);
    EXPECT_EQ(first.indices, second.indices);
    EXPECT_EQ(first.palette, second.palette);
    // Pinned: a compiler or library that ordered the work differently would change it.
    EXPECT_EQ(fnv1a(first.palette, fnv1a(first.indices)), 0xb35d6574bccd87c5ull);
}

// ---- The renderer on a small set.

// The set's room: grass (x 0..10) and wood (x 10..20) from z 0 to 20, a stone wall at z 20, and with
// `box` a stone box from (8, 0, 8) to (12, 4, 12). Cubes of 8 from (-4, -4, -4).
std::vector<uint8_t> roomGeometry(bool box) {
    CGeometrySoup soup;
    soup.addFloor({0, 0, 0}, {10, 0, 0}, {10, 0, 20}, 4);
    soup.addFloor({0, 0, 0}, {10, 0, 20}, {0, 0, 20}, 4);
    soup.addFloor({10, 0, 0}, {20, 0, 0}, {20, 0, 20}, 7);
    soup.addFloor({10, 0, 0}, {20, 0, 20}, {10, 0, 20}, 7);
    soup.addQuadFacing({0, 0, 20}, {20, 0, 20}, {20, 8, 20}, {0, 8, 20}, {10, 4, 0}, 2);
    if (box) soup.addBoxOutside({8, 0, 8}, {12, 4, 12}, 2);
    SGeometryGrid grid;
    grid.origin = {-4, -4, -4};
    grid.count[0] = 4, grid.count[1] = 2, grid.count[2] = 4;
    return geometryBytes(soup.triangles, grid);
}

// One camera at (2, 7, -2) turned toward the box and looking down a little; one white omni light at
// (16, 6, 4) that reaches 30 units: the box's face toward -z faces it, its face toward -x does not.
// With `sun`, the omni light gives way to ambient 0.5 and a sun of 0.5 from (0.6, 0.8, 0), whose shadow
// the box throws onto the grass from x 5 to 8.
SSetFile roomSet(const std::string& geometry, int sky, bool sun = false) {
    SSetFile set;
    set.geometry = geometry;
    set.skyOn = sky;
    set.defaultAmbient = 0.2f;
    set.sunIntensity = 0.0f;
    SSetFileLight glow;
    glow.name = "glow";
    glow.type = 1;
    glow.position = {16, 6, 4};
    glow.radius = 30;
    glow.visibleFrom = {{0, {0, 319, 0, 239}}};
    set.lights = {glow};
    if (sun) {
        set.defaultAmbient = 0.5f;
        set.sunDirection = {-0.6f, -0.8f, 0.0f};
        set.sunIntensity = 0.5f;
        set.lights.clear();
    }
    SSetFileCamera view;
    view.name = "view";
    view.position = {2, 7, -2};
    view.angles = {0.3f, 0.6f, 0};
    CMatrix m;
    m.fromEulerAngles(view.angles);
    std::copy(m.m, m.m + 9, view.rows);
    set.cameras = {view};
    return set;
}

// One camera's render as the child process saw it, with what the game made of the same view: the depth
// its camera change keeps and the background its backdrop loader builds from the written files.
struct SViewDump {
    std::vector<uint32_t> colour, depth, gameDepth, loaded;
    std::vector<uint8_t> groundType;
    std::vector<CVector> point;
};

template <class T> void put(std::ofstream& out, const std::vector<T>& v) {
    out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T)));
}
template <class T> bool take(std::ifstream& in, std::vector<T>& v) {
    v.resize(kPixels);
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(T))));
}

// In the child: writes the set's backdrops, then runs the game's backdrop loader (and with `change` its
// camera change) for each camera and saves everything to `dump`.
bool renderAndReplay(const std::string& root, const std::string& setFile, const std::string& dump,
                     bool change) {
    std::vector<SBackdropRender> renders;
    if (!writeSetBackdrops(root, setFile, nullptr, &renders)) return false;
    if (chdir(root.c_str()) != 0) return false;
    CRasterTarget target(kBackdropWidth, kBackdropHeight, 32);
    gRedShift = 16, gGreenShift = 8, gBlueShift = 0;
    gGame.frameTime = 0.05f;
    gSetViewCamera.init(kBackdropHeight);
    if (change) gSet->initScene();
    std::ofstream out(dump, std::ios::binary);
    for (size_t c = 0; c < renders.size(); ++c) {
        std::vector<uint32_t> gameDepth(kPixels, 0);
        if (change) {
            gSet->setCameraView(static_cast<int>(c));
            gameDepth.assign(gSetViewCamera.savedDepth, gSetViewCamera.savedDepth + kPixels);
        }
        CVantorCamera loader;
        loader.init(kBackdropHeight);
        gFogGrid.densityScale = 0;
        loader.loadImage((std::string(gSet->cameras[c].name) + ".raw").c_str());
        const std::vector<uint32_t> loaded(loader.background, loader.background + kPixels);
        put(out, renders[c].colour), put(out, renders[c].depth), put(out, gameDepth), put(out, loaded);
        put(out, renders[c].groundType), put(out, renders[c].point);
    }
    return static_cast<bool>(out.flush());
}

// The set and the world grid are process-wide: the writing and replaying run in a child.
std::vector<SViewDump> renderApart(const std::string& root, const std::string& setFile, int cameras,
                                   bool change) {
    const std::string dump = root + "/" + setFile + ".dump";
    const pid_t pid = fork();
    if (pid == 0) _exit(renderAndReplay(root, setFile, dump, change) ? 0 : 1);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::ifstream in(dump, std::ios::binary);
    std::vector<SViewDump> views(static_cast<size_t>(cameras));
    for (SViewDump& v : views)
        if (!take(in, v.colour) || !take(in, v.depth) || !take(in, v.gameDepth) || !take(in, v.loaded) ||
            !take(in, v.groundType) || !take(in, v.point))
            return {};
    return views;
}

class BackdropRender : public ::testing::Test {
  protected:
    CTempTree tree{false};
    // Writes models\<name>.set over data\<name>.geo and renders it; with `change`, the game changes to
    // the view too (a set without a sky: the game's dome needs the texture cache).
    SViewDump render(const std::string& name, bool box, int sky, bool change = false, bool sun = false) {
        const std::vector<uint8_t> geometry = roomGeometry(box);
        tree.write("data/" + name + ".geo", std::string(geometry.begin(), geometry.end()));
        tree.write("models/" + name + ".set", writeSetFile(roomSet(name + ".geo", sky, sun)));
        std::vector<SViewDump> views = renderApart(tree.root(), name + ".set", 1, change);
        return views.empty() ? SViewDump() : views[0];
    }
    std::string read(const std::string& relative) const { return tree.read(relative); }
};

double luminance(uint32_t c) {
    return 0.30 * channel(c, 0) + 0.59 * channel(c, 1) + 0.11 * channel(c, 2);
}

// The mean colour of the drawn pixels whose world point satisfies the test, and how many there are.
struct SRegion {
    double r = 0, g = 0, b = 0, luminance = 0;
    int count = 0;
};
template <class Inside> SRegion region(const SViewDump& v, Inside inside) {
    SRegion s;
    for (size_t i = 0; i < v.colour.size(); ++i) {
        if (!v.depth[i] || !inside(v.point[i], v.groundType[i])) continue;
        s.r += channel(v.colour[i], 0), s.g += channel(v.colour[i], 1), s.b += channel(v.colour[i], 2);
        s.luminance += luminance(v.colour[i]);
        ++s.count;
    }
    if (s.count) s.r /= s.count, s.g /= s.count, s.b /= s.count, s.luminance /= s.count;
    return s;
}

bool near(float a, float b) {
    return std::fabs(a - b) < 0.02f;
}

TEST_F(BackdropRender, ShadesTheRoomByItsLightAndGroundTypes) {
    const SViewDump v = render("lit", true, 1);
    ASSERT_EQ(v.colour.size(), static_cast<size_t>(kPixels)) << "the child failed";
    // The box's face toward the light against its face turned away (both stone, both in view).
    const SRegion lit = region(v, [](const CVector& p, int) {
        return near(p.z, 8) && p.x > 8.5f && p.x < 11.5f && p.y > 0.5f && p.y < 3.5f;
    });
    const SRegion away = region(v, [](const CVector& p, int) {
        return near(p.x, 8) && p.z > 8.5f && p.z < 11.5f && p.y > 0.5f && p.y < 3.5f;
    });
    ASSERT_GT(lit.count, 500);
    ASSERT_GT(away.count, 500);
    EXPECT_GT(lit.luminance, away.luminance + 25.0);
    // Grass is green, wood brown: near the light, at the same distance from it.
    const SRegion grass = region(v, [](const CVector& p, int type) {
        return type == 4 && near(p.y, 0) && p.x > 6 && p.x < 9 && p.z > 1 && p.z < 6;
    });
    const SRegion wood = region(v, [](const CVector& p, int type) {
        return type == 7 && near(p.y, 0) && p.x > 11 && p.x < 14 && p.z > 1 && p.z < 6;
    });
    ASSERT_GT(grass.count, 300);
    ASSERT_GT(wood.count, 300);
    EXPECT_GT(grass.g, grass.r + 10.0);
    EXPECT_GT(wood.r, wood.g + 10.0);
    // Every pixel the pass drew shows its triangle's ground type and is lit to a colour, never black.
    int untyped = 0, black = 0;
    for (size_t i = 0; i < v.depth.size(); ++i) {
        if (!v.depth[i]) continue;
        untyped += v.groundType[i] != 2 && v.groundType[i] != 4 && v.groundType[i] != 7;
        black += (v.loaded[i] & 0xFFFFFF) == 0;
    }
    EXPECT_EQ(untyped, 0);
    EXPECT_EQ(black, 0);
}

TEST_F(BackdropRender, TheBoxCastsItsShadowOnTheFloor) {
    const SViewDump with = render("boxed", true, 0), without = render("bare", false, 0);
    ASSERT_EQ(with.colour.size(), static_cast<size_t>(kPixels)) << "the child failed";
    ASSERT_EQ(without.colour.size(), static_cast<size_t>(kPixels)) << "the child failed";
    // Grass behind the box as the light sees it; the same pixels show it in both views.
    auto shade = [](const CVector& p, int type) {
        return type == 4 && near(p.y, 0) && p.x > 4.0f && p.x < 7.5f && p.z > 12.5f && p.z < 16.0f;
    };
    const SRegion shadowed = region(with, shade), open = region(without, shade);
    ASSERT_GT(shadowed.count, 300);
    ASSERT_GT(open.count, 300);
    // The light adds about as much as the ambient there: in the shadow only the ambient is left.
    EXPECT_LT(shadowed.luminance * 1.5, open.luminance);
    // Grass beside the light's path to the box stays as lit with the box as without it.
    auto clear = [](const CVector& p, int type) {
        return type == 4 && near(p.y, 0) && p.x > 3.0f && p.x < 6.0f && p.z > 2.0f && p.z < 5.0f;
    };
    EXPECT_NEAR(region(with, clear).luminance, region(without, clear).luminance, 0.5);
}

TEST_F(BackdropRender, FillsTheSkyWhenTheSetHasOneElseLeavesItBlack) {
    for (int sky : {1, 0}) {
        const SViewDump v = render(sky ? "sky" : "night", true, sky);
        ASSERT_EQ(v.colour.size(), static_cast<size_t>(kPixels)) << "the child failed";
        int empty = 0, black = 0;
        double top = 0, low = 0; // blue of the highest and lowest empty row of column 320
        int topRow = -1, lowRow = -1;
        for (int y = 0; y < kBackdropHeight; ++y) {
            const size_t i = static_cast<size_t>(y) * kBackdropWidth + 320;
            if (v.depth[i]) continue;
            if (topRow < 0) topRow = y, top = channel(v.loaded[i], 2) - channel(v.loaded[i], 0);
            lowRow = y, low = channel(v.loaded[i], 2) - channel(v.loaded[i], 0);
        }
        for (size_t i = 0; i < v.depth.size(); ++i)
            if (!v.depth[i]) ++empty, black += (v.loaded[i] & 0xFFFFFF) == 0;
        ASSERT_GT(empty, 5000) << "sky above the wall";
        if (sky) {
            EXPECT_EQ(black, 0);
            ASSERT_GE(lowRow, topRow + 10);
            EXPECT_GT(top, low + 10) << "deeper blue above the horizon's haze";
        } else {
            EXPECT_EQ(black, empty);
        }
    }
}

// The game relights the picture in play by the ambient and the sun on the surface's facing, so the picture
// holds the colour over that light: the sunlit grass its own material colour (0.5 + 0.5 x 0.8 over the
// same), the grass in the box's sun shadow 0.5 / 0.9 of it, the light that is missing there. Lit into the
// picture as well, the sunlit grass would show 0.9 of its colour here and 0.81 in play.
TEST_F(BackdropRender, ThePictureHoldsTheColourOverTheLightTheGameAddsAgain) {
    const SViewDump v = render("sunny", true, 0, false, true);
    ASSERT_EQ(v.colour.size(), static_cast<size_t>(kPixels)) << "the child failed";
    auto ratio = [&](float x0, float x1) {
        double shown = 0, material = 0;
        int count = 0;
        for (size_t i = 0; i < v.colour.size(); ++i) {
            const CVector& p = v.point[i];
            if (!v.depth[i] || v.groundType[i] != 4 || !near(p.y, 0) || p.x < x0 || p.x > x1 || p.z < 8.5f ||
                p.z > 11.5f)
                continue;
            const SMaterialColour m = groundMaterial(4, p, CVector(0, 1, 0));
            shown += channel(v.colour[i], 0) + channel(v.colour[i], 1) + channel(v.colour[i], 2);
            material += (m.r + m.g + m.b) * 255.0;
            ++count;
        }
        EXPECT_GT(count, 200) << x0 << ".." << x1;
        return count ? shown / material : 0.0;
    };
    EXPECT_NEAR(ratio(1.0f, 4.0f), 1.0, 0.02) << "in the sun";
    EXPECT_NEAR(ratio(5.5f, 7.5f), 0.5 / 0.9, 0.02) << "in the box's shadow";
}

TEST_F(BackdropRender, AgreesWithTheDepthTheGameKeepsForTheView) {
    // The game's own change to the view keeps the depth of its static pass: the picture's drawn pixels
    // are exactly those, with the same depth.
    const SViewDump v = render("plain", true, 0, true);
    ASSERT_EQ(v.colour.size(), static_cast<size_t>(kPixels)) << "the child failed";
    int differ = 0, drawn = 0;
    for (size_t i = 0; i < v.depth.size(); ++i) {
        drawn += v.depth[i] != 0;
        differ += v.gameDepth[i] != v.depth[i];
    }
    EXPECT_GT(drawn, kPixels / 2);
    EXPECT_EQ(differ, 0);
}

TEST_F(BackdropRender, WritesFilesTheGameAndImageMagickRead) {
    const SViewDump v = render("files", true, 1);
    ASSERT_EQ(v.colour.size(), static_cast<size_t>(kPixels)) << "the child failed";
    const std::string raw = read("backdrop/view.raw"), act = read("backdrop/view.ACT");
    ASSERT_EQ(raw.size(), static_cast<size_t>(kPixels));
    ASSERT_EQ(act.size(), 768u);
    const std::vector<uint8_t> palette(act.begin(), act.end());
    // The game's loader shows the written colours, each close to what was rendered.
    int wrong = 0, far = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const uint32_t written = paletteColour(palette, static_cast<uint8_t>(raw[i]));
        wrong += (v.loaded[i] & 0xFFFFFF) != written;
        int d = 0;
        for (int c = 0; c < 3; ++c)
            d = std::max(d, std::abs(channel(written, c) - channel(v.colour[i], c)));
        far += d > 24;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(far, kPixels / 200);
    if (std::system("command -v identify >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
    const std::string command = "identify -format '%w %h\\n' -size 640x480 -depth 8 gray:'" + tree.root() +
                                "/backdrop/view.raw' -size 256x1 rgb:'" + tree.root() + "/backdrop/view.ACT'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char text[256] = {};
    const size_t got = std::fread(text, 1, sizeof text - 1, pipe);
    pclose(pipe);
    EXPECT_EQ(std::string(text, got), "640 480\n256 1\n");
}

TEST_F(BackdropRender, WritesTheSameBytesEveryTimeAndInEveryBuild) {
    render("again", true, 1);
    const std::string first = read("backdrop/view.raw") + read("backdrop/view.ACT");
    render("again", true, 1);
    const std::string second = read("backdrop/view.raw") + read("backdrop/view.ACT");
    ASSERT_EQ(first.size(), static_cast<size_t>(kPixels + 768));
    EXPECT_TRUE(first == second);
    // Pinned: the release (gcc) and test (clang) builds must both write exactly these bytes.
    EXPECT_EQ(fnv1a(std::vector<uint8_t>(first.begin(), first.end())), 0xfdd2cf481ac92324ull);
}

} // namespace
