// The "audioRec" screen: the front panel of a reel-to-reel recorder with a power switch, a play lever, a
// pitch selector, three knobs, a lamp and two turning reels. Switching the power off raises
// "ExitFromPuzzle" and closes the screen.
#pragma once

#include "core/model/keyframed_manager.h"
#include "core/puzzle/puzzle.h"
#include "engine/2d/alpha_bitmap.h"

class CAudioRecPuzzle : public CPuzzle {
  public:
    static constexpr int kMaxButtons = 30;
    enum { kReel = 0, kShadow = 1 };

    struct buttonStruct {
        CAlphaBitmap bitmap;
        int kind = 0; // 0 lamp, 1 switch, 2 dragged control, 3 pitch selector
        int x = 0, y = 0, width = 0, height = 0;
        int visible = 0;
    };

    CAudioRecPuzzle() : CPuzzle("audioRec") {}
    const char* getName() const override { return "audioRec"; }
    void reset() override;
    void setOpen(int open) override;
    void draw() override;
    void update(float dt) override;
    void mouse(int x, int y, int button, int down) override;

    // Loads the bitmap into entry `index` and stores the rest; an index outside the table is refused
    // (answers 0, nothing counted).
    virtual int addButton(int index, const char* name, int width, int height, int kind, int x, int y,
                          int visible);
    virtual int hitButton(int x, int y);
    virtual void spare() {}
    virtual void dragPlayLever();
    virtual void dragKnob(int k);
    virtual void drawReel(int x, int y, float angle, int which);
    virtual int getKnob0() const { return knobs[0]; }
    virtual int getKnob1() const { return knobs[1]; }
    virtual int getKnob2() const { return knobs[2]; }
    virtual int getPitch() const { return pitch; }
    virtual int getPlayMode() const { return playMode; }
    virtual int isMouseOver(int index) const;

    CAlphaBitmap background;
    int pointerKind = 0;
    int buttonCount = 0;
    int pressedButton = -1;
    int mouseDown = 0, previousMouseDown = 0;
    int pressHandled = 0;
    int playMode = 1; // 0 reverse, 1 stop, 2 forward
    int knobs[3] = {2, 2, 2};
    int pitch = 3;
    int power = 1;
    float reelAngle = 0;
    buttonStruct buttons[kMaxButtons];
    CKeyFramedModelInstance reel, reelShadow;
    int hotSpotX[4] = {3, 20, 2, 18};
    int hotSpotY[4] = {2, 6, 6, 6};

  private:
    void updateVisibility();
    int open = 0;
};

extern CAudioRecPuzzle gAudioRecPuzzle;

// The four pointer bitmaps the recorder shows by pointer kind, and the drag anchor (-1: no drag).
extern CAlphaBitmap gPuzzlePointers[4];
extern int gPuzzleDragAnchor;
