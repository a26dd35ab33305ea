// Text fonts: the interface through which a bitmap font hands drawing and measuring to an
// operating-system font, with a queue of strings drawn later in one pass. Main thread only.
#pragma once

#include <cstdint>

constexpr int kTextQueueSize = 100;
constexpr int kTextQueueStringSize = 256;

class CTextFont {
  public:
    CTextFont() = default;
    virtual ~CTextFont() = default;
    CTextFont(const CTextFont&) = delete;
    CTextFont& operator=(const CTextFont&) = delete;

    // Draws one line at (x, y); -1 asks the bitmap font to draw the text itself.
    virtual int drawString(const char* text, int x, int y, int colour, int shadow) = 0;
    virtual int stringWidth(const char* text) = 0;
    virtual int stringHeight(const char* text) = 0;
    virtual int queryChar(int c);

    // Appends a string (cut to 255 characters); a full queue drops it. Returns 0.
    int queueString(const char* text, int x, int y, int colour, int shadow);
    // Draws every queued string in order with drawString under the mini-3D frame lock, then
    // empties the queue.
    void flushQueue();
    int queuedCount() const { return count_; }
    const char* queuedString(int i) const { return strings_[i]; }

  private:
    int32_t count_ = 0;
    int32_t x_[kTextQueueSize] = {};
    int32_t y_[kTextQueueSize] = {};
    char strings_[kTextQueueSize][kTextQueueStringSize] = {};
    int32_t colours_[kTextQueueSize] = {};
    int32_t shadows_[kTextQueueSize] = {};
};
