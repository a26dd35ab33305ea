// The SDL2 bottom: one borderless window showing the frame scaled by the largest whole factor, and the
// window system's input turned into platform events.
#include "platform/common/backend.h"
#include "platform/input_script.h"
#include "platform/sdl/sdl_clipboard.h"
#include "platform/sdl/sdl_library.h"

#include <algorithm>
#include <string>

namespace platform::detail {
namespace {

// present() uploads a frame and leaves in dst_ the rectangle it covers, in renderer output pixels.
// toFrame() and warpMouse() convert pointer positions through that rectangle, so the mouse mapping
// follows the last frame laid out. The video subsystem must be running before an object is built,
// because the destructor releases it.
class SdlBackend final : public Backend {
  public:
    SdlBackend() { setUpScriptedRun(); }
    ~SdlBackend() override {
        // The window goes first, while the video subsystem it belongs to is still up. The quit
        // call balances the init in makeSdlBackend.
        closeWindow();
        sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    BackendKind kind() const override { return BackendKind::Sdl; }

    bool openWindow(const char* title) override {
        // A second call keeps the open window and ignores the new title.
        if (window_) return true;
        // The 640 by 480 below is only a starting size: full-screen desktop mode takes the
        // desktop's size, and in windowed mode present() fits the window to the frame.
        Uint32 flags = SDL_WINDOW_BORDERLESS | (windowed_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        window_ =
            sdl().SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, flags);
        if (!window_) return false;
        renderer_ = sdl().SDL_CreateRenderer(window_, -1, 0);
        // The first attempt lets SDL choose a driver; the software renderer is the fallback when
        // that fails.
        if (!renderer_) renderer_ = sdl().SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            // With window_ back at null, a later openWindow() starts afresh instead of returning
            // true for a window that has no renderer.
            sdl().SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        // The game draws its own cursor; the screen saver and monitor power-off stay away while open.
        sdl().SDL_ShowCursor(SDL_DISABLE);
        sdl().SDL_DisableScreenSaver();
        // Printable characters reach translate() as SDL_TEXTINPUT events, which SDL sends only
        // while text input is on.
        sdl().SDL_StartTextInput();
        // Paints the window black at once, so it has defined contents before the first frame
        // arrives.
        sdl().SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        sdl().SDL_RenderClear(renderer_);
        sdl().SDL_RenderPresent(renderer_);
        return true;
    }

    void closeWindow() override {
        // The order matters: destroying a renderer also frees its textures, so the texture has to
        // go before it, and the window last.
        if (texture_) sdl().SDL_DestroyTexture(texture_);
        if (renderer_) sdl().SDL_DestroyRenderer(renderer_);
        if (window_) {
            sdl().SDL_StopTextInput();
            sdl().SDL_EnableScreenSaver();
            sdl().SDL_DestroyWindow(window_);
        }
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        // Zero sizes mark that no frame is shown: warpMouse() then does nothing and toFrame()
        // passes window coordinates through.
        textureW_ = textureH_ = 0;
    }

    void readInput() override {
        SDL_Event e;
        // Waiting window events are all translated before the script adds its own input.
        while (sdl().SDL_PollEvent(&e))
            translate(e);
        runInputScript();
    }

    // Feeds a key in at SDL's end of the queue, so a later readInput() handles it in translate()
    // like a key from the keyboard.
    void systemKey(int usage, int, bool down) override {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.windowID = window_ ? sdl().SDL_GetWindowID(window_) : 0;
        // SDL scancodes follow the USB HID keyboard usage numbers, so the usage needs no table:
        // usage 4 is SDL_SCANCODE_A.
        e.key.keysym.scancode = static_cast<SDL_Scancode>(usage);
        e.key.keysym.sym = sdl().SDL_GetKeyFromScancode(e.key.keysym.scancode);
        sdl().SDL_PushEvent(&e);
    }

    void present(const PresentedFrame& frame) override {
        // Besides skipping work without a window, this keeps zero sizes out of the divisions
        // below.
        if (!renderer_ || frame.width <= 0 || frame.height <= 0) return;
        if (windowed_) {
            int w = 0, h = 0;
            sdl().SDL_GetWindowSize(window_, &w, &h);
            if (w != frame.width || h != frame.height)
                sdl().SDL_SetWindowSize(window_, frame.width, frame.height);
        }
        // The texture is reused from frame to frame and replaced only when the frame size changes.
        if (!texture_ || textureW_ != frame.width || textureH_ != frame.height) {
            if (texture_) sdl().SDL_DestroyTexture(texture_);
            texture_ = sdl().SDL_CreateTexture(renderer_, textureFormat(), SDL_TEXTUREACCESS_STREAMING,
                                               frame.width, frame.height);
            if (!texture_) return;
            sdl().SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE); // the top byte is never alpha
            textureW_ = frame.width;
            textureH_ = frame.height;
        }
        // The last argument is the length of a row in bytes: a 640-pixel row takes 2560. The rows
        // must follow each other without padding.
        sdl().SDL_UpdateTexture(texture_, nullptr, frame.pixels.data(), frame.width * 4);
        int ow = 0, oh = 0;
        sdl().SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        // The smaller ratio decides, so both sides fit. A 640x480 frame on a 1920x1080 output
        // gives min(3, 2) = 2, and dst_ becomes 1280x960 at (320, 60).
        int factor = std::min(ow / frame.width, oh / frame.height);
        if (factor >= 1) {
            dst_ = {(ow - frame.width * factor) / 2, (oh - frame.height * factor) / 2, frame.width * factor,
                    frame.height * factor};
        } else {
            // A frame larger than the screen is shrunk to fit, keeping its shape.
            double s =
                std::min(static_cast<double>(ow) / frame.width, static_cast<double>(oh) / frame.height);
            // A 1024x768 frame on an 800x480 output has s = min(0.78125, 0.625) = 0.625 and is
            // drawn as 640x480 at (80, 0). The lower bound of 1 keeps a side from vanishing, since
            // toFrame() divides by these sizes.
            int w = std::max(1, static_cast<int>(frame.width * s)),
                h = std::max(1, static_cast<int>(frame.height * s));
            dst_ = {(ow - w) / 2, (oh - h) / 2, w, h};
        }
        showAgain();
        // The script hook gets the frame's own pixels and size, not the scaled picture, and runs
        // after the frame has been shown.
        afterScriptedPresent(frame.width, frame.height, frame.pixels.data());
    }

    // The last frame uploaded, shown once more where it stood.
    void showAgain() {
        if (!renderer_ || !texture_) return;
        // The whole output is cleared each time because the back buffer's contents are undefined
        // after a present, and the copy covers only dst_, not the borders around it.
        sdl().SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        sdl().SDL_RenderClear(renderer_);
        sdl().SDL_RenderCopy(renderer_, texture_, nullptr, &dst_);
        sdl().SDL_RenderPresent(renderer_);
    }

    // The frame's 0x00RRGGBB words go up as they are: a format of that layout the renderer holds
    // natively, so the upload is a copy (SDL would convert any other format on every update).
    Uint32 textureFormat() const {
        SDL_RendererInfo info;
        if (sdl().SDL_GetRendererInfo(renderer_, &info) == 0) {
            // Two passes make the preference independent of the order in which the renderer lists
            // its formats. ARGB8888 has the same colour layout, and its alpha byte has no effect
            // because present() turns blending off.
            for (Uint32 i = 0; i < info.num_texture_formats; ++i)
                if (info.texture_formats[i] == SDL_PIXELFORMAT_RGB888) return SDL_PIXELFORMAT_RGB888;
            for (Uint32 i = 0; i < info.num_texture_formats; ++i)
                if (info.texture_formats[i] == SDL_PIXELFORMAT_ARGB8888) return SDL_PIXELFORMAT_ARGB8888;
        }
        // Without a native match SDL still accepts this format and converts on upload.
        return SDL_PIXELFORMAT_RGB888;
    }

    bool messageBox(const char* caption, const char* text, MessageBoxButtons buttons, MessageBoxIcon icon,
                    MessageBoxAnswer& answer) override {
        // Three slots are enough for the largest set, Yes, No and Cancel; add() does not check the
        // bound, so a larger set needs a larger array.
        SDL_MessageBoxButtonData data[3];
        int count = 0;
        auto add = [&](MessageBoxAnswer a, const char* label, Uint32 flags) {
            // The answer's enum value serves as the button id, which lets the pressed id be cast
            // straight back below.
            data[count++] = {flags, static_cast<int>(a), label};
        };
        const Uint32 enter = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        const Uint32 escape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        switch (buttons) {
        case MessageBoxButtons::Ok:
            // A lone button answers to both Return and Escape.
            add(MessageBoxAnswer::Ok, "OK", enter | escape);
            break;
        case MessageBoxButtons::OkCancel:
            add(MessageBoxAnswer::Ok, "OK", enter);
            add(MessageBoxAnswer::Cancel, "Cancel", escape);
            break;
        case MessageBoxButtons::YesNo:
            add(MessageBoxAnswer::Yes, "Yes", enter);
            add(MessageBoxAnswer::No, "No", escape);
            break;
        case MessageBoxButtons::YesNoCancel:
            add(MessageBoxAnswer::Yes, "Yes", enter);
            // No gets neither key here, because Escape belongs to Cancel when there is one.
            add(MessageBoxAnswer::No, "No", 0);
            add(MessageBoxAnswer::Cancel, "Cancel", escape);
            break;
        }
        Uint32 flags = icon == MessageBoxIcon::Error         ? SDL_MESSAGEBOX_ERROR
                       : icon == MessageBoxIcon::Exclamation ? SDL_MESSAGEBOX_WARNING
                                                             : SDL_MESSAGEBOX_INFORMATION;
        // window_ may be null, in which case the box has no parent window. The final null selects
        // SDL's default colours.
        SDL_MessageBoxData box{flags, window_, caption, text, count, data, nullptr};
        int pressed = -1;
        // SDL reports -1 when the box was closed without a button. That and a failed call both
        // return false and leave answer unchanged.
        if (sdl().SDL_ShowMessageBox(&box, &pressed) != 0 || pressed < 0) return false;
        answer = static_cast<MessageBoxAnswer>(pressed);
        return true;
    }

    void warpMouse(int x, int y) override {
        if (!window_ || textureW_ <= 0 || textureH_ <= 0) return;
        double s = outputPerWindowPixel();
        // Adding 0.5 aims at the middle of the scaled pixel, so that toFrame() leads back to the
        // same one. With a 640-wide frame drawn 1280 wide at x = 320 and a ratio of 1, x = 10 goes
        // to 320 + 10.5 * 2 = 341, and (341 - 320) * 640 / 1280 = 10.5 is cut to 10.
        int wx = static_cast<int>((dst_.x + (x + 0.5) * dst_.w / textureW_) / s);
        int wy = static_cast<int>((dst_.y + (y + 0.5) * dst_.h / textureH_) / s);
        sdl().SDL_WarpMouseInWindow(window_, wx, wy);
    }

    void showCursor(bool show) override { sdl().SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

    void raise() override {
        if (!window_) return;
        // Restoring comes first, so that a minimised window is back on the desktop before it is
        // raised.
        sdl().SDL_RestoreWindow(window_);
        sdl().SDL_RaiseWindow(window_);
    }

    void setWindowed(bool windowed) override {
        // The choice is kept even without a window, and the next openWindow() uses it. For an open
        // window, the resize to the frame's size waits for the next present().
        windowed_ = windowed;
        if (window_) sdl().SDL_SetWindowFullscreen(window_, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    bool setClipboardText(const char* text) override { return sdlSetClipboardText(text); }
    bool getClipboardText(std::string& text) override { return sdlGetClipboardText(text); }

  private:
    // Mouse positions are in window units while dst_ is in output pixels, and the two differ on
    // scaled displays: a 1280-wide window with a 2560-wide output gives 2.0. The fallback of 1.0
    // keeps the result usable as a divisor.
    double outputPerWindowPixel() const {
        int ww = 0, wh = 0, ow = 0, oh = 0;
        sdl().SDL_GetWindowSize(window_, &ww, &wh);
        sdl().SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        return ww > 0 && ow > 0 ? static_cast<double>(ow) / ww : 1.0;
    }

    // Window pixels to frame pixels, clamped to the frame.
    void toFrame(int wx, int wy, int& x, int& y) const {
        // Until a frame has been laid out there is no rectangle to convert through.
        if (textureW_ <= 0 || dst_.w <= 0 || dst_.h <= 0) {
            x = wx, y = wy;
            return;
        }
        double s = outputPerWindowPixel();
        // The position is scaled to output pixels, moved to the rectangle's origin and then scaled
        // to the frame. With a 640-wide frame drawn 1280 wide at x = 320 and a ratio of 1, a
        // pointer at 100 in the left border gives -110, which the clamp turns into 0.
        x = static_cast<int>((wx * s - dst_.x) * textureW_ / dst_.w);
        y = static_cast<int>((wy * s - dst_.y) * textureH_ / dst_.h);
        x = std::clamp(x, 0, textureW_ - 1);
        y = std::clamp(y, 0, textureH_ - 1);
    }

    // Covers the keys whose characters do not come as SDL_TEXTINPUT: Return, Escape, Backspace,
    // Tab and Ctrl with a letter, where Ctrl+C gives 3.
    static int typedCharacterFor(const SDL_KeyboardEvent& k) {
        switch (k.keysym.scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return 13;
        case SDL_SCANCODE_ESCAPE:
            return 27;
        case SDL_SCANCODE_BACKSPACE:
            return 8;
        case SDL_SCANCODE_TAB:
            return 9;
        default:
            break;
        }
        // Ctrl with a letter types the control character, as the window system's translation does.
        if ((k.keysym.mod & KMOD_CTRL) && k.keysym.sym >= SDLK_a && k.keysym.sym <= SDLK_z)
            return k.keysym.sym - SDLK_a + 1;
        // Zero means that this key types nothing here. Printable keys arrive as text input, and
        // returning them as well would type them twice.
        return 0;
    }

    void translate(const SDL_Event& e) {
        Event out;
        // A scripted run takes its input from the script alone, as a headless run does: no keys, no
        // pointer (the one the game warps would come back as moves), no focus changes, and an exposed
        // window is shown again here rather than by the game, whose repaint would count as a frame.
        if (scriptedInput() && e.type != SDL_QUIT) {
            if (e.type != SDL_WINDOWEVENT) return;
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) showAgain();
            // Of the window events in a scripted run, only a close request goes on to the switch
            // below.
            if (e.window.event != SDL_WINDOWEVENT_CLOSE) return;
        }
        switch (e.type) {
        case SDL_QUIT:
            queueEvent(closeEvent());
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                queueEvent(closeEvent());
                return;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                queueEvent(activateEvent(true));
                return;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                queueEvent(activateEvent(false));
                return;
            case SDL_WINDOWEVENT_EXPOSED:
                out.type = EventType::Paint;
                queueEvent(out);
                return;
            default:
                return;
            }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Keys without a code in the platform's table come back negative and are dropped,
            // along with any character they would type.
            int code = keyCodeFromUsage(e.key.keysym.scancode);
            if (code < 0) return;
            bool down = e.type == SDL_KEYDOWN;
            queueEvent(keyEvent(down ? EventType::KeyDown : EventType::KeyUp, code,
                                (e.key.keysym.mod & KMOD_ALT) != 0, e.key.repeat != 0));
            // The character is queued right after its key-down event, and again for each repeat
            // that SDL reports.
            if (down)
                if (int c = typedCharacterFor(e.key)) queueEvent(charEvent(c));
            return;
        }
        case SDL_TEXTINPUT: {
            // UTF-8 to single characters 1..255; anything beyond Latin-1 has no typed form here.
            const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text.text);
            // The text ends in a zero byte. Looking at p[1] stays within it, because a terminator
            // there fails the continuation test.
            while (*p) {
                unsigned c = *p;
                if (c < 0x80) {
                    queueEvent(charEvent(static_cast<int>(c)));
                    ++p;
                } else if ((c >> 5) == 6 && (p[1] & 0xC0) == 0x80) {
                    // Joins five bits of the first byte with six of the second: C3 A9 gives (3 <<
                    // 6) | 0x29 = 233. C4 80 gives 256, which is over the limit and is skipped.
                    unsigned code = ((c & 0x1F) << 6) | (p[1] & 0x3F);
                    if (code < 256) queueEvent(charEvent(static_cast<int>(code)));
                    p += 2;
                } else {
                    // Steps over the first byte and then its continuation bytes, so a longer
                    // character is dropped whole rather than typed as fragments.
                    ++p;
                    while ((*p & 0xC0) == 0x80)
                        ++p; // rest of a longer sequence
                }
            }
            return;
        }
        case SDL_MOUSEMOTION: {
            int x, y;
            toFrame(e.motion.x, e.motion.y, x, y);
            queueEvent(mouseMoveEvent(x, y));
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Buttons other than these three are dropped before an event is built.
            MouseButton b;
            if (e.button.button == SDL_BUTTON_LEFT)
                b = MouseButton::Left;
            else if (e.button.button == SDL_BUTTON_RIGHT)
                b = MouseButton::Right;
            else if (e.button.button == SDL_BUTTON_MIDDLE)
                b = MouseButton::Middle;
            else
                return;
            int x, y;
            toFrame(e.button.x, e.button.y, x, y);
            queueEvent(mouseButtonEvent(e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown
                                                                      : EventType::MouseButtonUp,
                                        b, x, y));
            return;
        }
        default:
            return;
        }
    }

    // The window, renderer and texture are owned here, are null while closed and are released in
    // closeWindow().
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureW_ = 0, textureH_ = 0;
    // Kept between frames, so that showAgain() can redraw and the pointer can be converted without
    // a new frame.
    SDL_Rect dst_{0, 0, 0, 0};
    bool windowed_ = false;
};

} // namespace

// Returns null when the SDL library is not loaded, video does not start or there is no display, so
// the caller must check the result.
std::unique_ptr<Backend> makeSdlBackend() {
    if (!sdl().loaded) return nullptr;
    if (sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    if (sdl().SDL_GetNumVideoDisplays() < 1) {
        // No backend exists yet whose destructor would undo the init, so it is undone here.
        sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::make_unique<SdlBackend>();
}

} // namespace platform::detail
