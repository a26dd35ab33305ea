// The desktop's plain-text clipboard. In a window session it is the window system's clipboard; headless
// it is a text kept in the process. Main thread only.
#pragma once

#include <string>

namespace platform {

// Puts the text on the clipboard; false when the clipboard could not take it.
bool setClipboardText(const char* text);
// The clipboard's text; false when it holds no text (text is then left empty).
bool getClipboardText(std::string& text);

} // namespace platform
