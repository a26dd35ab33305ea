// Golden frames of the inventory's heads-up display over a black frame: the weapon box with its model,
// ammunition icon and count, the health bar and the compass at 640 x 480; the large display with the
// item box, its name and description; the small frame's halved boxes; the weapon box half faded.
// A mismatch writes <name>-actual.png into the build folder; MORVALE_UPDATE_GOLDEN=1 rewrites the picture.
#include "core/actor/inventory.h"
#include "core/actor/weapon.h"
#include "core/font/font_set.h"
#include "core/game/game.h"
#include "core/items/ammo.h"
#include "core/items/gun.h"
#include "core/items/pickups.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "engine/fixed/fixed_view.h"
#include "engine/raster/texture_cache.h"
#include "tests/fixtures/drawing_at_start.h"
#include "tests/fixtures/font_writer.h"
#include "tests/fixtures/golden_frame.h"
#include "tests/fixtures/image_writers.h"
#include "tests/fixtures/inventory_art.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/set_scene_light.h"
#include "tests/fixtures/stand_in_hero.h"
#include "tests/fixtures/temp_tree.h"
#include "wincore/display/frame_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class HudGolden : public ::testing::Test {
  protected:
    // First, so the test sets up from the drawing state a program starts with (and leaves none behind).
    CDrawingAtStart drawingAtStart;
    CSetSceneLight sceneLight; // models lit through the set: ambient and sun
    void SetUp() override {
        writeInventoryArt(tree.root());
        ASSERT_TRUE(fixture::writeItemModels(tree.root()));
        std::string error;
        ASSERT_TRUE(writeFontSet(tree.root() + "/art", &error)) << error;
        initFonts();
        initSinCosTables(); // fills fixed tables; nothing to restore
        initTexture();
        hero = new CStandInHero;
        heroes[0] = hero;
        localHeroIndex = 0;
        inv = &hero->inventories[0];
    }
    void TearDown() override {
        gSit.processDeleteQueue();
        destroyActor(hero);
        CInventory::freeArt();
        flushKeyFramedModels();
        close3DTextures();
        freeFonts();
        gGame.missionTime = 0;
        gGame.gamePIXY = 480;
    }
    CTempTree tree;
    CTestDisplay display{tree.root()};
    CStandInHero* hero = nullptr;
    CInventory* inv = nullptr;
};

TEST_F(HudGolden, Frames) {
    const struct {
        const char* name;
        int width, height;
        std::function<void(CInventory&, CStandInHero&)> arrange;
    } cases[] = {
        {"hud640", 640, 480,
         [](CInventory& inv, CStandInHero& hero) {
             auto* gun = static_cast<CWeapon*>(createActor("CGun"));
             gun->model.setModelName("gat.kfm"); // the demo's revolver, as the goldens were drawn
             gun->ammoCount = 20;
             inv.addItem(gun, 0);
             auto* ammo = static_cast<CAmmo*>(createActor("CAmmo"));
             ammo->ammoCount = 12;
             inv.addItem(ammo, 0);
             inv.nextWeapon(gun, 5, 1);
             inv.showWeaponBox(0);
             hero.hitPoints = 60;
             inv.showHealthBox();
             inv.compassOn = 1;
         }},
        {"hud640_large_item", 640, 480,
         [](CInventory& inv, CStandInHero&) {
             auto* key = static_cast<CKeyActor*>(createActor("CKeyActor"));
             key->model.setModelName("key.kfm"); // the demo's key
             inv.addItem(key, 0);
             inv.hudLarge = 1;
             inv.nextItem(1);
         }},
        {"hud320", 320, 240,
         [](CInventory& inv, CStandInHero&) {
             auto* gun = static_cast<CWeapon*>(createActor("CGun"));
             gun->model.setModelName("gat.kfm"); // the demo's revolver, as the goldens were drawn
             gun->ammoCount = 20;
             gun->ammoType = 8;
             inv.addItem(gun, 0);
             inv.nextWeapon(gun, 5, 1);
             inv.showWeaponBox(0);
         }},
        {"hud640_fading", 640, 480,
         [](CInventory& inv, CStandInHero&) {
             auto* gun = static_cast<CWeapon*>(createActor("CGun"));
             gun->model.setModelName("gat.kfm"); // the demo's revolver, as the goldens were drawn
             gun->ammoCount = 20;
             inv.addItem(gun, 0);
             inv.nextWeapon(gun, 5, 1);
             inv.weaponBoxTime = 0.5f;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setScreenResolution(c.width, c.height, 32), 1);
        gGame.gamePIXY = c.height;
        for (int y = 0; y < c.height; ++y)
            std::memset(FrameBuffer.rows[y], 0, static_cast<size_t>(c.width) * 4);
        destroyActor(hero);
        hero = new CStandInHero;
        heroes[0] = hero;
        inv = &hero->inventories[0];
        c.arrange(*inv, *hero);
        // As a frame draws them: the models in the 3D pass, the rest in the 2D pass.
        inv->drawItemModels();
        inv->drawHud();
        std::vector<uint32_t> pixels(static_cast<size_t>(c.width) * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                pixels[static_cast<size_t>(y) * c.width + x] =
                    reinterpret_cast<const uint32_t*>(FrameBuffer.rows[y])[x] & 0xFFFFFF;
        const std::string problem = compareGoldenFrame(pixels, c.width, c.height, c.name);
        EXPECT_TRUE(problem.empty()) << problem;
    }
}

} // namespace
