// Writes the demo data tree into the folder given (the executable's folder when none is given).
#include "platform/system.h"
#include "tests/fixtures/art_texture_writer.h"
#include "tests/fixtures/backdrop_writer.h"
#include "tests/fixtures/demo_beasts.h"
#include "tests/fixtures/demo_box_props.h"
#include "tests/fixtures/demo_boxman.h"
#include "tests/fixtures/demo_character_art.h"
#include "tests/fixtures/demo_companions.h"
#include "tests/fixtures/demo_vizier_heroes.h"
#include "tests/fixtures/demo_fire_props.h"
#include "tests/fixtures/demo_fire_weapons.h"
#include "tests/fixtures/demo_gangsters.h"
#include "tests/fixtures/demo_ghosts.h"
#include "tests/fixtures/demo_lights.h"
#include "tests/fixtures/demo_melee.h"
#include "tests/fixtures/demo_models.h"
#include "tests/fixtures/demo_monsters.h"
#include "tests/fixtures/demo_movers.h"
#include "tests/fixtures/demo_props.h"
#include "tests/fixtures/demo_rook_weapons.h"
#include "tests/fixtures/demo_saved_game.h"
#include "tests/fixtures/demo_scenery.h"
#include "tests/fixtures/demo_set_backdrops.h"
#include "tests/fixtures/demo_traps.h"
#include "tests/fixtures/demo_vampires.h"
#include "tests/fixtures/demo_walker.h"
#include "tests/fixtures/demo_zombies.h"
#include "tests/fixtures/drifter_boxman.h"
#include "tests/fixtures/gun_fixtures.h"
#include "tests/fixtures/inventory_art.h"
#include "tests/fixtures/journal_writer.h"
#include "tests/fixtures/lucinda_model.h"
#include "tests/fixtures/program_tree.h"
#include "tests/fixtures/renderer_demo.h"
#include "tests/fixtures/rook_boxman.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : platform::programDirectory();
    std::string error;
    // One writer a line: each part of the game adds its own.
    bool ok = !root.empty() && writeProgramTree(root, {}, &error);
    ok = ok && writeDemoTextures(root);
    ok = ok && writeDemoBoxMan(root);
    ok = ok && writeDemoRook(root);
    ok = ok && writeDemoDrifter(root);
    ok = ok && writeDemoBackdrops(root);
    ok = ok && writeDemoSetBackdrops(root);
    ok = ok && writeDemoProps(root);
    ok = ok && writeActorSounds(root);
    ok = ok && writeDemoModels(root);
    ok = ok && writeRendererDemo(root);
    ok = ok && writeDemoJournal(root);
    ok = ok && writeDemoLights(root);
    ok = ok && writeDemoCharacterArt(root);
    ok = ok && writeDemoWalker(root);
    ok = ok && writeGunDemo(root);
    ok = ok && writeDemoMonsters(root);
    ok = ok && writeDemoMovers(root);
    ok = ok && writeDemoScenery(root);
    ok = ok && writeDemoFireProps(root);
    ok = ok && writeDemoBoxProps(root);
    ok = ok && writeDemoTraps(root);
    ok = ok && writeDemoZombies(root);
    ok = ok && writeDemoLucinda(root);
    ok = ok && writeDemoCompanions(root);
    ok = ok && writeDemoRookWeapons(root);
    ok = ok && writeDemoFireWeapons(root);
    ok = ok && writeDemoGhosts(root);
    ok = ok && writeDemoGangsters(root);
    ok = ok && writeDemoVampires(root);
    ok = ok && writeDemoMelee(root);
    ok = ok && writeDemoBeasts(root);
    ok = ok && writeDemoVizierHeroes(root);
    // Last: the game saves the demo mission it starts from the rest of the tree.
    ok = ok && writeDemoSavedGame(root, &error);
    if (!ok) {
        std::fprintf(stderr, "mkdemo: cannot write the demo tree in %s: %s\n", root.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
