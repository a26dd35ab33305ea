/*
 * Keeps the global clip window and derives its size, projection scales and centre from four
 * inclusive edges.
 */
#include "engine/fixed/clip_window.h"

SClipWindow ClipWindow;

void setClipWindow(int left, int top, int right, int bottom) {
    ClipWindow.left = left;
    ClipWindow.top = top;
    ClipWindow.right = right;
    ClipWindow.bottom = bottom;
    ClipWindow.width = right - left + 1;
    ClipWindow.height = bottom - top + 1;
    int32_t halfWidth = (ClipWindow.width / 2) & 0xFFFF;
    int32_t halfHeight = (ClipWindow.height / 2) & 0xFFFF;
    // Edges 0 and 639 give width 640, halfWidth 320 and an xScale of 319.0; yScale gets the
    // opposite sign.
    ClipWindow.xScale = static_cast<int32_t>(static_cast<uint32_t>(halfWidth - 1) << 16);
    ClipWindow.yScale = static_cast<int32_t>(static_cast<uint32_t>(1 - halfHeight) << 16);
    ClipWindow.xCentre = static_cast<int32_t>(static_cast<uint32_t>(left + halfWidth) << 16);
    ClipWindow.yCentre = static_cast<int32_t>(static_cast<uint32_t>(top + halfHeight) << 16);
}
