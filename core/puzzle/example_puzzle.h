// The "example" screen: click inside a random rectangle to raise "Hooray" and close the screen.
#pragma once

#include "core/puzzle/puzzle.h"

class CExamplePuzzle : public CPuzzle {
  public:
    CExamplePuzzle() : CPuzzle("example") {}
    const char* getName() const override { return "example"; }
    void setOpen(int open) override;
    void draw() override;
    void mouse(int x, int y, int button, int down) override;

    int left = 0, top = 0, right = 0, bottom = 0; // the target rectangle, inclusive, screen pixels
};

extern CExamplePuzzle gExamplePuzzle;
