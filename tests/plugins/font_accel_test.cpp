// Bitmap text on a display that runs through the OpenGL plug-in: glyphs drawn as textured quads whose
// texels take their opacity from the picture's opacity file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/font/vfont.h"
#include "engine/ini/settings.h"
#include "engine/mini3d/mini3d.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/texture_cache.h"
#include "platform/system.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/font_writer.h"
#include "tests/fixtures/temp_tree.h"
#include "tests/plugins/plugin_frame.h"

namespace {

TEST(FontAcceleration, GlyphsAreQuadsOfTheOpacityTexture) {
    if (!std::filesystem::exists(platform::programDirectory() + "zand3d.so"))
        GTEST_SKIP() << "the OpenGL plug-in was not built (no EGL)";
    CTempTree tree;
    installFileHooks();
    // Glyphs of 5 x 9, 7 x 6 and 4 x 0 under one marker row in a 32-wide picture; the opacity file is
    // opaque where the glyphs are inked.
    SFontPicture picture = makeMarkerPicture(32, {{9, {5, 7, 4}, {9, 6, 0}}});
    for (size_t i = 0; i < picture.opacity.size() && i < picture.pixels.size(); ++i)
        picture.opacity[i] = picture.pixels[i] == 200 ? 255 : 0;
    ASSERT_TRUE(writeFontFiles(tree.root() + "/art", "glyphs.raw", picture));

    CPluginFrame frame(64, 48);
    const int savedAGP = useAGPFlag;
    useAGPFlag = 2;
    ASSERT_EQ(CPluginFrame::load("zand3d.dll"), 1) << rendererStatus();
    ASSERT_EQ(apiSetVideoMode(64, 48, 32), 1);
    initTexture();
    CMini3D::init();
    CMini3D::setOpacity(1.0f);
    {
        CBitFont font;
        font.load("glyphs.raw", 32, 11, 0);
        font.setAcceleration(1);
        EXPECT_EQ(font.drawText("!\"", 4, 4, kTextOwnColours, kNoShadow), 5 + 1 + 7 + 1);
        ASSERT_EQ(apiLockFrame(), 1);
        int inside = 0, outside = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                uint32_t p;
                std::memcpy(&p, FrameBuffer.rows[y] + 4 * x, 4);
                if (!(p & 0xFFFFFF)) continue;
                const bool first = x >= 4 && x < 9 && y >= 4 && y < 13;
                const bool second = x >= 10 && x < 17 && y >= 4 && y < 10;
                (first || second ? inside : outside)++;
            }
        apiUnlockFrame(1);
        EXPECT_EQ(inside, 5 * 9 + 7 * 6);
        EXPECT_EQ(outside, 0);
    }
    CMini3D::shutdown();
    close3DTextures();
    useAGPFlag = savedAGP;
}

} // namespace
