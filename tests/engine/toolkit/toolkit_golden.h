// Golden frames of the toolkit tests: tests/golden/<name>.png, decoded by ImageMagick.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/png.h"

// Compares the frame with tests/golden/<name>.png; on a mismatch writes <name>-actual.png beside it.
// MORVALE_UPDATE_GOLDEN=1 rewrites the golden file. Returns a failure text or "".
inline std::string compareGoldenFrame(const platform::PresentedFrame& frame, const std::string& name) {
    const std::string golden = std::string(MORVALE_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    const std::string actual = std::string(MORVALE_SOURCE_DIR) + "/tests/golden/" + name + "-actual.png";
    // Only the variable's presence counts, so even an empty value rewrites the file.
    if (std::getenv("MORVALE_UPDATE_GOLDEN")) {
        if (!platform::writePng(golden, frame.width, frame.height, frame.pixels.data()))
            return "cannot write " + golden;
        std::system(("convert '" + golden + "' -define png:compression-level=9 '" + golden + "'").c_str());
        return "";
    }
    // mkstemp writes the chosen name over the X's, so rgb holds the real path afterwards. The
    // descriptor is closed at once because convert opens the file by name.
    std::string rgb = (std::filesystem::temp_directory_path() / "toolkit-golden-XXXXXX").string();
    const int fd = mkstemp(rgb.data());
    if (fd < 0) return "no temporary file";
    close(fd);
    // The raw output has no header, just three bytes per pixel, so it can be compared directly
    // with the bytes built below.
    const int status =
        std::system(("convert '" + golden + "' -depth 8 'rgb:" + rgb + "' 2>/dev/null").c_str());
    std::ifstream in(rgb, std::ios::binary);
    const std::vector<uint8_t> expected((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
    std::remove(rgb.c_str());
    std::vector<uint8_t> got;
    got.reserve(frame.pixels.size() * 3);
    // The top byte of a pixel is dropped and the rest go out as red, green, blue: 0x00123456 gives
    // 0x12, 0x34, 0x56.
    for (uint32_t pixel : frame.pixels) {
        got.push_back(static_cast<uint8_t>(pixel >> 16));
        got.push_back(static_cast<uint8_t>(pixel >> 8));
        got.push_back(static_cast<uint8_t>(pixel));
    }
    // A failed convert, as with a missing golden file, counts as a mismatch, so the actual frame
    // is still written.
    if (status == 0 && expected == got) return "";
    platform::writePng(actual, frame.width, frame.height, frame.pixels.data());
    return "the frame differs from " + golden + "; see " + actual;
}
