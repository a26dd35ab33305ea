// The main hero's own drawing that needs no screen: the throw path laid as a curved laser while the throw
// aim is held, and the second pass handing on to the worn weapon.
#include "core/fire/beam_kinds.h"
#include "core/fire/fire.h"
#include "core/seams/item_seams.h"
#include "core/set/set.h"
#include "tests/core/heroes/rook_fixture.h"

namespace {

// A weapon that counts its second passes.
class CPassCounter : public CDynamite {
  public:
    int secondPasses = 0;
    int renderSecondPass() override { return ++secondPasses; }
};

using RookDraw = RookTest;

TEST_F(RookDraw, TheThrowPathIsARedCurveFromTheWeaponOnlyInFullThrowAim) {
    struct Case {
        const char* name;
        int action;
        float t;
        bool drawn;
    };
    // Layer action 12 runs from empty hands (0) to the throw aim (4).
    const Case cases[] = {
        {"in throw aim", 12, 1.0f, true}, {"raising", 12, 0.9f, false}, {"empty hands", 0, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRook* rook = makeRook();
        CPassCounter dynamite;
        dynamite.weaponKind = 3;
        dynamite.position = CVector(0.5f, 1.5f, 0.3f);
        rook->weapon = &dynamite;
        rook->layerActionIndex = c.action;
        rook->layerBlend = c.t;
        rook->tossSpeed = 20.0f;
        gLaserBeamCount = 0;
        rook->drawThrowPath();
        ASSERT_EQ(gLaserBeamCount > 0, c.drawn);
        if (c.drawn) {
            EXPECT_EQ(gLaserBeams[0].start, dynamite.position);
            EXPECT_GT(gLaserBeams[0].red, 0);
            EXPECT_EQ(gLaserBeams[0].green, 0);
            // Level and forward at first (the hero faces +z), then falling.
            EXPECT_GT(gLaserBeams[0].end.z, dynamite.position.z);
            EXPECT_LT(gLaserBeams[gLaserBeamCount - 1].end.y, gLaserBeams[0].end.y);
        }
        EXPECT_EQ(gSet->ray.ignoreCount, 0);
        rook->weapon = nullptr;
        gLaserBeamCount = 0;
    }
}

TEST_F(RookDraw, TheSecondPassDrawsTheWornWeaponsPass) {
    CRook* rook = makeRook();
    CPassCounter worn;
    rook->weapon = &worn;
    EXPECT_EQ(rook->renderSecondPass(), 1);
    EXPECT_EQ(worn.secondPasses, 1);
    rook->weapon = nullptr;
    EXPECT_EQ(rook->renderSecondPass(), 1);
}

} // namespace
