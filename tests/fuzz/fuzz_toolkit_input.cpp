// Random input streams into the toolkit's dialogs: the first byte picks a pick list, a text dialog or a
// button box; every following group of four bytes is one event (key down or up, typed character, mouse
// move, press or release) with a clock step, two events per presented frame. When the bytes run out
// the window closes, which ends any dialog. Every dialog must end with its window closed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/2d/palette.h"
#include "platform/events.h"
#include "engine/toolkit/controls.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/strlist.h"
#include "engine/toolkit/toolkit_frame.h"
#include "tests/fixtures/toolkit_screen.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/window.h"

namespace {
const uint8_t* gData = nullptr;
size_t gSize = 0, gAt = 0;

void feedOneFrame() {
    for (int n = 0; n < 2; ++n) {
        if (gAt + 4 > gSize) {
            gQuitRequested = 1; // out of input: the window closes
            return;
        }
        const uint8_t* e = gData + gAt;
        gAt += 4;
        const int x = e[1] * 320 / 256, y = e[2] * 240 / 256;
        switch (e[0] % 6) {
        case 0:
            CToolkitScreen::pressKey(e[1] % 128);
            break;
        case 1:
            CToolkitScreen::releaseKey(e[1] % 128);
            break;
        case 2:
            CToolkitScreen::typeChar(e[1] ? e[1] : 13);
            break;
        case 3:
            CToolkitScreen::moveMouse(x, y);
            break;
        default:
            CToolkitScreen::mouseButton(x, y, e[0] % 6 == 4);
            break;
        }
        CToolkitScreen::stepTicks(static_cast<uint32_t>(e[3]) * 2000);
    }
}

void resetInput() {
    gQuitRequested = 0;
    platform::flushEvents();
    std::memset(gKeyDown, 0, sizeof gKeyDown);
    std::memset(gKeyReleased, 0, sizeof gKeyReleased);
    clearTypedKeys();
    gMouseX = gMouseY = gMouseButtons = 0;
    clearToolkitDialogLog();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CToolkitScreen* screen = [] {
        setenv("MORVALE_HEADLESS", "1", 1); // never a window, whatever display there is
        // Its files go below the current directory the runner gives.
        CToolkitScreen* made = new CToolkitScreen(8, std::filesystem::current_path().string());
        setScreenResolution(320, 240, 8); // small frames present fast
        setpal();
        return made;
    }();
    (void)screen;
    if (size < 1) return 0;
    resetInput();
    gData = data;
    gSize = size;
    gAt = 1;
    setToolkitPresentHook([](int) { feedOneFrame(); });
    switch (data[0] % 3) {
    case 0: {
        CPickList list;
        for (int i = 0; i < 60; ++i) {
            char item[32];
            std::snprintf(item, sizeof item, "Item %02d\tcolumn %d", i, i % 7);
            list.add(item);
        }
        list.enableItem(7, 0);
        list.setColumns(data[0] / 3 % 4);
        const int chosen = list.run("Pick", data[0] % 70, data[0] & 8 ? 1 : 0);
        if (chosen < -1 || chosen >= list.getCount()) std::abort();
        break;
    }
    case 1: {
        char text[64] = "initial";
        CEditorTools::getString("Text", text, 40, data[0] & 4 ? 1 : 0);
        if (std::strlen(text) >= 40) std::abort();
        char name[kEdFileNameSize] = "game1";
        gQuitRequested = 0;
        CEditorTools::getFileName("Save game", "save", "mor", name, 1);
        if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':')) std::abort();
        break;
    }
    default: {
        CStrList labels;
        labels.add("^Yes");
        labels.add("Yes to ^All");
        labels.add("^No");
        labels.add("^Cancel");
        const int chosen = CEditorTools::buttonBox("Question", &labels, data[0] & 8);
        if (chosen < -1 || chosen > 3) std::abort();
        break;
    }
    }
    if (CEditorTools::windowCount() != 0 || mouseCaptureOwner() != nullptr) std::abort();
    setToolkitPresentHook(nullptr);
    resetInput();
    return 0;
}
