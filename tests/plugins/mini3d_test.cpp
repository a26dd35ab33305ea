#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/mini3d/mini3d.h"
#include "engine/plugin/renderer_plugin.h"
#include "wincore/display/frame_buffer.h"

namespace {

// A 32 x 16 software frame at 32 bits; the frame record is put back afterwards.
class Mini3D : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = FrameBuffer;
        FrameBuffer.width = 32;
        FrameBuffer.height = 16;
        FrameBuffer.bitsPerPixel = 32;
        pixels_.assign(32 * 16, 0);
        for (int y = 0; y < 16; ++y)
            FrameBuffer.rows[y] = reinterpret_cast<uint8_t*>(pixels_.data() + y * 32);
        CMini3D::init();
        CMini3D::setColor(0xFFFFFF);
    }
    void TearDown() override {
        CMini3D::shutdown();
        FrameBuffer = saved_;
    }
    // The covered pixels as rows of '#' and '.'.
    std::vector<std::string> picture(int width, int height) const {
        std::vector<std::string> rows;
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x)
                row += pixels_[static_cast<size_t>(y) * 32 + x] ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    int covered() const {
        int n = 0;
        for (uint32_t p : pixels_)
            n += p != 0;
        return n;
    }

    std::vector<uint32_t> pixels_;

  private:
    SFrameBuffer saved_;
};

TEST_F(Mini3D, FillRectCoversItsInclusiveCornersExactly) {
    CMini3D::fillRect(10, 10, 10, 10);
    EXPECT_EQ(covered(), 1);
    EXPECT_EQ(pixels_[10 * 32 + 10], 0xFFFFFFu);
    std::fill(pixels_.begin(), pixels_.end(), 0);
    CMini3D::fillRect(1, 1, 3, 2);
    EXPECT_EQ(picture(5, 4), (std::vector<std::string>{".....", ".###.", ".###.", "....."}));
}

TEST_F(Mini3D, VerticalLinesAreTwoColumnsWide) {
    CMini3D::drawVLine(10, 0, 5);
    EXPECT_EQ(covered(), 12);
    for (int y = 0; y <= 5; ++y) {
        EXPECT_NE(pixels_[y * 32 + 10], 0u) << y;
        EXPECT_NE(pixels_[y * 32 + 11], 0u) << y;
    }
    std::fill(pixels_.begin(), pixels_.end(), 0);
    CMini3D::drawHLine(2, 3, 6);
    EXPECT_EQ(covered(), 5);
    std::fill(pixels_.begin(), pixels_.end(), 0);
    CMini3D::drawRect(0, 0, 4, 3);
    EXPECT_EQ(picture(6, 4), (std::vector<std::string>{"######", "##..##", "##..##", "######"}));
}

TEST_F(Mini3D, ViewportCutsAndHides) {
    const float viewport[4] = {4, 2, 8, 6};
    CMini3D::setViewport(viewport);
    CMini3D::fillRect(0, 0, 2, 2); // wholly left of the viewport
    EXPECT_EQ(covered(), 0);
    CMini3D::fillRect(0, 0, 20, 3); // sticks out: cut at the inclusive edges
    EXPECT_EQ(covered(), 5 * 2);
    EXPECT_NE(pixels_[2 * 32 + 4], 0u);
    EXPECT_NE(pixels_[3 * 32 + 8], 0u);
    EXPECT_EQ(pixels_[3 * 32 + 9], 0u);
}

TEST_F(Mini3D, ColourCarriesTheOpacityAndBlendingMixes) {
    CMini3D::setOpacity(0.5f);
    CMini3D::setColor(0xFF0000);
    EXPECT_EQ(CMini3D::getColor(), 0x7FFF0000u);
    CMini3D::setColorARGB(0x40102030);
    EXPECT_FLOAT_EQ(CMini3D::getOpacity(), 0x40 / 255.0f);
    CMini3D::setOpacity(1.0f);
    CMini3D::setColor(0x0000FF);
    CMini3D::fillRect(0, 0, 0, 0);
    CMini3D::setOpacity(0.5f);
    CMini3D::setColor(0xFF0000);
    CMini3D::enableBlending();
    CMini3D::fillRect(0, 0, 0, 0);
    CMini3D::disableBlending();
    // 127/255 of red over blue.
    EXPECT_EQ(pixels_[0], 0x7F0080u);
}

TEST_F(Mini3D, DepthStepsNearerAndStopsAtTheNearValue) {
    EXPECT_FLOAT_EQ(CMini3D::next2DDepth(), 2.99f);
    for (int i = 0; i < 250; ++i)
        CMini3D::next2DDepth();
    EXPECT_FLOAT_EQ(CMini3D::next2DDepth(), 1.0f);
    CMini3D::flip();
    EXPECT_FLOAT_EQ(CMini3D::next2DDepth(), 2.99f);
}

} // namespace
