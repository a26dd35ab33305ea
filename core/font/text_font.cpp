// The text-font queue.
#include "core/font/text_font.h"

#include <cstdio>

#include "engine/mini3d/mini3d.h"

// Queues strings in parallel arrays until flushQueue draws them through the subclass's drawString
// and resets the count, so text must be queued again for each pass.
int CTextFont::queryChar(int) {
    return 0;
}

int CTextFont::queueString(const char* text, int x, int y, int colour, int shadow) {
    if (count_ >= kTextQueueSize) return 0;
    // Null text still takes a slot, as an empty string.
    std::snprintf(strings_[count_], kTextQueueStringSize, "%s", text ? text : "");
    x_[count_] = x;
    y_[count_] = y;
    colours_[count_] = colour;
    shadows_[count_] = shadow;
    ++count_;
    return 0;
}

void CTextFont::flushQueue() {
    CMini3D::lockFrame();
    for (int i = 0; i < count_; ++i)
        drawString(strings_[i], x_[i], y_[i], colours_[i], shadows_[i]);
    CMini3D::unlockFrame();
    count_ = 0;
}
