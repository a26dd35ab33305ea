#include <gtest/gtest.h>

#include <cstring>

#include "engine/2d/display_list.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/vertex_light.h"

namespace {

class VertexLight : public ::testing::Test {
  protected:
    int32_t savedEye[3], savedLight[3];
    void SetUp() override {
        std::memcpy(savedEye, gFixedView.t, sizeof savedEye);
        std::memcpy(savedLight, gFixedView.e, sizeof savedLight);
        resetVertexLighting();
        setLightVector(0, 0, -0x10000); // travelling toward -z
    }
    void TearDown() override {
        std::memcpy(gFixedView.t, savedEye, sizeof savedEye);
        std::memcpy(gFixedView.e, savedLight, sizeof savedLight);
        resetVertexLighting();
    }
    void eyeAt(int32_t x, int32_t y, int32_t z) {
        gFixedView.t[0] = x, gFixedView.t[1] = y, gFixedView.t[2] = z;
    }
};

TEST_F(VertexLight, FlatShadeFromAmbientToFullLight) {
    EXPECT_EQ(getAmbient(), 0x8000);
    EXPECT_EQ(flatShade(0, 0, -65535), 2304); // facing away: the ambient level, 0x8000 / 16 + 256
    EXPECT_EQ(flatShade(0, 0, 65535), 4351);  // straight against the light: 0xFFFF / 16 + 256
    setAmbient(-5);
    EXPECT_EQ(getAmbient(), 0);
    EXPECT_EQ(flatShade(0, 0, -65535), 256);
    setAmbient(0x20000);
    EXPECT_EQ(getAmbient(), 0xFFFF);
}

TEST_F(VertexLight, SpecularTowardTheEye) {
    eyeAt(0, 0, 5000); // the reflection of a +z normal points straight at it
    // Diffuse 65534 plus 0xFFFF squared five times (65504): beyond full light, no clamp.
    EXPECT_EQ(vertexShade(0, 0, 65536), 8445);
    // c = 48000 gives no specular term; 48001 a term of 3.
    setLightVector(0, 0, -48000);
    EXPECT_EQ(vertexShade(0, 0, 65536), 3803);
    setLightVector(0, 0, -48001);
    EXPECT_EQ(vertexShade(0, 0, 65536), 3804);
}

TEST_F(VertexLight, ReflectionAwayFromTheEyeKeepsTheUnscaledDiffuseLevel) {
    setLightScales(0x8000, 0x10000);
    eyeAt(0, 0, -5000);
    EXPECT_EQ(vertexShade(0, 0, 65536), 4351);
    eyeAt(0, 0, 5000); // the eye cache follows the eye: now the specular path scales the diffuse level
    EXPECT_EQ(vertexShade(0, 0, 65536), (32767 + 65504) / 16 + 256);
    setSpecular(0);
    EXPECT_EQ(vertexShade(0, 0, 65536), 32767 / 16 + 256);
    gRenderVertices[7].shade = 0;
    const int32_t up[3] = {0, 0, 65536};
    lightGlobalVertex(7, up);
    EXPECT_EQ(gRenderVertices[7].shade, 32767 / 16 + 256);
}

} // namespace
