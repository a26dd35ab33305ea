// An outside check of the texture path: a 32-bit texture made by ImageMagick (raw "bgra:") loads from
// art and, drawn one texel per pixel with spanCopy32, reads back through ImageMagick as that picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/2d/display_list.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/texture_cache.h"
#include "tests/engine/raster/raster_target.h"
#include "tests/fixtures/file_hooks.h"
#include "tests/fixtures/temp_tree.h"

namespace {

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

SRenderVertex corner(int x, int y, double u, double v) {
    SRenderVertex r{};
    r.screenX = x << 16, r.screenY = y << 16;
    r.z = 1000, r.inverseZ = 0x7FFFFFFF / 1000;
    r.u = static_cast<int32_t>(u * 65536), r.v = static_cast<int32_t>(v * 65536);
    return r;
}

TEST(RasterOutsideCheck, ImageMagickTextureDrawnTexelForPixelReadsBackUnchanged) {
    CTempTree tree;
    installFileHooks();
    const std::string root = tree.root();
    ASSERT_EQ(std::system(("convert -size 32x32 gradient:'#F03010-#1060E0' -swirl 200 -depth 8 '" + root +
                           "/pic.png' && mkdir -p '" + root + "/art' && convert '" + root +
                           "/pic.png' -depth 8 'bgra:" + root + "/art/pic.raw'")
                              .c_str()),
              0);
    CRasterTarget target(32, 32, 32);
    initTexture();
    STextureHandle h;
    std::snprintf(h.name, sizeof h.name, "pic.raw");
    selectTexture(&h);
    ASSERT_EQ(gTextureTrueColor, 1);
    ASSERT_EQ(gTextureSide, 32); // 4096 bytes without a palette
    // 8.0 of u per texel; the span steps by (right - left) / (n + 1) and rows sample at their lower
    // edge, so the ends are placed for one texel per pixel, each sampled inside its texel.
    SRenderVertex quad[4] = {corner(0, 0, 4, -4), corner(32, 0, 268, -4), corner(32, 32, 268, 252),
                             corner(0, 32, 4, 252)};
    gRenderMode = RM_TEXTURE;
    gDepthMode = DM_NONE;
    gSpanRoutine = spanCopy32;
    scanClippedPolygon(quad, 4);
    {
        std::ofstream out(root + "/frame.bgra", std::ios::binary);
        out.write(reinterpret_cast<const char*>(target.colourBytes().data()), 32 * 32 * 4);
    }
    const std::string differing = run("compare -metric AE -size 32x32 -depth 8 'bgra:" + root +
                                      "/frame.bgra' '" + root + "/pic.png' null:");
    EXPECT_EQ(differing.substr(0, 1), "0") << differing;
    close3DTextures();
    gRenderMode = 0;
}

} // namespace
