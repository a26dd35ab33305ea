// The inventory's heads-up display on a 32-bit frame: icons by weapon and ammunition, the box backdrops and
// their fade, the small layout, the battery gauge, the health bar, the compass and the model viewports.
#include "core/actor/inventory.h"
#include "core/actor/weapon.h"
#include "core/font/font_set.h"
#include "core/font/vfont.h"
#include "core/game/game.h"
#include "core/items/cross.h"
#include "core/items/gun.h"
#include "core/items/light_gun.h"
#include "core/items/melee.h"
#include "core/items/pickups.h"
#include "core/items/shotgun.h"
#include "core/items/tommy_gun.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/set/set.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/texture_cache.h"
#include "tests/fixtures/font_writer.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/inventory_art.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/set_scene_light.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"

#include <gtest/gtest.h>

#include <type_traits>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

class InventoryHud : public ::testing::Test {
  protected:
    CSetSceneLight sceneLight; // models lit through the set: ambient and sun
    void SetUp() override {
        writeInventoryArt(tree.root());
        hero = new CStandInHero;
        heroes[0] = hero;
        localHeroIndex = 0;
        inv = &hero->inventories[0];
        ASSERT_TRUE(fixture::writeItemModels(tree.root()));
        initSinCosTables(); // fills fixed tables; nothing to restore
        initTexture();
    }
    void TearDown() override {
        gSit.processDeleteQueue();
        destroyActor(hero);
        CInventory::freeArt();
        flushKeyFramedModels();
        close3DTextures();
        gGame.letterboxMode = gGame.heroActionFlag = 0;
        gGame.gamePIXY = 480;
    }
    void frame(int w, int h) {
        ASSERT_EQ(setScreenResolution(w, h, 32), 1);
        gGame.gamePIXY = h;
        for (int y = 0; y < h; ++y)
            std::memset(FrameBuffer.rows[y], 0, static_cast<size_t>(w) * 4);
    }
    template <class T> T* carry() {
        T* actor = new T;
        // The demo's models, as the boxes here were measured with them.
        if constexpr (std::is_same_v<T, CGun>) actor->model.setModelName("gat.kfm");
        if constexpr (std::is_same_v<T, CKeyActor>) actor->model.setModelName("key.kfm");
        inv->addItem(actor, 0);
        return actor;
    }
    uint32_t pixel(int x, int y) const {
        return reinterpret_cast<uint32_t*>(FrameBuffer.rows[y])[x] & 0xFFFFFF;
    }
    // The colour blended over black at the fraction.
    static bool near(uint32_t got, uint32_t colour, double fraction) {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int want = static_cast<int>(((colour >> shift) & 0xFF) * fraction + 0.5);
            if (std::abs(static_cast<int>((got >> shift) & 0xFF) - want) > 3) return false;
        }
        return true;
    }
    // What the item model left in a square viewport over the box backdrop (as the viewport's corner shows
    // it): pixels of another colour inside and their summed brightness, and such pixels in a 3-pixel ring
    // around the viewport, which stays inside the box.
    struct SViewportPixels {
        int model = 0;
        long brightness = 0;
        int outside = 0;
    };
    SViewportPixels viewport(int x0, int y0, int side) const {
        SViewportPixels p;
        const uint32_t backdrop = pixel(x0, y0);
        for (int y = y0 - 3; y < y0 + side + 3; ++y)
            for (int x = x0 - 3; x < x0 + side + 3; ++x) {
                const uint32_t c = pixel(x, y);
                if (c == backdrop) continue;
                if (x < x0 || y < y0 || x >= x0 + side || y >= y0 + side) {
                    ++p.outside;
                    continue;
                }
                ++p.model;
                p.brightness += (c & 0xFF) + ((c >> 8) & 0xFF) + (c >> 16);
            }
        return p;
    }
    bool untouched() const {
        for (int y = 0; y < FrameBuffer.height; ++y)
            for (int x = 0; x < FrameBuffer.width; ++x)
                if (pixel(x, y)) return false;
        return true;
    }

    CTempTree tree;
    CTestDisplay display{tree.root()};
    CStandInHero* hero = nullptr;
    CInventory* inv = nullptr;
};

} // namespace

TEST_F(InventoryHud, EachWeaponShowsItsAmmunitionIcon) {
    frame(640, 480);
    const struct {
        const char* cls;
        int ammoType;
        const char* icon; // null: none
    } cases[] = {{"CGun", 0, "bullet24x24"},
                 {"CGun", 1, "holybullet24x24"},
                 {"CGun", 3, "lithium24x24"},
                 {"CGun", 7, "mercurybullet24x24"},
                 {"CGun", 8, "silverbullet24x24"},
                 {"CGun", 5, nullptr},
                 {"CShotgun", 0, "shotshell24x24"},
                 {"CElephantGun", 0, "shotshell24x24"},
                 {"CTommyGun", 0, "tommyclip24x24"},
                 {"CRifle", 0, nullptr},
                 {"CMelee", 0, nullptr},
                 {"CCross", 0, nullptr}};
    for (const auto& c : cases) {
        frame(640, 480);
        auto* weapon = static_cast<CWeapon*>(createActor(c.cls));
        weapon->ammoType = c.ammoType;
        inv->addItem(weapon, 0);
        inv->nextWeapon(weapon, 5, 1);
        inv->showWeaponBox(0);
        inv->drawHud();
        EXPECT_EQ(pixel(640 - 36 + 12, 480 - 36 + 12), c.icon ? inventoryArtColour(c.icon) : 0u)
            << c.cls << " " << c.ammoType;
        inv->removeItem(weapon, 1);
    }
}

TEST_F(InventoryHud, BackdropsFadeInTheirLastSecondAndModelsShowInTheirViewports) {
    frame(640, 480);
    carry<CGun>();
    inv->drawItemModels();
    // The square box (96 wide) shows around the weapon's 80-pixel viewport at (552, 392).
    EXPECT_TRUE(near(pixel(640 - 94, 480 - 94), inventoryArtColour("weapback2"), 2.0 / 3));
    const SViewportPixels opaque = viewport(640 - 88, 480 - 88, 80);
    EXPECT_GT(opaque.model, 60);
    EXPECT_EQ(opaque.outside, 0); // nothing of the model leaves its viewport

    frame(640, 480);
    inv->weaponBoxTime = 0.5f;
    inv->drawItemModels();
    EXPECT_TRUE(near(pixel(640 - 94, 480 - 94), inventoryArtColour("weapback2"), 1.0 / 3));
    // Translucent at half alpha: the same pixels, darker over the dimmer backdrop.
    const SViewportPixels faded = viewport(640 - 88, 480 - 88, 80);
    EXPECT_NEAR(faded.model, opaque.model, opaque.model / 10);
    EXPECT_LT(faded.brightness, opaque.brightness);

    frame(640, 480);
    inv->hudLarge = 1;
    inv->weaponBoxTime = 5;
    inv->drawItemModels();
    EXPECT_TRUE(near(pixel(640 - 200, 480 - 50), inventoryArtColour("weapback"), 2.0 / 3)); // the wide box

    // Selecting an item hides the weapon box at once.
    carry<CKeyActor>();
    inv->nextItem(1);
    EXPECT_EQ(inv->weaponBoxTime, 0.0f);
    frame(640, 480);
    inv->hudLarge = 0;
    inv->drawItemModels();
    EXPECT_TRUE(near(pixel(640 - 94, 480 - 94), inventoryArtColour("invback2"), 2.0 / 3));
    const SViewportPixels key = viewport(640 - 80, 480 - 80, 64);
    EXPECT_GT(key.model, 8);
    EXPECT_EQ(key.outside, 0);
}

TEST_F(InventoryHud, SmallFramesHalveTheBoxesUnlessTheLargeDisplayIsOn) {
    frame(320, 240);
    CGun* gun = carry<CGun>();
    gun->ammoType = 8;
    inv->nextAmmoType(1);
    inv->drawHud();
    EXPECT_EQ(pixel(320 - 18 + 6, 240 - 18 + 6), inventoryArtColour("silverbullet24x24"));
    EXPECT_EQ(pixel(320 - 18 + 13, 240 - 18 + 6), 0u); // 12 pixels wide
    frame(320, 240);
    inv->drawItemModels();
    EXPECT_TRUE(near(pixel(320 - 47, 240 - 47), inventoryArtColour("weapback2"), 2.0 / 3));
    EXPECT_EQ(pixel(320 - 60, 240 - 40), 0u); // the square box is 48 wide
    const SViewportPixels small = viewport(320 - 44, 240 - 44, 40);
    EXPECT_GT(small.model, 10);
    EXPECT_EQ(small.outside, 0);

    frame(320, 240);
    inv->hudLarge = 1;
    inv->drawItemModels();
    const SViewportPixels large = viewport(320 - 88, 240 - 88, 80);
    EXPECT_GT(large.model, small.model * 2);
    EXPECT_EQ(large.outside, 0);
}

TEST_F(InventoryHud, GaugeHealthBarAndCompass) {
    frame(640, 480);
    gGame.heroActionFlag = 1;
    inv->battery = 50;
    inv->drawHud();
    EXPECT_NE(pixel(11, 480 - 8), 0u);      // the gauge up to 13.5 above its foot
    EXPECT_EQ(pixel(11, 480 - 6 - 16), 0u); // empty above it, inside the picture's frame
    EXPECT_EQ(pixel(4, 480 - 20), 0xFFFFFFu);

    frame(640, 480);
    gGame.heroActionFlag = 0;
    hero->hitPoints = 50;
    inv->showHealthBox();
    inv->drawHud();
    const uint32_t top = pixel(640 - 20, 20), below = pixel(640 - 20, 36), above = pixel(640 - 20, 34);
    EXPECT_TRUE(near(top, inventoryArtColour("hbar2"), 0.5));
    EXPECT_EQ(above, top); // rows above 31 + 4 show only the frame bar
    EXPECT_NE(below, top); // below, the health shows through

    frame(640, 480);
    inv->healthBoxTime = 0;
    inv->compassOn = 1;
    hero->orient.y = 1.0f;
    inv->drawHud();
    EXPECT_EQ(pixel(20, 480 - 40), inventoryArtColour("compass_background"));
    // The arrow (a needle along the texture's height, palette colour (1, 254, 37) on colour-keyed black)
    // turns by the hero's heading less the camera's, about the box's centre (34, 480 - 34): 20 texels
    // up the needle land 20 (sin a, -cos a) off the centre.
    auto needle = [&](float along, float angle) {
        const int x = 34 + static_cast<int>(std::lround(along * std::sin(angle)));
        const int y = 480 - 34 - static_cast<int>(std::lround(along * std::cos(angle)));
        const uint32_t p = pixel(x, y);
        return ((p >> 8) & 0xFF) > 200 && ((p >> 16) & 0xFF) < 40;
    };
    EXPECT_TRUE(needle(20.0f, 1.0f));
    EXPECT_TRUE(needle(-20.0f, 1.0f));
    EXPECT_FALSE(needle(20.0f, 0.0f)) << "not upright";
    EXPECT_EQ(pixel(10, 480 - 60), inventoryArtColour("compass_background")) << "the key colour lets it show";

    // A camera that looks the hero's way: the arrow stands upright.
    frame(640, 480);
    gSet->cameraCount = 1;
    gSet->currentCamera = 0;
    gSet->cameras[0].angles.y = 1.0f;
    inv->drawHud();
    gSet->cameraCount = 0;
    gSet->currentCamera = -1;
    EXPECT_TRUE(needle(20.0f, 0.0f));
    EXPECT_FALSE(needle(20.0f, 1.0f));
}

TEST_F(InventoryHud, NothingDuringACinematicOrForAnotherHero) {
    frame(640, 480);
    carry<CGun>();
    inv->compassOn = 1;
    inv->showHealthBox();
    gGame.letterboxMode = 1;
    inv->drawHud();
    inv->drawItemModels();
    EXPECT_TRUE(untouched());
    gGame.letterboxMode = 0;
    localHeroIndex = 1;
    inv->drawHud();
    inv->drawItemModels();
    EXPECT_TRUE(untouched());
    localHeroIndex = 0;
}

namespace {
// Whether any pixel of the rectangle (inclusive) is lit.
bool lit(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (reinterpret_cast<uint32_t*>(FrameBuffer.rows[y])[x] & 0xFFFFFF) return true;
    return false;
}
} // namespace

TEST_F(InventoryHud, CountsAreRightAlignedAndDescriptionsAndHintsWrapIntoTheirBoxes) {
    std::string error;
    ASSERT_TRUE(writeFontSet(tree.root() + "/art", &error)) << error;
    initFonts();
    frame(640, 480);
    CLightGun* light = carry<CLightGun>();
    light->chargeFraction = 0.5f;
    inv->drawHud();
    const int line = gDebugFont->charCellHeight('X');
    const int width = gDebugFont->textWidth("50%");
    EXPECT_TRUE(lit(640 - 16 - width, 480 - 16 - line, 640 - 17, 480 - 17)); // "50%" ends at the margin
    EXPECT_FALSE(lit(640 - 15, 480 - 16 - line, 639, 479));
    EXPECT_FALSE(lit(0, 0, 639, 480 - 16 - line - 1)); // nothing else without the large display

    frame(640, 480);
    inv->hudLarge = 1;
    inv->drawHud();
    EXPECT_TRUE(lit(640 - 208 + 16, 480 - 96 + 16, 640 - 112, 480 - 96 + 16 + line)); // the name line

    frame(640, 480);
    inv->hudLarge = 0;
    inv->weaponBoxTime = 0;
    std::strcpy(inv->hintText,
                "A hint for the player that is long enough to need more than a single line here, "
                "so the words go on and on past the width the hint may take across the screen.");
    const int hintWidth = 640 - 96 - 4;
    ASSERT_GT(gDebugFont->textWidth(inv->hintText), hintWidth);
    inv->hintTime = 2.0f;
    inv->drawHud();
    EXPECT_TRUE(lit(4, 480 - 4 - line, 4 + hintWidth, 479));
    EXPECT_TRUE(lit(4, 480 - 4 - 2 * line, 4 + hintWidth, 480 - 4 - line - 1)); // two lines
    EXPECT_FALSE(lit(4 + hintWidth + 1, 0, 639, 479));
    freeFonts();
}
