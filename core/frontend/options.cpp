// The graphic, sound and control option menus, the slider window and the gamepad calibration.
#include "core/font/font_set.h"
#include "core/font/vfont.h"
#include "core/frontend/backdrop.h"
#include "core/frontend/frontend.h"
#include "core/frontend/frontend_local.h"
#include "core/game/game.h"
#include "core/sound/sound.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/font2d.h"
#include "engine/fixed/render_vertex.h"
#include "engine/ini/ini.h"
#include "engine/ini/settings.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/rasterizer.h"
#include "engine/render/renderer.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/strlist.h"
#include "sound/sndmain.h"
#include "support/message/message.h"
#include "wincore/controller/joystick.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/window.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Runs each option menu as a loop that rebuilds its rows from the current settings, shows them
// through processMenuList, flips the screen and then acts on the chosen row number. The settings
// live in globals such as gGame, useDirect3D and particleDensity, so a change made in one pass
// shows up in the text of the next. Row order and the case numbers of each switch have to agree,
// and rows that come and go sit behind the fixed ones. The slider and the gamepad calibration run
// loops of their own inside a menu pass and write their results only on confirmation. The sound
// menu also draws the output spectrum as flame bars behind its rows. The loops end on Esc or once
// gQuitRequested is set.
constexpr int kMenuY = 290;
constexpr unsigned kAssumedVideoMemory = 33554432; // when neither the driver nor the settings say

bool pressed(int code) {
    return gKeyState->wasPressed(code) != 0;
}

// The texts of one menu pass: up to 12 items of 255 characters.
struct SMenuTexts {
    // Each entry of items points into text of the same object, so the lists are built in place for
    // each pass and not copied. add does not check count: a menu must stay within 12 rows, and the
    // longest ones here have 9.
    char text[12][256] = {};
    const char* items[12] = {};
    int count = 0;
    void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        // Longer texts are cut to 255 characters plus the terminator.
        std::vsnprintf(text[count], sizeof text[count], format, args);
        va_end(args);
        items[count] = text[count];
        ++count;
    }
};

// The names, vendors and devices run in parallel, and only the first count entries are valid.
// currentBoard is an index into them.
struct SCards {
    int count = 0;
    const char* names[16] = {};
    uint32_t vendors[16] = {}, devices[16] = {};
    unsigned videoMemory = 0;
};

// Starts from an empty record, so nothing from an earlier query survives. A failed list call gives
// zero cards, but the memory size is still worked out, because stepResolution needs it either way.
void queryCards(SCards& cards) {
    cards = SCards{};
    uintptr_t unread = 0;
    if (!apiBuildCardList(&cards.count, &unread, cards.names, cards.vendors, cards.devices)) cards.count = 0;
    if (cards.count < 0) cards.count = 0;
    // The menu indexes the arrays by currentBoard below count, so count must not pass their 16
    // entries.
    if (cards.count > 16) cards.count = 16;
    uint32_t total = 0, free = 0, other = 0;
    apiGetVideoMemory(&total, &free, &other);
    cards.videoMemory = total;
    if (cards.videoMemory == 0) {
        // The driver does not say here: the settings may, else a figure every present card exceeds.
        int configured = static_cast<int>(kAssumedVideoMemory);
        CIniFile ini(kSettingsFileName, "Graphics");
        ini.getInt("videoMemory", configured);
        // A zero or negative setting becomes 0 bytes, which holds stepResolution to 480 lines. The
        // assumed 33554432 bytes is above both of its thresholds and opens every height up to 960.
        cards.videoMemory = configured > 0 ? static_cast<unsigned>(configured) : 0;
    }
}

// Returns the untranslated text, which the menu passes to translateMessage. A height that is not
// listed reads as 320x240, matching the height stepResolution falls back to.
const char* resolutionText(int height) {
    switch (height) {
    case 300:
        return "Resolution : 400x300";
    case 384:
        return "Resolution : 512x384";
    case 480:
        return "Resolution : 640x480";
    case 600:
        return "Resolution : 800x600";
    case 768:
        return "Resolution : 1024x768";
    case 960:
        return "Resolution : 1280x960";
    default:
        return "Resolution : 320x240";
    }
}

// The width of each height the menu offers (4:3).
int widthOf(int height) {
    // Multiplying first keeps the integer result exact: 384 * 4 = 1536, and 1536 / 3 = 512.
    return height * 4 / 3;
}
} // namespace

// Vendor 0x121A matches by range, so device 5 is caught and device 6 is not; the other two vendors
// match on exact device numbers. A match makes graphicOptionsMenu hold the mode at 640x480 with 16
// bits.
bool cardForcesLowMode(unsigned vendor, unsigned device) {
    return (vendor == 0x121A && device <= 5) || (vendor == 0x8086 && device == 0x7800) ||
           (vendor == 0x12D2 && (device == 0x18 || device == 0x19));
}

// Direction 0 steps up and any other value steps down. The tests read height, which stays
// unchanged until the end, so at most one of them applies; when none does, next remains 240. With
// 16000000 bytes, stepping up goes 240, 384, 480, 600, 768 and back to 240, since 960 needs more
// than 24000000. A height of 300 is left for 384 going up or 240 going down, and is never chosen.
void stepResolution(int& width, int& height, int direction, unsigned videoMemory) {
    const bool over12 = videoMemory > 12000000, over24 = videoMemory > 24000000;
    int next = 240;
    if (direction == 0) {
        if (height == 240 || height == 300) next = 384;
        if (height == 384) next = 480;
        if (height == 480 && over12) next = 600;
        if (height == 600 && over12) next = 768;
        if (height == 768 && over24) next = 960;
    } else {
        // Stepping down from the lowest height wraps to the highest one the memory allows: 960,
        // 768 or 480.
        if (height == 240) next = over24 ? 960 : over12 ? 768 : 480;
        if (height == 480) next = 384;
        if (height == 600) next = 480;
        if (height == 768) next = 600;
        if (height == 960) next = 768;
    }
    height = next;
    width = widthOf(next);
}

// The first seven rows are the same in each pass, because the card row is filled in with or
// without a card. Only the rating row can be absent, so the two rows from there on are matched by
// remembered positions instead of case numbers. Row 2 only informs: choosing it reaches the
// default branch and matches nothing.
void graphicOptionsMenu() {
    SCards cards;
    queryCards(cards);
    if (currentBoard >= cards.count) currentBoard = 0;
    int selected = 0;
    char title[256];
    while (!gQuitRequested) {
        menuPassPrologue();
        std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", "zandx7.dll");
        if (cards.count > 0 && useDirect3D) {
            const int b = currentBoard < cards.count ? currentBoard : 0;
            // This is applied anew in each pass, so a resolution or colour depth picked on such a
            // card is put back before its row is drawn.
            if (cardForcesLowMode(cards.vendors[b], cards.devices[b])) {
                gGame.gamePIXX = 640;
                gGame.gamePIXY = 480;
                gGame.gameBPP = 16;
            }
        }
        // Without 3D hardware the height is held to 480. A step down from 240 that lands on 960
        // therefore shows as 640x480 in the next pass.
        if (!useDirect3D && gGame.gamePIXY > 480) {
            gGame.gamePIXX = 640;
            gGame.gamePIXY = 480;
        }
        SMenuTexts t;
        t.add("%s", translateMessage(resolutionText(gGame.gamePIXY)));
        gGame.haloMode = 0;
        t.add("%s", translateMessage(useDirect3D ? "3D Hardware : On" : "3D Hardware : Off"));
        t.add("%s", translateMessage(rendererApiLine(rendererDLLPath)));
        if (cards.count > 0)
            t.add("%s%s (%d)", translateMessage("3D Card : "),
                  cards.names[currentBoard] ? cards.names[currentBoard] : "", currentBoard);
        else
            t.add("%s", translateMessage("No 3D Hardware detected"));
        t.add("%s%d", translateMessage("Bits per pixel : "), gGame.gameBPP);
        t.add("%s", translateMessage("Monitor calibration"));
        t.add("%s", translateMessage(gGame.subtitleMode ? "Subtitles : On" : "Subtitles : Off"));
        // With tessockFlag set there is no rating row and the position is -1, which moves particle
        // density from row 8 to row 7. The choice >= 0 tests below keep a negative choice from
        // matching that -1.
        const int ratingItem = gGame.tessockFlag ? -1 : t.count;
        if (ratingItem >= 0)
            t.add("%s", translateMessage(gGame.nudityFlag ? "Rating: Mature" : "Rating: Teen"));
        const int densityItem = t.count;
        t.add("%s%5.2f", translateMessage("Particle Density : "), particleDensity / 65535.0);
        std::snprintf(title, sizeof title, "%s", translateMessage("Graphic Options"));

        const int choice = processMenuList(t.items, t.count, selected, kMenuY, title);
        flipScreen();
        switch (choice) {
        case 0:
            stepResolution(gGame.gamePIXX, gGame.gamePIXY, gMenuDirection, cards.videoMemory);
            break;
        case 1:
            useDirect3D = !useDirect3D;
            if (useDirect3D) {
                killRendererDLL();
                loadRendererDLL(gMainWindow);
                // useDirect3D is tested again because its value after the load decides whether
                // there are cards to list. With it off, the emptied list makes the card row report
                // no hardware.
                if (!useDirect3D)
                    cards.count = 0;
                else
                    queryCards(cards);
                if (currentBoard >= cards.count) currentBoard = 0;
            } else {
                cards.count = 0;
                currentBoard = 0;
            }
            break;
        case 3:
            if (cards.count > 0) {
                // Steps to the next card and wraps: with three cards, 2 is followed by 0. The
                // renderer is told at once through apiSelectCard.
                currentBoard = (currentBoard + 1) % cards.count;
                apiSelectCard(currentBoard);
            } else {
                currentBoard = 0;
            }
            break;
        case 4:
            gGame.gameBPP = gGame.gameBPP == 16 ? 32 : 16;
            break;
        case 5:
            calibrateMonitor();
            break;
        case 6:
            gGame.subtitleMode = !gGame.subtitleMode;
            break;
        default:
            if (choice >= 0 && choice == ratingItem) {
                gGame.nudityFlag = !gGame.nudityFlag;
                // Blood and foul language have no rows of their own and follow the rating.
                gGame.bloodFlag = gGame.foulLanguageFlag = gGame.nudityFlag;
            } else if (choice >= 0 && choice == densityItem) {
                // Lower densities are raised to the slider's minimum, 16383, in the setting
                // itself, so this stays even when the slider is left with Esc.
                if (particleDensity <= 16382) particleDensity = 0x3FFF;
                adjustValue(particleDensity, 0x3FFF, 0xFFFF, translateMessage("Adjust Particle Density"));
            }
            break;
        }
        if (pressed(kMenuKeyEsc)) break;
    }
}

// The limits are 16.16 values, 0.25 to 4.00 as the slider prints them.
void adjustSensitivity(int& value, const char* title) {
    adjustValue(value, 0x4000, 0x40000, title);
}

// Works on a local copy, v, and stores it in value only after Enter or the left mouse button; Esc
// or a quit request leaves value as it was. Mouse and arrow keys both move v. Requires maximum >
// minimum and a screen wider than one pixel, as both differences are divisors.
void adjustValue(int& value, int minimum, int maximum, const char* title) {
    const int width = FrameBuffer.width;
    CEditorTools::pushCenteredWindow(width * 3 / 4, 44, title, 0);
    auto clamp = [&](int v) { return v < minimum ? minimum : v > maximum ? maximum : v; };
    int v = clamp(value);
    flushInput();
    const int span = maximum - minimum;
    // Puts the pointer where the current value lies on the screen's width, so the first mouse
    // movement continues from there. With limits 0x4000 to 0x40000 on a 640 pixel screen, 65536
    // lies 49152 / 245760 = 0.2 along, at x = 127.
    setMousePosition(static_cast<int>(static_cast<int64_t>(width - 1) * (v - minimum) / span), gMouseY);
    int lastX = gMouseX;
    bool store = false;
    while (!gQuitRequested) {
        CEditorTools::paintWindow();
        // v is taken from the mouse only when it has moved. Otherwise each pass would overwrite
        // the arrow key steps, and would replace the starting value by one rounded to a whole
        // pixel.
        if (gMouseX != lastX) {
            lastX = gMouseX;
            v = minimum + static_cast<int>(static_cast<int64_t>(gMouseX) * span / (width - 1));
        }
        if (pressed(kMenuKeyLeft)) v -= 700;
        if (pressed(kMenuKeyRight)) v += 700;
        // An arrow step of 700, about 0.01, can pass either limit, so the clamp comes after both
        // input sources and before drawing.
        v = clamp(v);
        const ToolkitWindow* w = CEditorTools::topWindow();
        const int left = ClipWindow.left, top = ClipWindow.top;
        const int right = ClipWindow.right - 1, bottom = ClipWindow.bottom - 1;
        if (w) {
            // A full rectangle with a second one inset by a pixel leaves a one pixel frame. The
            // filled part grows with v from nothing at minimum to the whole inner width at
            // maximum.
            fillRect(left, top, right, bottom, 255);
            fillRect(left + 1, top + 1, right - 1, bottom - 1, 0);
            const int inner = right - 1 - (left + 1);
            const int filled = static_cast<int>(static_cast<int64_t>(inner) * (v - minimum) / span);
            if (filled > 0) fillRect(left + 1, top + 1, left + 1 + filled, bottom - 1, 4);
            gEdFont->printfCentered((left + right) / 2, (top + bottom) / 2 - gEdFont->charCellHeight('X') / 2,
                                    255, -1, "%4.2f", v / 65536.0);
        }
        flipScreen();
        if (pressed(kMenuKeyEsc)) break;
        if (pressed(kMenuKeyEnter) || (gMouseButtons & 1)) {
            store = true;
            break;
        }
    }
    CEditorTools::closeWindow();
    if (store) value = v;
    // The menus test Esc right after this returns, so the input that ended the slider is flushed
    // before they see it.
    flushInput();
}

// Sound options.

namespace {
// The channel volume that counts as 100%, indexed by channel: 0 is sound effects, 1 music, 2
// dialog. A raw volume of 0.05 on channel 0 thus shows as 20%.
constexpr float kFullVolume[3] = {0.25f, 0.25f, 1.0f};

// The small addition before the cast makes up for float results just under a whole number, which
// would otherwise lose a percent: 19.9999 would show as 19. channel must be 0 to 2, as it indexes
// kFullVolume.
void volumeItem(SMenuTexts& t, const char* label, const char* off, int channel) {
    if (isSfxChannelEnabled(channel))
        t.add("%s%d%%", translateMessage(label),
              static_cast<int>(getSfxChannelVol(channel) * 100.0f / kFullVolume[channel] + 0.001f));
    else
        t.add("%s", translateMessage(off));
}

// Works in fractions of full volume, in steps of 0.2, with off as one more position in the cycle.
// Direction 1 goes down: 1.0, 0.8 and so on to 0.2, then off, then 1.0 again. Any other direction
// goes up from off to 0.2 and on to 1.0, then off.
void stepVolume(int channel, int direction) {
    const float full = kFullVolume[channel];
    float f = getSfxChannelVol(channel) / full;
    const bool enabled = isSfxChannelEnabled(channel) != 0;
    bool enable = enabled;
    if (direction == 1) {
        if (enabled) {
            f -= 0.2f;
            // Repeated steps of 0.2 do not land exactly on 0 or 1 in float, so the limits have a
            // margin of 0.01 and a value close to 1 is set to exactly 1.
            if (f < 0.01f) {
                enable = false;
                f = 0.0f;
            }
        } else {
            enable = true;
            f = 1.0f;
        }
    } else if (enabled) {
        f += 0.2f;
        if (f > 1.01f) {
            enable = false;
            f = 0.0f;
        } else if (f > 0.99f) {
            f = 1.0f;
        }
    } else {
        enable = true;
        f = 0.2f;
    }
    enableSfxChannel(channel, enable);
    setSfxChannelVol(channel, f * full);
    // Changing the effects volume plays a sample, so the new level can be heard. The options set
    // for it are pushed before and popped after.
    if (channel == 0) {
        pushSfxOptions();
        setNextSfxFlags(1);
        startSfx("colt45-0.wav");
        popSfxOptions(0);
    }
    // Music is started only when its channel goes from off to on; a mere change of level leaves it
    // running.
    if (channel == 1 && enable && !enabled) gSound.startMenuMusic();
}

// An output setting that changes stops sound, takes the new value and restarts the menu music.
void changeOutput(int now, int next, int (*set)(int)) {
    // An unchanged value returns before the sound is stopped. This is the usual outcome when
    // hardware mixing holds a setting at its one permitted value.
    if (next == now) return;
    stopSound();
    set(next);
    gSound.startMenuMusic();
}

// Reads the device selected at the time of the call, so after a change it must follow
// selectSoundDevice. An index outside the device list counts as level 0.
int hardwareLevel() {
    SSoundDeviceInfo info;
    const int device = getSelectedSoundDevice();
    if (device < 0 || device >= getNumSoundDevices()) return 0;
    getSoundDeviceInfo(device, &info);
    return info.hwLevel;
}
} // namespace

// Direction 1 goes down through 44100, 22050, 11050 and round again; other directions go up. An
// unlisted rate goes to 44100 on the way down and 11050 on the way up. Hardware mixing fixes the
// rate at 44100.
int nextOutputRate(int rate, int direction, int hardwareMixing) {
    if (hardwareMixing) return 44100;
    if (direction == 1) return rate == 22050 ? 11050 : rate == 44100 ? 22050 : 44100;
    return rate == 11050 ? 22050 : rate == 22050 ? 44100 : 11050;
}

// Gives each channel an equal share of the width, less a gap at both ends, with a bar every 4
// pixels. On a 640 by 480 screen with two channels, gap is 32, band is 320 and n is (320 - 64) / 4
// = 64 bars a channel. Silent bars are left out, so count is often below channels * n and may be
// 0.
void spectrumBars(int screenWidth, int screenHeight, int channels, SFlameBar* bars, int& count,
                  int capacity) {
    count = 0;
    if (channels < 1) return;
    const int gap = screenWidth / 20;
    const int band = screenWidth / channels;
    const int n = (band - 2 * gap) / 4;
    if (n <= 0) return;
    // The nth power of ratio is 50, so the n ranges run from 200 to 10000, each wider than the
    // last by the same factor. With 64 bars the factor is about 1.063 and the first range is 200
    // to about 212.6.
    const float ratio = std::pow(50.0f, 1.0f / static_cast<float>(n));
    for (int c = 0; c < channels; ++c) {
        float low = 200.0f;
        for (int i = 0; i < n; ++i) {
            const float high = low * ratio;
            const float level = getOutputSpectrumLevel(c, low, high);
            // Level 1 gives a quarter of the screen height, 120 of 480, which drawFlameBar
            // doubles. The cast cuts the subtracted part, so k rounds up: 0.12 becomes 1.
            const int k = screenHeight - static_cast<int>(screenHeight - level * screenHeight / 4);
            // low moves on before the skip below, so a silent bar does not shift the ranges of
            // those after it.
            low = high;
            if (k < 1 || count >= capacity) continue;
            int x = c * band + gap + 4 * i;
            // Positions past 320 are mirrored. On the 640 pixel screen the second channel's first
            // bar goes from 352 to 608 and its last from 604 to 356, so its low ranges lie at the
            // outer edge, like the first channel's.
            if (x > 320) x = 960 - x;
            bars[count++] = {x, k};
        }
    }
}

// Rows 0 to 7 are fixed; row 8 exists only while the selected device reports a hardware level
// above 0. Dialog is row 2 on channel 2 and music is row 3 on channel 1, so row and channel
// numbers must not be mixed up.
void soundOptionsMenu() {
    int selected = 0;
    char title[256];
    int flameCounter = 0; // 16.16, wraps at 8
    while (!gQuitRequested) {
        menuPassPrologue();
        SMenuTexts t;
        t.add("%s%s", translateMessage("Sound : "), translateMessage(isSoundMuted() ? "Muted" : "On"));
        volumeItem(t, "Sound effects : ", "Sound effects : Off", 0);
        volumeItem(t, "Dialog : ", "Dialog : Off", 2);
        volumeItem(t, "Music Vol : ", "Music Vol : Off", 1);
        t.add("%s%d%s", translateMessage("Output rate : "), getSoundOutputHz(), translateMessage("hz"));
        t.add("%s%d%s", translateMessage("Output quality : "), getSoundOutputBits(), translateMessage("bit"));
        t.add("%s", translateMessage(getSoundOutputChannels() == 2 ? "Output type : STEREO"
                                                                   : "Output type : MONO"));
        SSoundDeviceInfo info;
        const int device = getSelectedSoundDevice();
        const bool validDevice = device >= 0 && device < getNumSoundDevices();
        // info is filled only for a valid index, and each later use of it checks validDevice
        // first.
        if (validDevice) getSoundDeviceInfo(device, &info);
        t.add("%s%s", translateMessage("Device : "), validDevice ? info.name : "");
        if (validDevice && info.hwLevel > 0)
            t.add("%s", translateMessage(isHwSoundMixingEnabled() >= 1 ? "Hardware mixing: Enabled"
                                                                       : "Hardware mixing: Off"));

        if (isSoundActive()) {
            SFlameBar bars[512];
            int count = 0;
            spectrumBars(FrameBuffer.width, FrameBuffer.height, getSoundOutputChannels(), bars, count, 512);
            // The whole part, 0 to 7, is the animation frame. Adding the bar's x below sets
            // neighbours apart: at counter 0, x = 32 uses texture 0 and x = 36 uses texture 4.
            flameCounter = (flameCounter + gGame.frameTicks * 24) % (8 << 16);
            for (int i = 0; i < count; ++i)
                drawFlameBar(bars[i], (bars[i].x + (flameCounter >> 16)) % 8);
        }

        std::snprintf(title, sizeof title, "%s", translateMessage("Sound Options"));
        const int choice = processMenuList(t.items, t.count, selected, kMenuY, title);
        flipScreen();
        const int direction = gMenuDirection;
        switch (choice) {
        case 0:
            muteSound(!isSoundMuted());
            if (!isSoundMuted()) gSound.startMenuMusic();
            break;
        case 1:
            stepVolume(0, direction);
            break;
        case 2:
            stepVolume(2, direction);
            break;
        case 3:
            stepVolume(1, direction);
            break;
        case 4:
            changeOutput(getSoundOutputHz(),
                         nextOutputRate(getSoundOutputHz(), direction, isHwSoundMixingEnabled() >= 1),
                         setSoundOutputHz);
            break;
        case 5:
            // With hardware mixing the next value is 16 whatever the present one, and in the same
            // way two channels in the row below, so choosing the row cannot leave the hardware's
            // format.
            changeOutput(getSoundOutputBits(),
                         getSoundOutputBits() == 16 && getHwSoundMixingLevel() < 1 ? 8 : 16,
                         setSoundOutputBits);
            break;
        case 6:
            changeOutput(getSoundOutputChannels(),
                         getHwSoundMixingLevel() >= 1 || getSoundOutputChannels() == 1 ? 2 : 1,
                         setSoundOutputChannels);
            break;
        case 7: {
            // Devices are added in index order, so the picked row is the device number. A negative
            // pick leaves the current device open and playing.
            CPickList list;
            const int devices = getNumSoundDevices();
            for (int i = 0; i < devices; ++i) {
                SSoundDeviceInfo d;
                getSoundDeviceInfo(i, &d);
                list.add(d.name);
            }
            const int pick = list.run(translateMessage("Select sound device"), device < 0 ? 0 : device, 0);
            if (pick >= 0) {
                closeSoundDevice();
                selectSoundDevice(pick);
                openSoundDevice();
                // Runs after the new device is open and gives a hardware device the one format the
                // rate, quality and type rows permit with hardware mixing.
                if (hardwareLevel() >= 1) setSoundOutputMode(16, 2, 44100);
                gSound.startMenuMusic();
            }
            break;
        }
        case 8:
            closeSoundDevice();
            // Mixing is switched while the device is closed. It is enabled with level 2, and the
            // tests in this menu take any level from 1 up as on.
            enableHwSoundMixing(isHwSoundMixingEnabled() < 1 ? 2 : 0);
            openSoundDevice();
            gSound.startMenuMusic();
            break;
        default:
            break;
        }
        if (pressed(kMenuKeyEsc)) break;
    }
}

// Control options.

void controlOptionsMenu() {
    int selected = 0;
    char title[256];
    while (!gQuitRequested) {
        menuPassPrologue();
        SMenuTexts t;
        static const char* const kControl[] = {"Control : Keyboard", "Control : Keyboard/Mouse",
                                               "Control : Gamepad", "Control : Mouse"};
        // A stored control type out of range is shown as keyboard and only replaced when row 0 is
        // chosen. type keeps the value the rows were built from, so row 7 acts on the item that
        // was shown.
        const int type = gGame.gameControl >= 0 && gGame.gameControl <= 3 ? gGame.gameControl : 0;
        t.add("%s", translateMessage(kControl[type]));
        t.add("%s", translateMessage("Customize Keys"));
        t.add("%s", translateMessage(gGame.alwaysRun ? "Always run : ON" : "Always run : OFF"));
        if (gGame.aimMode != 1 && gGame.aimMode != 2) gGame.aimMode = 0;
        t.add("%s", translateMessage(gGame.aimMode == 1   ? "Aiming : Kindof auto"
                                     : gGame.aimMode == 2 ? "Aiming : Manual"
                                                          : "Aiming : Auto"));
        t.add("%s", translateMessage(gGame.autoUseHealth ? "Auto use health : On" : "Auto use health : Off"));
        t.add("%s%5.2f", translateMessage("X-axis sensitivity : "), gGame.xMouseSensitivity / 65536.0);
        t.add("%s%5.2f", translateMessage("Y-axis sensitivity : "), gGame.yMouseSensitivity / 65536.0);
        if (type == 1)
            t.add("%s",
                  translateMessage(gGame.invertMouseYAxis ? "Invert Y Axis : ON" : "Invert Y Axis : OFF"));
        else if (type == 2)
            t.add("%s", translateMessage("Calibrate"));
        std::snprintf(title, sizeof title, "%s", translateMessage("Control Options"));

        const int choice = processMenuList(t.items, t.count, selected, kMenuY, title);
        flipScreen();
        switch (choice) {
        case 0:
            // Adding 3 modulo 4 is one step back without going negative: 0 becomes 3.
            gGame.gameControl = gMenuDirection == 1 ? (type + 3) % 4 : (type + 1) % 4;
            break;
        case 1:
            customizeKeys();
            break;
        case 2:
            gGame.alwaysRun = !gGame.alwaysRun;
            break;
        case 3:
            // Toggles between automatic (0) and manual (2). Mode 1 is displayed if already set,
            // but from here it can only be left, for 0.
            gGame.aimMode = gGame.aimMode != 0 ? 0 : 2;
            break;
        case 4:
            gGame.autoUseHealth = !gGame.autoUseHealth;
            break;
        case 5:
            adjustSensitivity(gGame.xMouseSensitivity, translateMessage("Adjust X-Axis sensitivity"));
            break;
        case 6:
            adjustSensitivity(gGame.yMouseSensitivity, translateMessage("Adjust Y-Axis sensitivity"));
            break;
        case 7:
            if (type == 1)
                gGame.invertMouseYAxis = !gGame.invertMouseYAxis;
            else if (type == 2)
                calibrateGamepad();
            break;
        default:
            break;
        }
        if (pressed(kMenuKeyEsc)) {
            // An xCenter of 0 means the gamepad has not been calibrated, so leaving with gamepad
            // control runs the calibration first. If that is abandoned, control is back on the
            // keyboard and the menu stays open; the next Esc then leaves.
            if (gGame.gameControl == 2 && gGame.xCenter == 0 && !calibrateGamepad()) continue;
            break;
        }
    }
}

namespace {
// Shared by both calibration steps. The raw reading in the corner is that of the last poll, so
// pollGamepad has to run first.
void drawGamepadPrompt(const char* text) {
    gMediumFont->printCentered(320, 240 - gMediumFont->charCellHeight('X') / 2, 7, -1, text);
    char reading[64];
    std::snprintf(reading, sizeof reading, "%d,%d,%x", gJoystickX, gJoystickY, gJoystickButtons);
    drawString2D(reading, 0, 0);
}
} // namespace

// Takes the rest position first and the range of movement second, each confirmed with Enter.
// Nothing is stored until the second Enter, which writes all six values together and returns true.
// Esc or a quit request in either step falls through to the end.
bool calibrateGamepad() {
    // The menu may call this straight from its Esc test, so old input is cleared before the loop
    // looks for Esc itself.
    flushInput();
    int centreX = 0, centreY = 0;
    bool centred = false;
    while (!gQuitRequested) {
        gMoon.draw();
        gGame.pollGamepad();
        drawGamepadPrompt(translateMessage("Center gamepad, press ENTER"));
        // Copied in each pass, so Enter keeps the reading that was on the screen when it was
        // pressed.
        centreX = gJoystickX;
        centreY = gJoystickY;
        flipScreen();
        if (pressed(kMenuKeyEnter)) {
            centred = true;
            break;
        }
        if (pressed(kMenuKeyEsc)) break;
    }
    if (centred) {
        // The minima start at INT_MAX, so the first reading replaces them.
        int minX = INT_MAX, maxX = 0, minY = INT_MAX, maxY = 0;
        while (!gQuitRequested) {
            menuPassPrologue();
            gGame.pollGamepad();
            drawGamepadPrompt(translateMessage("Move gamepad in all directions, press ENTER"));
            if (gJoystickX < minX) minX = gJoystickX;
            if (gJoystickX > maxX) maxX = gJoystickX;
            if (gJoystickY < minY) minY = gJoystickY;
            if (gJoystickY > maxY) maxY = gJoystickY;
            flipScreen();
            if (pressed(kMenuKeyEnter)) {
                gGame.xCenter = centreX;
                gGame.yCenter = centreY;
                gGame.xStickMin = minX;
                gGame.xStickMax = maxX;
                gGame.yStickMin = minY;
                gGame.yStickMax = maxY;
                return true;
            }
            if (pressed(kMenuKeyEsc)) break;
        }
    }
    // Giving up also discards an earlier calibration by clearing xCenter, and returns to keyboard
    // control so that an uncalibrated gamepad is not left selected.
    gGame.xCenter = 0;
    gGame.gameControl = 0;
    return false;
}

namespace {
// The flame quad's corners in the shared vertex table, past what the front end's models use.
constexpr int kFlameSlot = GLOBAL_VERTEX_COUNT - 8;

// texturedPoly receives only the address of head, so the four vertex indices have to stay directly
// behind it.
struct SFlameQuad {
    SPolyRecord head;
    int32_t index[4];
};

// Only odd numbers occur in the names: index 0 gives F0100.RAW and index 7 gives F1500.RAW.
STextureHandle flameTexture(int index) {
    STextureHandle handle;
    std::snprintf(handle.name, sizeof handle.name, "F%02d00.RAW", 1 + 2 * index);
    return handle;
}
} // namespace

// Draws one bar standing on the bottom edge of the screen, 32 pixels wide and 2 * k high. For x =
// 32 and k = 120 on 480 lines it covers 32 to 64 across and 240 to 480 down. Bars lie only 4
// pixels apart, so they overlap and their light adds up.
void drawFlameBar(const SFlameBar& bar, int textureIndex) {
    // Built on the first call and kept, so later bars reuse the same eight handles.
    static STextureHandle textures[8] = {flameTexture(0), flameTexture(1), flameTexture(2), flameTexture(3),
                                         flameTexture(4), flameTexture(5), flameTexture(6), flameTexture(7)};
    // Left to right on the top row, then back along the base line; the texture square (8, 8) to
    // (248, 248) with its bottom on the base line. Screen positions are 16.16; u and v span the
    // texture once over 256.0.
    const int left = bar.x, right = bar.x + 32, base = FrameBuffer.height, top = base - 2 * bar.k;
    const int corners[4][4] = {
        {left, top, 8, 8}, {right, top, 248, 8}, {right, base, 248, 248}, {left, base, 8, 248}};
    SFlameQuad quad{};
    quad.head.count = 4;
    for (int i = 0; i < 4; ++i) {
        SRenderVertex& v = gRenderVertices[kFlameSlot + i];
        // The slots are shared, so the vertex is cleared before the fields this quad needs are
        // set.
        v = SRenderVertex{};
        v.screenX = corners[i][0] * 65536;
        v.screenY = corners[i][1] * 65536;
        v.z = 256;
        // The reciprocal belongs to the z of 256 above, and the two must change together. All four
        // corners have the same depth, so the texture is not distorted by perspective.
        v.inverseZ = 0x7FFFFFFF / 256;
        v.u = corners[i][2] * 65536;
        v.v = corners[i][3] * 65536;
        quad.index[i] = kFlameSlot + i;
    }
    // The quad is already on the screen: no clipping, no culling; shade and blending are put back.
    const int32_t opacity = gGlobalOpacity, blend = gBlendMode, cull = gCullMode,
                  clipping = gRenderer->clipping;
    CVR::texture(&textures[textureIndex & 7]);
    gRenderer->setAdditive(1);
    gRenderer->setShade(0x8000);
    gRenderer->setClipping(0);
    setCullMode(0);
    gRenderer->texturedPoly(&quad.head, 35);
    setCullMode(cull);
    gRenderer->setClipping(clipping);
    // The shade is rebuilt from the global opacity: 255 or more gives the full 0x10000, and 128
    // gives 0x8000.
    gRenderer->setShade(opacity >= 255 ? 0x10000 : opacity << 8);
    gRenderer->setAdditive(blend);
}
