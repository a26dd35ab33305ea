// For the plug-in tests: a small 32-bit software frame in FrameBuffer and a way to load a renderer
// library by its setting; the frame record and the two settings are put back on destruction.
#pragma once

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/ini/settings.h"
#include "engine/plugin/renderer_plugin.h"
#include "wincore/display/frame_buffer.h"

class CPluginFrame {
  public:
    CPluginFrame(int width, int height) : savedUse_(useDirect3D), savedFrame_(FrameBuffer) {
        std::memcpy(savedPath_, rendererDLLPath, sizeof savedPath_);
        FrameBuffer.width = width;
        FrameBuffer.height = height;
        FrameBuffer.bitsPerPixel = 32;
        pixels_.assign(static_cast<size_t>(width) * height * 4, 0);
        for (int y = 0; y < height; ++y)
            FrameBuffer.rows[y] = pixels_.data() + static_cast<size_t>(y) * width * 4;
    }
    ~CPluginFrame() {
        killRendererDLL();
        useDirect3D = savedUse_;
        std::memcpy(rendererDLLPath, savedPath_, sizeof savedPath_);
        FrameBuffer = savedFrame_;
    }
    CPluginFrame(const CPluginFrame&) = delete;
    CPluginFrame& operator=(const CPluginFrame&) = delete;

    // Loads the library the setting names, with "useDirect3D" on.
    static int load(const char* name) {
        std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", name);
        useDirect3D = 1;
        return loadRendererDLL(nullptr);
    }

    std::vector<uint8_t> pixels_;

  private:
    int savedUse_;
    char savedPath_[250] = {};
    SFrameBuffer savedFrame_;
};
