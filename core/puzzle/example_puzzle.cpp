// The "example" screen.
#include "core/puzzle/example_puzzle.h"

#include "core/event/event_list.h"
#include "core/math/random.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/toolkit/edittool.h"
#include "wincore/display/frame_buffer.h"

// A closing call keeps the rectangle. Left and top are drawn first because right and bottom start
// from them, which keeps the target at least 5 pixels across and inside a 10-pixel border.
void CExamplePuzzle::setOpen(int open) {
    if (!open) return;
    const int w = FrameBuffer.width, h = FrameBuffer.height;
    left = randomInt(10, w - 20);
    top = randomInt(10, h - 20);
    right = randomInt(left + 5, w - 10);
    bottom = randomInt(top + 5, h - 10);
}

void CExamplePuzzle::draw() {
    clearFrameBuffer();
    gColor = 255;
    drawRect(left, top, right, bottom);
    CEditorTools::drawMousePointer(0);
}

// A click on the edge counts; a miss leaves the screen open.
void CExamplePuzzle::mouse(int x, int y, int, int) {
    if (x < left || x > right || y < top || y > bottom) return;
    gEventList.runScript("Hooray");
    activate(this, 0);
}
