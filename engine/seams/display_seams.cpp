/*
 * Reports a fixed 640 by 480 frame and stores a clip window's projection in gFixedView as 16.16
 * numbers.
 */
#include "engine/seams/display_seams.h"

#include "engine/fixed/fixed_view.h"

int frameBufferWidth() {
    return 640;
}
int frameBufferHeight() {
    return 480;
}

void setFixedViewProjection(int left, int top, int right, int bottom) {
    // A window of 0, 0, 640, 480 gives centre (320, 240) and scale (319, -239).
    int halfW = (right - left) / 2, halfH = (bottom - top) / 2;
    gFixedView.projCentreX = (left + halfW) * 65536;
    gFixedView.projCentreY = (top + halfH) * 65536;
    gFixedView.projScaleX = (halfW - 1) * 65536;
    gFixedView.projScaleY = (1 - halfH) * 65536;
    gFixedView.viewLeft = left;
    gFixedView.viewTop = top;
    gFixedView.viewRight = right;
    gFixedView.viewBottom = bottom;
}
