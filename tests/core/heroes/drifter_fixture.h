// A test fixture for the second hero: the main hero's world and clean-up with the second hero's files on
// disk, and a set-up CDrifter in the set's actor list.
#pragma once

#include "core/heroes/drifter.h"
#include "tests/core/heroes/rook_fixture.h"

class DrifterTest : public RookTest {
  protected:
    void SetUp() override;
    // A set-up hero standing at the point facing +z, in the set's actor list and the hero list.
    CDrifter* makeDrifter(const CVector& at = {0, 0, 0});
    static void run(CDrifter* drifter, int frames, float step);
};
