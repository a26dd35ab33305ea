// Queued full-screen pictures: the checked reader, the scaling, and CGame's queue and display.
#include "core/game/queued_picture.h"

#include "core/base/fatal.h"
#include "core/game/game.h"
#include "core/game/player_controls.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/file/file.h"
#include "engine/toolkit/edittool.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/window.h"

#include <cstdio>
#include <cstring>

namespace {

// A plain name or a path below art: no "..", no root, no drive.
bool staysInArt(const char* name) {
    // Refuses null and empty names as well, so the loop below has at least one character to look
    // at.
    if (!name || !*name || name[0] == '\\' || name[0] == '/' || std::strchr(name, ':')) return false;
    const char* part = name;
    for (;;) {
        const size_t length = std::strcspn(part, "\\/");
        // Only a whole part of two dots is refused: "a..b" passes, while "x\..\y" fails at its
        // second part.
        if (length == 2 && part[0] == '.' && part[1] == '.') return false;
        if (!part[length]) return true;
        part += length + 1;
    }
}

bool readWhole(const char* name, std::vector<uint8_t>& bytes) {
    if (!staysInArt(name)) return false;
    const int64_t size = getFileSize("art", name);
    // A negative size counts as a failure, and the limit of 1 GiB bounds the memory taken before
    // anything is read.
    if (size < 0 || size > (int64_t{1} << 30)) return false;
    std::FILE* file = openFile("art", name, "rb");
    if (!file) return false;
    bytes.resize(static_cast<size_t>(size));
    // An empty file skips the read and succeeds with no bytes; the callers' size checks deal with
    // it.
    const size_t got = size ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
    std::fclose(file);
    return got == bytes.size();
}

// Makes the palette's name from the picture's: "title.raw" gives "title.act", and a name without
// an extension just gains ".act".
void paletteName(const char* name, char* out, size_t size) {
    std::snprintf(out, size, "%s", name);
    char* dot = std::strrchr(out, '.');
    char* slash = std::strrchr(out, '\\');
    // A dot before the last backslash belongs to a folder and stays, so "v1.2\pic" becomes
    // "v1.2\pic.act".
    if (dot && (!slash || dot > slash)) *dot = '\0';
    const size_t length = std::strlen(out);
    std::snprintf(out + length, size - length, ".act");
}

} // namespace

// Checks everything before it writes, so on failure `out` is untouched and `error` holds the
// message. The pixel count is tested before the palette, and a wrong size is what gets reported
// when both are bad.
int parseQueuedPicture(const char* name, const char* paletteFile, int width, int height,
                       const uint8_t* pixels, size_t pixelBytes, const uint8_t* palette, size_t paletteBytes,
                       SQueuedPicture& out, char* error, int errorSize) {
    // One byte per pixel, so 640 x 480 has to be exactly 307200 bytes. The product is taken in 64
    // bits so that large sizes cannot overflow.
    const int64_t expected = int64_t{width} * height;
    if (width <= 0 || height <= 0 || static_cast<int64_t>(pixelBytes) != expected) {
        std::snprintf(error, static_cast<size_t>(errorSize),
                      "%s is %d bytes, but expected %dx%d=%d byte file", name, static_cast<int>(pixelBytes),
                      width, height, static_cast<int>(expected));
        return 0;
    }
    if (!palette || paletteBytes < 768) {
        std::snprintf(error, static_cast<size_t>(errorSize), "Can't open %s", paletteFile);
        return 0;
    }
    out.width = width;
    out.height = height;
    out.pixels.assign(pixels, pixels + pixelBytes);
    std::memcpy(out.palette, palette, 768);
    return 1;
}

int loadQueuedPicture(const char* name, int width, int height, SQueuedPicture& out, char* error,
                      int errorSize) {
    char artName[300];
    std::snprintf(artName, sizeof artName, "art\\%s", name);
    std::vector<uint8_t> pixels, palette;
    if (!readWhole(name, pixels)) {
        std::snprintf(error, static_cast<size_t>(errorSize), "Can't open %s", artName);
        return 0;
    }
    char act[300], artAct[310];
    paletteName(name, act, sizeof act);
    std::snprintf(artAct, sizeof artAct, "art\\%s", act);
    // With the wrong size the palette file is not read at all; the call is made for its error
    // message and returns 0.
    if (static_cast<int64_t>(pixels.size()) != int64_t{width} * height)
        return parseQueuedPicture(artName, artAct, width, height, pixels.data(), pixels.size(), nullptr, 0,
                                  out, error, errorSize);
    // The result is not tested here: a missing palette leaves the vector empty, null is passed on,
    // and the parser reports the .act name.
    readWhole(act, palette);
    return parseQueuedPicture(artName, artAct, width, height, pixels.data(), pixels.size(),
                              palette.size() == 768 ? palette.data() : nullptr, palette.size(), out, error,
                              errorSize);
}

void scaleQueuedPicture(const SQueuedPicture& picture, int screenWidth, int screenHeight, uint8_t* screen) {
    for (int y = 0; y < screenHeight; ++y) {
        const int row = static_cast<int>(int64_t{y} * picture.height / screenHeight);
        const uint8_t* source = picture.pixels.data() + static_cast<size_t>(row) * picture.width;
        uint8_t* target = screen + static_cast<size_t>(y) * screenWidth;
        for (int x = 0; x < screenWidth; ++x)
            target[x] = source[int64_t{x} * picture.width / screenWidth];
    }
}

// Declared ahead because displayBitmap sets it before its definition below.
extern int gPictureUntimed;

void CGame::displayBitmap(const char* name, int width, int height, float seconds) {
    // There is one slot, and a nonempty name marks it as taken.
    if (pendingPicture[0])
        fatalError("CGame::displayBitmap - tried to queue %s, but %s already queued!", name, pendingPicture);
    // A null name is stored as an empty one, which leaves the slot free and shows nothing.
    std::snprintf(pendingPicture, sizeof pendingPicture, "%s", name ? name : "");
    pictureWidth = width;
    pictureHeight = height;
    pictureTime = seconds;
    // Exactly 0 seconds means no time limit. It is noted apart because pictureTime is counted down
    // during the display.
    gPictureUntimed = seconds == 0.0f;
}

int gPictureUntimed = 0;

namespace {

// Puts palette entry `index`'s colour in the screen's pixel format.
uint32_t screenColour(const uint8_t* palette, int index) {
    const uint32_t r = palette[index * 3], g = palette[index * 3 + 1], b = palette[index * 3 + 2];
    if (FrameBuffer.bitsPerPixel == 32) return (r << 16) | (g << 8) | b;
    // Packs 5 bits of red, 6 of green and 5 of blue: 255, 128, 0 becomes 63488 + 1024 + 0 = 64512.
    if (FrameBuffer.bitsPerPixel == 16) return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    // At other depths the palette index itself is the pixel.
    return static_cast<uint32_t>(index);
}

void drawScaled(const SQueuedPicture& picture) {
    const int w = FrameBuffer.width, h = FrameBuffer.height;
    std::vector<uint8_t> indices(static_cast<size_t>(w) * h);
    scaleQueuedPicture(picture, w, h, indices.data());
    // The 256 colours are converted once, so each pixel costs only a lookup.
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = screenColour(picture.palette, i);
    const int bytes = FrameBuffer.bitsPerPixel / 8;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = FrameBuffer.rows[y];
        if (!row) continue;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colours[indices[static_cast<size_t>(y) * w + x]];
            if (bytes == 4)
                reinterpret_cast<uint32_t*>(row)[x] = c;
            else if (bytes == 2)
                reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(c);
            else
                row[x] = static_cast<uint8_t>(c);
        }
    }
}

bool dismissed(const CGame& g) {
    if (typedKeyAvailable() || gMouseButtons) return true;
    return g.keyFire >= 0 && g.keyFire < kKeyCodeCount && gKeyDown[g.keyFire];
}

} // namespace

void CGame::showPendingBitmap() {
    if (!pendingPicture[0]) return;
    skipCinematic = 0;
    SQueuedPicture picture;
    char error[512];
    if (!loadQueuedPicture(pendingPicture, pictureWidth, pictureHeight, picture, error, sizeof error)) {
        CEditorTools::showError("%s", error);
        // The slot is freed on failure too; otherwise the next displayBitmap would be fatal.
        pendingPicture[0] = '\0';
        return;
    }
    const int w = FrameBuffer.width, h = FrameBuffer.height;
    fillRect(0, 0, w - 1, h - 1, 0);
    flipScreen();
    drawScaled(picture);
    // Drops input from before the picture, so that an earlier key press does not dismiss it.
    flushInput();
    clearControls();
    // Until a key, the fire key, a mouse button, the time limit, or the window closing.
    while (!gQuitRequested) {
        flipScreen();
        // This loop runs no control pass, so the gamepad has to be polled here for its buttons to
        // count.
        if (gameControl == 2) pollGamepad();
        if (dismissed(*this)) break;
        if (!gPictureUntimed) {
            pictureTime -= frameTime;
            if (pictureTime < 0.0f) break;
        }
    }
    // Waits until the mouse buttons and the fire key are up, so that the press that dismissed the
    // picture does not carry on into the game.
    while (!gQuitRequested &&
           (gMouseButtons || (keyFire >= 0 && keyFire < kKeyCodeCount && gKeyDown[keyFire])))
        flipScreen();
    flushInput();
    clearControls();
    // Keeps the time spent on the picture out of the next frame step.
    resetFrameTimer();
    // Until here the name stays set, so queueing another picture during the display is fatal.
    pendingPicture[0] = '\0';
    fillRect(0, 0, w - 1, h - 1, 0);
}
