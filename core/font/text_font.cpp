// The text-font queue.
#include "core/font/text_font.h"

#include <cstdio>

#include "core/seams/mini3d_seam.h"

int CTextFont::queryChar(int) {
    return 0;
}

int CTextFont::queueString(const char* text, int x, int y, int colour, int shadow) {
    if (count_ >= kTextQueueSize) return 0;
    std::snprintf(strings_[count_], kTextQueueStringSize, "%s", text ? text : "");
    x_[count_] = x;
    y_[count_] = y;
    colours_[count_] = colour;
    shadows_[count_] = shadow;
    ++count_;
    return 0;
}

void CTextFont::flushQueue() {
    seamMini3DLockFrame();
    for (int i = 0; i < count_; ++i)
        drawString(strings_[i], x_[i], y_[i], colours_[i], shadows_[i]);
    seamMini3DUnlockFrame();
    count_ = 0;
}
