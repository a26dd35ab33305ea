// The hot keys of a running game, the cheat codes typed on the keyboard, the developer tweak keys,
// the movie recorder's set-up and the quick help page.
#include "core/actor/actor_type.h"
#include "core/actor/damage_info.h"
#include "core/actor/hero_inventory.h"
#include "core/actor/inventory.h"
#include "core/actor/weapon.h"
#include "core/base/fatal.h"
#include "core/base/game_hook.h"
#include "core/character/enemy.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/font/font_set.h"
#include "core/font/vfont.h"
#include "core/game/cheat_codes.h"
#include "core/game/game.h"
#include "core/game/game_loop.h"
#include "core/game/game_loop_local.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/crossbow.h"
#include "core/items/melee.h"
#include "core/journal/field_notes.h"
#include "core/math/vector.h"
#include "core/mission/mission.h"
#include "core/mission/saved_game.h"
#include "core/model/deformable_instance.h"
#include "core/model/skeleton.h"
#include "core/script/script.h"
#include "core/set/set.h"
#include "core/set/view_camera.h"
#include "core/set/weather.h"
#include "core/sound/sound.h"
#include "engine/render/renderer.h"
#include "engine/toolkit/edittool.h"
#include "sound/sndmain.h"
#include "support/message/message.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"
#include "wincore/input_name.h"
#include "wincore/timer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Turns the keyboard into actions on the running game by two routes. CGame::hotKeys tests keys and
// combinations directly, block by block, while CGame::debugKeys gathers typed characters into a
// history until they match a cheat code, whose index cheatAction then carries out. Both routes
// mostly flip fields of the game object or call on the set, script and sound objects, and both do
// nothing while netMenuOpen is set. Many actions also need developerMode, which the first two
// cheat indices toggle. The weapon and ammunition cheats build new actors and put them in the
// local hero's first inventory.
int gActorDebugDisplay = 0;
int gSetLightDisplay = 0;

namespace {

// These share one numbering with the bare key numbers passed to held and pressed below.
constexpr int kCtrl = 29, kAlt = 56, kShift = 42;
constexpr float kCheatMessageSeconds = 5.0f;

int held(int key) {
    return gKeyState->isDown(key);
}
// A negative key counts as not pressed, so the configurable key fields can be passed in without a
// check at each call. The test must come first, because it keeps a negative number from reaching
// gKeyState.
int pressed(int key) {
    return key >= 0 && gKeyState->wasPressed(key);
}

void raise(const char* name) {
    gEventList.runScript(name);
}

// The set's view: 240 lines so the depth maps fit below it, or the whole screen.
void scriptDebugView(int on) {
    // The flag and the view size change together, so the depth maps are not asked for over a
    // full-height view. At a screen height of 480, the view takes 240 lines and leaves 240 below
    // it.
    gGame.showLightDepthMaps = on;
    gSet->resizeView(on ? 240 : FrameBuffer.height);
}

// The flag is flipped through the reference before the message is chosen, so the text names the
// new state, and a caller that reads the flag afterwards sees the new value too.
void toggleMessage(int& flag, const char* on, const char* off) {
    flag = !flag;
    gGame.showMessage(flag ? on : off, kCheatMessageSeconds);
}

// Movie recorder set-up: the four prompts (cancelling any stops), then armed. The image is at most the
// screen's size, so every output pixel covers at least one screen pixel.
void movieSetUp() {
    SMovieRecorder& m = gMovieRecorder;
    // The prompts edit local copies, which reach the recorder after the last prompt is accepted.
    // Cancelling at the third prompt therefore leaves the frame rate and frame count as they were.
    float fps = m.framesPerSecond;
    // A stored size of zero or less means none has been chosen yet, and the screen's own size is
    // offered instead.
    int frames = m.frameCount, width = m.width > 0 ? m.width : FrameBuffer.width;
    int height = m.height > 0 ? m.height : FrameBuffer.height;
    if (!CEditorTools::getFloat("Enter Movie FPS", &fps, 1, 0.25f, 240.0f, 0)) return;
    if (!CEditorTools::getInt("Enter number of frames to record (or 0 to record until CTRL+V is pressed)",
                              &frames, 1, 0, 99999, 0))
        return;
    const int maxWidth = FrameBuffer.width < 9999 ? FrameBuffer.width : 9999;
    const int maxHeight = FrameBuffer.height < 9999 ? FrameBuffer.height : 9999;
    // A size kept from an earlier set-up may exceed the present screen, so it is cut down before
    // it is offered. For example, a stored width of 1024 on an 800-pixel screen is offered as 800.
    if (width > maxWidth) width = maxWidth;
    if (height > maxHeight) height = maxHeight;
    if (!CEditorTools::getInt("Enter image width", &width, 1, 1, maxWidth, 0)) return;
    if (!CEditorTools::getInt("Enter image height", &height, 1, 1, maxHeight, 0)) return;
    m.framesPerSecond = fps;
    m.frameCount = frames;
    m.width = width;
    m.height = height;
    CEditorTools::showMessage("Press CTRL+V to begin recording.");
    m.armed = 1;
}

void raiseEventPrompt() {
    // The buffer has one byte more than the 100 passed to the prompt, which leaves room for the
    // terminator. It lives outside the loop, so rejected text is still in it when the prompt comes
    // up again.
    char text[101] = {};
    for (;;) {
        if (!CEditorTools::getString("Raise an event", text, 100, 0)) return;
        // A non-null result is the error text. Statements are run only after this check passes,
        // and the loop ends by a cancelled prompt or a successful run.
        if (const char* error = checkStatements(text)) {
            CEditorTools::showError("%s", error);
            continue;
        }
        gEventList.runScript(text);
        return;
    }
}

// The set's enemies within the distance of the local hero (none without a hero).
template <typename Visit> void forEnemiesNearHero(float distance, Visit visit) {
    CHero* hero = localHero();
    if (!hero) return;
    // The distance is measured in three dimensions and includes the limit itself. The cast is
    // unchecked, so it relies on the enemies list holding nothing but CEnemy actors.
    for (int i = 0; i < gSet->enemies.count; ++i) {
        auto* enemy = static_cast<CEnemy*>(gSet->enemies.actors[i]);
        if ((enemy->position - hero->position).length() <= distance) visit(enemy, hero);
    }
}

// An enemy near the hero that has him for its victim.
bool enemyNearHero(float distance) {
    bool found = false;
    // The visitor cannot stop the walk, so the result is gathered with an or: one matching enemy
    // is enough, and later ones cannot clear it.
    forEnemiesNearHero(distance, [&](CEnemy* enemy, CHero* hero) { found |= enemy->victim.get() == hero; });
    return found;
}

void hitNearbyEnemies(float distance, float damage) {
    forEnemiesNearHero(distance, [&](CEnemy* enemy, CHero*) {
        // Each enemy gets its own damage record, so nothing takeHit may write into one carries
        // over to the next.
        SDamageInfo hit;
        hit.amount = damage;
        enemy->takeHit(&hit);
    });
}

// The current weapon's fire ammunition off, or on for a crossbow; the message to show (none without a
// weapon in hand).
const char* toggleFlamingAmmo() {
    CInventory* inventory = localInventory();
    CWeapon* weapon = inventory ? inventory->getCurrentWeapon() : nullptr;
    if (!weapon) return nullptr;
    // Switching off is tested before the weapon's class, so any weapon with type 5 can be put back
    // to 0. The crossbow test guards only the way in.
    if (weapon->ammoType == 5) {
        weapon->ammoType = 0;
        return "Flaming ammo disabled";
    }
    if (!isActorOfTypeHash(weapon, CCrossbow::actorType.hash))
        return "You can only use flaming ammo on the crossbow.";
    weapon->ammoType = 5;
    return "Flaming ammo enabled.";
}

void restoreHeroHealth() {
    if (CHero* hero = localHero()) hero->hitPoints = 100.0f;
}

// The big-head cheat: the head and breast bones of every character of the set whose model is bound, with
// all the bones below them, grow or shrink by the factor.
void scaleSetHeads(float factor) {
    static const char* const kBones[] = {"Bip01 head", "bipltit02", "biprtit02"};
    const SSetActorList& characters = gSet->characters;
    // The factor multiplies the bones' present scale instead of setting it, so growing and
    // shrinking must be called in matching pairs. Bones the skeleton lacks are skipped, and the
    // rest are still scaled.
    for (int i = 0; i < characters.count; ++i) {
        CCharacter* character = asCharacter(characters.actors[i]);
        if (!character || !character->modelInstance.isBound()) continue;
        CDeformableModelInstance& instance = character->modelInstance;
        const CSkeleton* skeleton = instance.getSkeleton();
        for (const char* name : kBones) {
            const int bone = skeleton->findBone(name, 0);
            if (bone >= 0) instance.scaleBoneTree(bone, factor);
        }
    }
}

// The index comes from matchCheatCode, and an index with no case is ignored. Developer mode is
// read once on entry, and cases that need it do nothing, without a message, when it is off.
void cheatAction(int index) {
    CGame& g = gGame;
    const bool dev = g.developerMode != 0;
    switch (index) {
    case 0:
    case 1:
        g.developerMode = !g.developerMode;
        g.showMessage("<!>", kCheatMessageSeconds);
        break;
    case 2:
        // The first use starts the measurement and the second ends it. With 300 frames counted
        // over 10 seconds the message reads "FPS: 30.00". A span of zero seconds gives 0 instead
        // of a division by zero.
        if (!g.fpsTest) {
            g.fpsTest = 1;
            g.fpsStartTick = static_cast<int>(readTimer());
            g.frameCount = 0;
        } else {
            g.fpsTest = 0;
            const double seconds =
                (readTimer() - static_cast<uint32_t>(g.fpsStartTick)) / double(kTicksPerSecond);
            char text[64];
            std::snprintf(text, sizeof text, "FPS: %3.2lf", seconds > 0.0 ? g.frameCount / seconds : 0.0);
            g.showMessage(text, kCheatMessageSeconds);
        }
        break;
    case 3:
        // Steps through 0, 1 and 2, then back to 0.
        if (dev) g.timingMode = (g.timingMode + 1) % 3;
        break;
    case 4:
        if (dev) toggleMessage(g.eventDebug, "Event debug on", "Event debug off");
        break;
    case 5:
        if (dev) {
            toggleMessage(g.scriptDebug, "Script debug on", "Script debug off");
            // toggleMessage has already flipped the flag, so the view follows the new state.
            scriptDebugView(g.scriptDebug);
        }
        break;
    case 6:
        if (dev) toggleMessage(g.memoryDebug, "Memory debugging on", "Memory debugging off");
        break;
    case 7:
    case 8:
        // The mode is stored in the game and also copied to the present hero, so the change
        // reaches a hero who already exists.
        g.aimMode = index == 7 ? 2 : 0;
        g.showMessage(index == 7 ? "Manual aim enabled" : "Auto aim enabled", kCheatMessageSeconds);
        if (CHero* hero = localHero()) hero->aimMode = g.aimMode;
        break;
    case 9:
        if (dev) movieSetUp();
        break;
    case 10:
        if (dev) g.characterDebug = !g.characterDebug;
        break;
    case 11:
        if (giveSkeletonKey()) g.showMessage("You have the skeleton key", kCheatMessageSeconds);
        break;
    case 12:
        toggleMessage(g.godMode, "God mode enabled", "God mode disabled");
        // Health is refilled on switching on; switching off leaves it as it is.
        if (g.godMode) restoreHeroHealth();
        break;
    case 13:
        toggleMessage(g.enemiesFrozen, "Enemies frozen", "Enemies thawed");
        break;
    case 14:
        for (const char* weapon : {"CGun", "CMelee", "CMeleeAxe", "CCross"})
            g.giveHeroWeapon(weapon, nullptr);
        // The lantern is a named box, not a weapon class, so it takes the branch of giveHeroWeapon
        // that needs a box name.
        g.giveHeroWeapon("CBoxActor", "Lantern");
        g.giveHeroAmmo("CGun", 0);
        break;
    case 15:
        if (dev) raiseEventPrompt();
        break;
    case 16:
        hitNearbyEnemies(50.0f, 100.0f);
        break;
    case 17:
        toggleMessage(g.gratuitousDismemberment, "Gratuitous dismemberment enabled",
                      "Gratuitous dismemberment disabled");
        break;
    case 18:
        // The prompt is given the live field itself, unlike movieSetUp, which works on copies.
        if (dev) CEditorTools::getFloat("Enter time factor", &g.timeFactor, 1, 0.01f, 4.0f, 0);
        break;
    case 19:
        g.lightDebug = !g.lightDebug;
        break;
    case 20:
        g.lightDebug2 = !g.lightDebug2;
        break;
    case 21:
        if (const char* text = toggleFlamingAmmo()) g.showMessage(text, kCheatMessageSeconds);
        break;
    case 22:
        if (dev) gSetViewCamera.clearBackground(0xFF00FF);
        break;
    case 23:
        if (dev) gSet->setCameraAmbient(gSet->currentCamera, 0.0f);
        break;
    case 24:
        if (dev) toggleMessage(g.singleStep, "Single step enabled", "Single step disabled");
        break;
    case 25:
        if (CInventory* inventory = localInventory()) inventory->battery = 100.0f;
        g.showMessage("Flashlight battery restored", kCheatMessageSeconds);
        break;
    case 26:
    case 27:
        gWeather.setWeatherMode(index == 26 ? 1 : 2);
        break;
    case 28:
        g.bigHeadMode = !g.bigHeadMode;
        startSfx2D(g.bigHeadMode ? "burp2.wav" : "burp1.wav");
        // The mode is flipped first, so the factor fits the new state. 4 times 0.25 is exactly 1,
        // and both are powers of two, so repeated toggling adds no rounding drift in ordinary
        // float ranges.
        scaleSetHeads(g.bigHeadMode ? 4.0f : 0.25f);
        break;
    case 29:
        if (dev) g.headViewDebug = !g.headViewDebug;
        break;
    case 30:
        restoreHeroHealth();
        g.showMessage("Health restored.", kCheatMessageSeconds);
        break;
    case 31:
        if (dev) gShowSoundList = !gShowSoundList;
        break;
    default:
        break;
    }
}

// The previous or next camera of the set's list, wrapping around; the first or last while none is shown.
void cycleCamera(CGame& g, int direction) {
    const int count = gSet->cameraCount;
    if (count <= 0) return;
    const int current = gSet->currentCamera;
    int next = direction > 0 ? 0 : count - 1;
    // Adding count before the second remainder is needed because C++ gives a negative remainder
    // for a negative number. With 5 cameras, stepping back from 0 gives -1, then 4; stepping on
    // from 4 gives 5, then 0.
    if (current >= 0 && current < count) next = ((current + direction) % count + count) % count;
    g.cameraIndex = next;
    gSet->setCameraView(next);
}

// Every camera takes the shown camera's ambient level moved by delta, within 0..1.
void adjustCameraAmbient(float delta) {
    if (gSet->currentCamera < 0) return;
    // The view camera holds its level on a scale of 0 to 65535, while setCameraAmbient is given 0
    // to 1. A level of 32768 moved by 0.02 becomes about 0.52. That one level replaces whatever
    // each camera had before.
    const float level = std::clamp(gSetViewCamera.ambient / 65535.0f + delta, 0.0f, 1.0f);
    for (int i = 0; i < gSet->cameraCount; ++i)
        gSet->setCameraAmbient(i, level);
}

} // namespace

void CGame::hotKeys() {
    if (netMenuOpen) return;
    const bool dev = developerMode != 0;
    // The environment variable counts as soon as it exists, whatever its value, and opens the few
    // keys tested with devOrShots without turning on the rest of developer mode.
    const bool devOrShots = dev || std::getenv("THISTLEGATE");
    // 1: map, compass, director, cameras.
    if (!skipCinematic) {
        if (pressed(keyMap)) raise("GoToMap");
        if (pressed(keyCompass)) raise("GoToCompass");
        if (pressed(keyUseSPS)) raise("UseSPS");
        // The notes close when an enemy within 15 units has the hero as its victim; an enemy that
        // is merely close leaves them open. The enemies are searched only while the notes are
        // open.
        if (gFieldNotes.open && enemyNearHero(15.0f)) gFieldNotes.open = 0;
        if (dev && held(kCtrl) && pressed(18)) {
            virtualDirector = !virtualDirector;
            if (virtualDirector) {
                // Switching the director on picks a camera for the focus actor at once. The
                // focus-changed mark is then cleared, since that choice has already taken the
                // present focus into account.
                gSet->chooseCamera(focusActor(), 1);
                gScript.focusChanged = 0;
            }
        }
        // Stepping through the cameras by hand is held back while the virtual director is on, so
        // the two do not compete for the view.
        if (!virtualDirector && pressed(46)) cycleCamera(*this, held(kShift) ? -1 : 1);
    }
    // 2: slew.
    if (dev && held(kCtrl) && pressed(21)) {
        slewMode = !slewMode;
        if (slewMode) {
            // Entering slew mode drops mouse buttons already registered and stops the game's
            // sound; leaving it starts the sound again.
            clearMouseButtons();
            gSound.stopGameSound();
        } else {
            gSound.startGameSound();
        }
    }
    // 3, 4.
    if (devOrShots && held(kCtrl) && pressed(44)) showDebugInfo = !showDebugInfo;
    if (held(kAlt) && pressed(50)) gActorDebugDisplay = !gActorDebugDisplay;
    // 5: mute.
    if ((!scriptDebug && pressed(63)) || (held(kCtrl) && pressed(50))) {
        // The two branches mirror each other: sound is unmuted before it is started, and stopped
        // before it is muted.
        if (isSoundMuted()) {
            muteSound(0);
            gSound.startGameSound();
        } else {
            gSound.stopGameSound();
            muteSound(1);
        }
    }
    // 6, 7: depth maps and the render debug view.
    if (dev && held(kCtrl) && FrameBuffer.height >= 480 && pressed(17)) scriptDebugView(!showLightDepthMaps);
    // This toggle stands aside while the recorder is armed, because movieSetUp has told the user
    // to start recording with CTRL+V.
    if (dev && !gMovieRecorder.armed && held(kCtrl) && FrameBuffer.height >= 480 && pressed(47))
        showRenderDebug = !showRenderDebug;
    // 8: saving and loading.
    if (letterboxMode == 0 && held(kCtrl) && pressed(31)) saveGame(nullptr);
    if (letterboxMode == 0 && held(60)) saveGame(nullptr);
    // Restoring is not tied to letterboxMode, whereas the saving keys around it work only while
    // that is 0.
    if (held(61)) requestRestore();
    if (letterboxMode == 0 && held(64)) quickSave();
    // Quick load gives way while the script debugger is open, because the same key stops speech
    // there.
    if (!scriptDebug && held(67)) quickLoad();
    // 9, 10.
    if (pressed(59)) showQuickHelp = !showQuickHelp;
    if (devOrShots && pressed(14)) showConsole = !showConsole;
    // 11: the script debugger.
    if (!slewMode) {
        if (gScript.runState != 2 && pressed(63)) {
            scriptDebug = 1;
            scriptDebugView(1);
            gScript.runState = gScript.runState == 0 ? 1 : 0;
        }
        if (scriptDebug) {
            if (gScript.runState == 2 && pressed(68)) gScript.runState = 1;
            if (pressed(63)) gScript.runState = 0;
            if (pressed(67)) gScript.stopSpeech();
        }
    }
    // 12: gamma.
    const bool lower = pressed(87), higher = pressed(88);
    if (lower || higher) {
        // Gamma is fixed point with 0x10000 as 1.0, so a step is 1/64 and the range 0.5 to 1.0
        // spans 32 steps. One step down from the top gives 0xFC00, shown as 0.984375. If both keys
        // are pressed, raising wins.
        gamma += higher ? 0x400 : -0x400;
        if (gamma < 0x8000) gamma = 0x8000;
        if (gamma > 0x10000) gamma = 0x10000;
        char text[64];
        std::snprintf(text, sizeof text, "Gamma : %f", gamma / 65536.0);
        showMessage(text, 1.0f);
        gSet->setGamma(gamma);
    }
    // 13, 14, 15.
    if (dev && held(kCtrl) && pressed(35)) gSetLightDisplay = !gSetLightDisplay;
    if (dev && held(kAlt) && pressed(30)) adjustCameraAmbient(held(kShift) ? -0.02f : 0.02f);
    gGameHook->debugFlagMenu();
}

void CGame::debugKeys() {
    if (netMenuOpen) return;
    // The value 666 marks the cheat as already announced, so the message is not repeated on each
    // call while the event stays true.
    if (gEventList.isEventTrue("gloomward") && gloomwardCheat != 666) {
        gloomwardCheat = 666;
        showMessage("The horror has been unleashed.", kCheatMessageSeconds);
    }
    // While the script debugger is open this key belongs to it, so the prompt is held back.
    if (!scriptDebug && gKeyState->wasPressed(68)) {
        char text[101] = {};
        if (CEditorTools::getHiddenString("Enter cheat code", text, 100, 0))
            for (const char* c = text; *c; ++c)
                pushTypedKey(static_cast<unsigned char>(*c));
    }
    while (typedKeyAvailable()) {
        const int c = gKeyState->getTypedKeyUpper();
        // The history runs newest first: after A then B it starts with B, A. Shifting by one drops
        // the oldest character, and memmove is needed because source and destination overlap.
        std::memmove(gTypedHistory + 1, gTypedHistory, kTypedHistorySize - 1);
        gTypedHistory[0] = static_cast<char>(c);
        const int code = matchCheatCode(gTypedHistory, kTypedHistorySize);
        if (code < 0) continue;
        // The history is wiped before the action runs, so the letters of a matched code cannot
        // count towards another one.
        std::memset(gTypedHistory, 0, sizeof gTypedHistory);
        cheatAction(code);
    }
    if (developerMode && gKeyState->isDown(kCtrl) && gKeyState->wasPressed(19)) raiseEventPrompt();
}

void CGame::giveHeroWeapon(const char* className, const char* boxName) {
    CHero* hero = localHero();
    if (!hero) return;
    CInventory& inventory = hero->inventories[0];
    CVantorActor* actor = createActor(className);
    // The box branch needs both a box actor and a name for it. Without a name, even a box falls
    // through to the weapon path below.
    if (auto* box = static_cast<CBoxActor*>(asActorOfType(actor, CBoxActor::actorType.hash));
        box && boxName) {
        std::snprintf(box->name, sizeof box->name, "%s", boxName);
        box->setup();
        // The lantern's model name is set after setup and before preCache, so it is the lantern's
        // model that gets loaded ahead of use.
        if (strcasecmp(boxName, "Lantern") == 0) box->model.setModelName("Lantern.kfm");
        box->model.preCache();
        box->pickupType = 2; // the box kind of a carried prop: a hero's
        inventory.addItem(box, 0);
        return;
    }
    // The axe carries a fixed name, while other weapons get a generated unique one. Either way the
    // actor is named before setup runs.
    if (isActorOfTypeHash(actor, CMeleeAxe::actorType.hash))
        std::strcpy(actor->name, "Axe");
    else
        gSit.makeUniqueActorName(actor);
    actor->setup();
    auto* weapon = static_cast<CWeapon*>(asActorOfType(actor, CWeapon::actorType.hash));
    // A class name that yields something other than a weapon is a programming error and ends in
    // FATAL, so the lines below can use the pointer.
    if (!weapon) FATAL("giveHeroWeapon - This is not a weapon");
    weapon->ammoCount = 500;
    weapon->pickedUp(hero);
    inventory.addItem(weapon, 0);
}

void CGame::giveHeroAmmo(const char* weaponClassName, int weaponIndex) {
    CHero* hero = localHero();
    if (!hero) return;
    auto* ammo = static_cast<CAmmo*>(createActor("CAmmo"));
    gSit.makeUniqueActorName(ammo);
    ammo->setup();
    // The index goes in as the ammunition type, beside the class of weapon it belongs to; the
    // weapon cheat passes "CGun" and 0.
    ammo->ammoType = weaponIndex;
    ammo->setWeaponClass(weaponClassName);
    ammo->ammoCount = 500;
    hero->inventories[0].addItem(ammo, 0);
}

void CGame::processTweakKeys() {
    if (!held(kCtrl) || !tweakVector) return;
    // Alt gives fine control at a tenth of the step: a step of 0.5 becomes 0.05. The vector is
    // edited in place through the pointer, so whatever it points at changes at once.
    const float step = held(kAlt) ? tweakStep * 0.1f : tweakStep;
    if (pressed(75)) tweakVector->x -= step;
    if (pressed(77)) tweakVector->x += step;
    if (pressed(72)) tweakVector->z -= step;
    if (pressed(80)) tweakVector->z += step;
    if (pressed(30)) tweakVector->y -= step;
    if (pressed(16)) tweakVector->y += step;
}

void CGame::drawQuickHelp() {
    CBitFont* font = gMediumFont;
    if (!font) return;
    setShadeLevel(0xFFFF);
    const int line = font->charCellHeight('X');
    const int charWidth = font->charWidth('X');
    int x = 4 * charWidth, y = 4 * line;
    // Leaves a margin of four text lines at the bottom, matching the one at the top.
    const int bottom = FrameBuffer.height - 4 * line;
    auto print = [&](const char* text, int columnStep) {
        if (y + line > bottom) {
            x += columnStep;
            // Later columns start two lines lower than the first, level with the first entry under
            // the title and its blank line. With 10-pixel lines on a 480-line screen, the first
            // column holds 40 lines, from y 40 to 430, and the next starts at y 60.
            y = 6 * line;
        }
        font->drawText(text, x, y, 7, -1);
        y += line;
    };
    const int third = FrameBuffer.width / 3, half = FrameBuffer.width / 2;
    const char* fixed[] = {"Quick help",        "",
                           "F1 = Toggle help",  "F2 = Save game",
                           "F3 = Restore game", "F5 = Toggle mute",
                           "F6 = Quick save",   "F9 = Quick load",
                           "ESC = Pause game",  ""};
    for (const char* text : fixed)
        print(text, third);
    // The table is rebuilt from the current key fields on each call, so the page shows the keys in
    // force. With alwaysRun set, the run key is listed as "Walk".
    const struct {
        int key;
        const char* action;
    } bindings[] = {
        {keyWalk, "Forward"},
        {keyBackup, "Back"},
        {keyRun, alwaysRun ? "Walk" : "Run"},
        {keyStrafe, "Strafe on"},
        {keyStrafeLeft, "Strafe left"},
        {keyStrafeRight, "Strafe right"},
        {keyLeft, "Turn left"},
        {keyRight, "Turn right"},
        {keyFire, "Fire / Action"},
        {keyUseItem, "Use item"},
        {keyLight, "Lantern"},
        {keyDraw, "Draw"},
        {keyPointUp, "Point up"},
        {keyPointDown, "Point down"},
        {keyWeapon1, "Select revolver"},
        {keyWeapon2, "Select sword / axe"},
        {keyWeapon3, "Select cross"},
        {keyNextWeapon, "Next weapon"},
        {keyPrevWeapon, "Previous weapon"},
        {keyNextItem, "Next item"},
        {keyPrevItem, "Previous item"},
        {keyItemDesc, "Item description"},
        {keyNextAmmo, "Next ammo"},
        {keyDrop, "Drop item or weapon"},
    };
    char text[160];
    for (const auto& b : bindings) {
        // Actions are translated before printing, while the fixed lines above are drawn as
        // written. An entry too long for the buffer is cut short by snprintf.
        std::snprintf(text, sizeof text, "%s = %s", getInputName(b.key), translateMessage(b.action));
        print(text, half);
    }
}
