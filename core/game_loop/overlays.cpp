// The screen message, the health bars, the fade and the circular screen transition.
#include "core/actor/actor.h"
#include "core/base/fatal.h"
#include "core/font/font_set.h"
#include "core/font/vfont.h"
#include "core/game/game.h"
#include "core/game/game_loop_local.h"
#include "core/journal/field_notes.h"
#include "core/script/script.h"
#include "core/set/set.h"
#include "core/set/view_camera.h"
#include "engine/2d/display_list.h"
#include "engine/2d/draw2d.h"
#include "engine/raster/rasterizer.h"
#include "engine/render/renderer.h"
#include "wincore/display/frame_buffer.h"

#include <cstring>
#include <strings.h>

namespace {
// showHealthBar turns a sixth name away while five bars are still running.
constexpr int kMaxHealthBars = 5;
// Text beyond the tenth wrapped line is not drawn.
constexpr int kMaxMessageLines = 10;
} // namespace

// Null or empty text takes the current message down by zeroing its time; the old characters stay
// in the buffer.
void CGame::showMessage(const char* text, float seconds) {
    if (!text || !*text) {
        messageTime = 0.0f;
        return;
    }
    // strncpy adds no terminator when the text fills the space, so the last byte is set by hand
    // and longer text is cut there.
    std::strncpy(message, text, sizeof message - 1);
    message[sizeof message - 1] = '\0';
    messageTime = seconds;
}

void CGame::clearMessages() {
    messageTime = 0.0f;
    healthBarCount = 0;
}

// Expired bars are squeezed out in place and the rest keep their order. With bars A, B and C where
// B has run out, C moves from slot 2 to slot 1 and the count becomes 2.
void CGame::updateMessages() {
    messageTime -= frameTime;
    // drawMessageAndBars tests for exactly zero, so a time left below zero would keep the message
    // on screen.
    if (messageTime < 0.0f) messageTime = 0.0f;
    int kept = 0;
    for (int i = 0; i < healthBarCount; ++i) {
        healthBarTimes[i] -= frameTime;
        if (healthBarTimes[i] <= 0.0f) continue;
        // Until a bar has been dropped, source and target are the same slot, and memcpy must not
        // be given overlapping memory.
        if (kept != i) {
            std::memcpy(healthBarNames[kept], healthBarNames[i], sizeof healthBarNames[kept]);
            healthBarValues[kept] = healthBarValues[i];
            healthBarTimes[kept] = healthBarTimes[i];
        }
        ++kept;
    }
    healthBarCount = kept;
}

// The name, compared without regard to case, identifies a bar: a known name gets a new value and
// time in its old slot, a new one is appended.
void CGame::showHealthBar(const char* name, float value, float seconds) {
    // Written as a negated test so that a NaN time is refused along with zero and negative ones.
    if (!(seconds > 0.0f) || !name || !*name) return;
    int index = 0;
    while (index < healthBarCount && strcasecmp(healthBarNames[index], name) != 0)
        ++index;
    if (index == healthBarCount) {
        // A full table drops new names only; the search above has already found any bar that can
        // be refreshed.
        if (healthBarCount >= kMaxHealthBars) return;
        ++healthBarCount;
        std::strncpy(healthBarNames[index], name, sizeof healthBarNames[index] - 1);
        healthBarNames[index][sizeof healthBarNames[index] - 1] = '\0';
    }
    healthBarValues[index] = value;
    healthBarTimes[index] = seconds;
}

// Only stores the settings. startFade must follow to set the fade running from them.
void CGame::setFade(float from, float to, float seconds, float red, float green, float blue, int texture) {
    fadeFrom = from;
    fadeTo = to;
    fadeDuration = seconds;
    fadeColour[0] = red;
    fadeColour[1] = green;
    fadeColour[2] = blue;
    fadeTexture = texture;
}

// Takes its start value and duration from the last setFade, and shows the start value at once,
// before the first update.
void CGame::startFade() {
    fadeActive = 1;
    fadeRemaining = fadeDuration;
    fadeAmount = fadeFrom;
}

// Zeroing the amount is what takes the fade off the screen, because drawFade looks at the amount
// and not at fadeActive.
void CGame::stopFade() {
    fadeActive = 0;
    fadeAmount = 0.0f;
    fadeRemaining = 0.0f;
}

void CGame::updateFade() {
    if (!fadeActive) return;
    fadeRemaining -= frameTime;
    // The remainder is pulled back to zero before the division below, so the last step lands on
    // fadeTo instead of overshooting it.
    if (fadeRemaining <= 0.0f) {
        fadeActive = 0;
        fadeRemaining = 0.0f;
    }
    // A duration of zero would divide by zero; it counts as complete and jumps to fadeTo on the
    // first update.
    const float done = fadeDuration > 0.0f ? 1.0f - fadeRemaining / fadeDuration : 1.0f;
    fadeAmount = fadeFrom + done * (fadeTo - fadeFrom);
}

namespace {
// The last four slots of the vertex table carry the fade's corners.
constexpr int kFadeSlot = GLOBAL_VERTEX_COUNT - 4;
// overlayPoly is handed only the address of the header, so the indices must stay directly behind
// it.
struct SFadeQuad {
    SPolyRecord head;
    int32_t index[4];
};
// The fade texture table: one entry, which every fade index uses.
STextureHandle fadeTextureHandle() {
    STextureHandle handle;
    std::strcpy(handle.name, "FADE0.RAW");
    return handle;
}
} // namespace

// One screen-covering quad over the 3D frame through the renderer's overlay polygon: the fade texture,
// tinted by the fade colour, at an opacity of fadeAmount.
void CGame::drawFade() {
    if (fadeAmount == 0.0f) return;
    // Static, so the address given to CVR::texture stays valid after this call returns.
    static STextureHandle texture = fadeTextureHandle();
    const int w = FrameBuffer.width, h = FrameBuffer.height;
    // Each corner is x, y, u, v, going round from the top left.
    const int corners[4][4] = {{0, 0, 0, 0}, {w, 0, 255, 0}, {w, h, 255, 255}, {0, h, 0, 255}};
    // Maps 0..1 to 0..65535, so 0.5 gives 32767. Nothing is clamped here; colours and amount must
    // already be in range.
    auto level = [](float value) { return static_cast<int32_t>(value * 65535.0f); };
    SFadeQuad quad{};
    quad.head.count = 4;
    for (int i = 0; i < 4; ++i) {
        SRenderVertex& v = gRenderVertices[kFadeSlot + i];
        v = SRenderVertex{};
        v.z = 256; // the screen plane
        v.inverseZ = 0x7FFFFFFF / v.z;
        // Pixels and texels become 16.16 fixed point: x = 640 is stored as 41943040.
        v.screenX = corners[i][0] * 65536;
        v.screenY = corners[i][1] * 65536;
        v.u = corners[i][2] * 65536;
        v.v = corners[i][3] * 65536;
        v.shade = level(fadeColour[0]);
        v.green = level(fadeColour[1]);
        v.blue = level(fadeColour[2]);
        v.fog = level(fadeAmount); // the opacity under the overlay's vertex alpha
        quad.index[i] = kFadeSlot + i;
    }
    // The quad is already on the screen: no clipping and no culling while it is drawn.
    const int32_t cull = gCullMode;
    const int clipping = gRenderer->clipping;
    CVR::texture(&texture);
    gRenderer->setClipping(0);
    setCullMode(0);
    gRenderer->overlayPoly(&quad.head);
    setCullMode(cull);
    gRenderer->setClipping(clipping);
}

namespace {
// The middle of the script's focus actor's box projected through the set camera; the centre is left as it
// is without a focus actor, without a camera shown or when the point does not project.
void transitionCentre(int& x, int& y) {
    CVantorActor* actor = focusActor();
    if (!actor || gSet->currentCamera < 0) return;
    // The middle is taken in the actor's own frame and then moved to the world, so it stays on the
    // body however the actor is turned.
    const CBoundingBox3D box = actor->getLocalBox();
    const CVector middle = actor->localToWorld((box.min + box.max) * 0.5f);
    // World units become fixed point with 8 fraction bits: 1.5 is passed as 384.
    const int32_t world[3] = {static_cast<int32_t>(middle.x * 256.0f),
                              static_cast<int32_t>(middle.y * 256.0f),
                              static_cast<int32_t>(middle.z * 256.0f)};
    const SFixedPoint screen = gSetViewCamera.projectPointMainView(world);
    if (screen.z == 0) return;
    int px = screen.x >> 16, py = screen.y >> 16;
    // Above 480 lines the projected point is treated as a 640x480 position and scaled up: in a
    // 1280x960 frame, 320,240 becomes 640,480.
    if (FrameBuffer.height > 480) {
        px = px * FrameBuffer.width / 640;
        py = py * FrameBuffer.height / 480;
    }
    x = px;
    y = py;
}
} // namespace

// Runs through states 1, 2 and 0 while the circle grows from nothing. The screen's middle is
// stored first because transitionCentre may leave the centre untouched.
void CGame::startTransitionOpen() {
    gScreenTransition.state = 1;
    gScreenTransition.radius = 0.0f;
    gScreenTransition.centreX = FrameBuffer.width / 2;
    gScreenTransition.centreY = FrameBuffer.height / 2;
    transitionCentre(gScreenTransition.centreX, gScreenTransition.centreY);
}

// Runs through states 3, 4 and 5 while the circle shrinks from a radius of the frame's width.
void CGame::startTransitionClose() {
    gScreenTransition.state = 3;
    gScreenTransition.radius = static_cast<float>(FrameBuffer.width);
    gScreenTransition.centreX = FrameBuffer.width / 2;
    gScreenTransition.centreY = FrameBuffer.height / 2;
    transitionCentre(gScreenTransition.centreX, gScreenTransition.centreY);
}

void CGame::stopScreenTransition() {
    gScreenTransition.state = 0;
}

// State 0 is idle or fully opened, state 5 fully closed. A closed transition is still drawn in
// state 5 until it is stopped or an opening replaces it.
int CGame::isScreenTransitionDone() {
    return gScreenTransition.state == 0 || gScreenTransition.state == 5;
}

// The rate follows the frame height, so the speed looks alike at each resolution: 256 pixels a
// second at 480 lines, 512 at 960. Opening a 640x480 frame takes about 2.5 seconds.
void CGame::updateScreenTransition() {
    SScreenTransition& t = gScreenTransition;
    const float rate = 256.0f * (static_cast<float>(FrameBuffer.height) / 480.0f);
    // The first update after the start only changes state, so the circle does not grow yet.
    if (t.state == 1) {
        t.state = 2;
    } else if (t.state == 2) {
        t.radius += rate * frameTime;
        if (t.radius > FrameBuffer.width) t.state = 0;
    } else if (t.state == 3) {
        t.radius -= rate * frameTime;
        if (t.radius < 0.0f) {
            t.radius = 0.0f;
            t.state = 4;
        }
    } else if (t.state > 3) {
        // State 4 lasts one update, which leaves a frame for the fully closed picture before
        // isScreenTransitionDone answers yes.
        t.state = 5;
    }
}

// Outside the circle each pixel's 16-bit word of its third and fourth bytes grows by 16: red brightens,
// carrying into the unused byte. Only at 32 bits per pixel.
void CGame::drawScreenTransition() {
    const SScreenTransition& t = gScreenTransition;
    if (t.state == 0 || gFieldNotes.open || FrameBuffer.bitsPerPixel != 32 || !FrameBuffer.pixels) return;
    // Worked out again for each drawing so that the circle follows a moving actor; t refers to the
    // same object and sees the new centre.
    transitionCentre(gScreenTransition.centreX, gScreenTransition.centreY);
    // Squared distances are compared, which spares a square root per pixel.
    const int64_t limit = static_cast<int64_t>(t.radius * t.radius);
    const int width = FrameBuffer.width, height = FrameBuffer.height;
    for (int y = 0; y < height; ++y) {
        // Rows are taken to be packed, width * 4 bytes apart with no padding.
        uint8_t* row = FrameBuffer.pixels + static_cast<size_t>(y) * width * 4;
        const int64_t dy = y - t.centreY;
        for (int x = 0; x < width; ++x) {
            const int64_t dx = x - t.centreX;
            if (dx * dx + dy * dy <= limit) continue;
            uint8_t* p = row + static_cast<size_t>(x) * 4;
            // A third byte of 0x20 becomes 0x30; 0xF8 becomes 0x08 with 1 carried into the fourth
            // byte.
            const unsigned word = (p[2] | (p[3] << 8)) + 16u;
            p[2] = static_cast<uint8_t>(word);
            p[3] = static_cast<uint8_t>(word >> 8);
        }
    }
}

// Message lines centred above the bottom letterbox bar, then (without letterbox) the health bars.
void drawMessageAndBars() {
    CGame& g = gGame;
    const int width = FrameBuffer.width, height = FrameBuffer.height;
    if (g.messageTime != 0.0f) {
        // The message fades out over its last second: with 0.5 seconds left the level is 32767. It
        // is set back to full below so that later drawing is not dimmed.
        setShadeLevel(g.messageTime < 1.0f ? static_cast<int>(g.messageTime * 65535.0f) : 0xFFFF);
        const bool small = width < 480;
        CBitFont* font = small ? gTinyFont : gMediumFont;
        if (font) {
            char lines[kMaxMessageLines][256];
            int count = 0;
            const char* text = g.message;
            while (*text && count < kMaxMessageLines) {
                int used = 0;
                font->wrapLine(text, lines[count], sizeof lines[count], width * 9 / 10,
                               kWrapSkipLeadingBlanks | kWrapCutTrailingBlanks | kWrapStopAtNewline, &used);
                // A line that uses up no text would repeat until the array was full.
                if (used <= 0) break;
                text += used;
                ++count;
            }
            const int lineHeight = font->charCellHeight('X');
            // Counting one line more than there are leaves an empty line below the text. Two lines
            // of height 20 in a 480-line frame without letterbox start at 420 and end at 460.
            int y = height - getLetterboxHeight() - lineHeight * (count + 1) - (small ? 7 : 0);
            for (int i = 0; i < count; ++i, y += lineHeight)
                font->printCenteredBetween(0, width, y, 248, 0, lines[i]);
        }
        setShadeLevel(0xFFFF);
    }
    if (g.letterboxMode != 0 || g.healthBarCount == 0) return;
    CBitFont* font = width > 800 ? gThemeFont : width > 640 ? gMediumFont : gTinyFont;
    const int cell = font ? font->charCellHeight('X') : 0;
    // A bar is at least as tall as a letter cell, so that the name fits inside it.
    const int barHeight = height / 40 > cell ? height / 40 : cell;
    const int x0 = width / 80, x1 = width / 4 + width / 80;
    float bottom = static_cast<float>(height - height / 80);
    // The first bar is the lowest; the others stack upwards with a gap of half a bar.
    for (int i = 0; i < g.healthBarCount; ++i, bottom -= 1.5f * barHeight) {
        const int yBottom = static_cast<int>(bottom), yTop = yBottom - barHeight;
        const float value = g.healthBarValues[i];
        // The limits belong to the upper band: 0.6 gives 2, 0.35 gives 251, anything lower gives
        // 1.
        const int colour = value >= 0.6f ? 2 : value >= 0.35f ? 251 : 1;
        drawFramedRect(x0, yTop, x1, yBottom, 0, 248);
        // The value is a share from 0 to 1 of a width that counts both edges. At 640 pixels the
        // bar runs from 8 to 168, so 0.5 fills 80 of 161 pixels, 8 to 87.
        const int filled = static_cast<int>((x1 - x0 + 1) * value);
        if (filled > 0) fillRect(x0, yTop, x0 + filled - 1, yBottom, static_cast<uint32_t>(colour));
        if (font) font->drawText(g.healthBarNames[i], x0, yTop, 248, 0);
    }
}
