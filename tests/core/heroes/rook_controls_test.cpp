// The hero steered by scripts of controls at a fixed step of 1/32 s in one fixture set: the floor with its
// 12-unit ledge and wall, a box to push, a ladder and a turret. Each case names where he starts, what is
// set up first, which controls are held over which frames, and what his state, place, hit points, sounds
// and console show at chosen frames.
#include "core/actor/damage_info.h"
#include "core/base/console.h"
#include "core/base/crt_rand.h"
#include "core/character/enemy.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/items/box_actor.h"
#include "core/items/ladder.h"
#include "core/items/pickups.h"
#include "core/mission/mission.h"
#include "core/set/set.h"
#include "tests/core/heroes/rook_fixture.h"
#include "tests/fixtures/child_process.h"
#include "tests/fixtures/item_models.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kStep = 1.0f / 32.0f;
constexpr float kPi = 3.14159265f;

// A seat that gives the hero its step limits and takes every orientation he asks for.
class CSeatTurret : public CVantorActor {
  public:
    float limits[4] = {}; // heading max, min, pitch max, min per step
    CVantorActor* seated = nullptr;
    SActorType* getActorType() const override { return &CVantorActor::actorType; }
    void getManualAimInfo(SManualAimInfo* info) override {
        *info = SManualAimInfo{};
        info->aimable = 1;
        info->aimOperator = seated;
        info->seatZ = -2.0f;
        std::memcpy(info->values, limits, sizeof limits);
    }
    int updateManualAim(const CVector& aim, const SPlayerControls*) override {
        orient = aim;
        return 1;
    }
};

// A creature that holds on while it grabs and counts the hits it takes.
class CTestGrabber : public CEnemy {
  public:
    int hits = 0;
    float amount = 0.0f;
    int pushedBy(CVantorActor*, const CVector&) override { return 1; }
    int takeHit(SDamageInfo* damage) override {
        ++hits;
        amount = damage->amount;
        return 1;
    }
};

// What a check reads after a frame.
enum EProbe {
    eState,       // the current motion state
    eDesired,     // the motion state asked for
    eX,           // his place
    eY,           //
    eZ,           //
    eHeading,     //
    eHitPoints,   //
    eTurnBlend,   // the turn step's blend
    eTurnMotion,  // the turn step's motion, -1 for none
    eGrabbed,     // 1 while a creature holds him
    eGrabberHits, // the hits the creature took
    eKick,        // the last of them
    eGunDrawn,    //
    eLightOn,     //
    eLightRaise,  //
    eBoxX,        // the box's place
    eBoxZ,        //
    ePushing,     // 1 while he pushes the box
    eTurretYaw,   // the turret's orientation
    eTurretPitch, //
    eOnLadder,    // 1 while he rides the ladder
    eSound,       // how often `text` was played at him
    eConsole,     // how often `text` is in the console
    eWeaponLight, // the game's weapon-light flag
    eHeldLight,   // the status of the light prop in his right hand
};

struct SCheck {
    int frame; // after this many frames (1 is the first)
    EProbe probe;
    float value;
    float within = 0.0f;
    const char* text = nullptr;
};

// Controls held from frame `from` to frame `to`, both included.
struct SSpan {
    int from, to;
    void (*hold)(SPlayerControls&);
};

class RookControlTable;
using Prepare = void (*)(RookControlTable&, CRecordingRook&);

struct SCase {
    const char* what;
    CVector start;
    float heading;
    Prepare prepare; // null: he stands on the floor
    std::vector<SSpan> spans;
    std::vector<SCheck> checks;
};

void forward(SPlayerControls& c) {
    c.forward = 1;
}
void fire(SPlayerControls& c) {
    c.fire = 1;
}
void draw(SPlayerControls& c) {
    c.draw = 1;
}

class RookControlTable : public RookTest {
  public:
    CBoxActor* box = nullptr;
    CLadder* ladder = nullptr;
    CSeatTurret* turret = nullptr;
    CTestGrabber* grabber = nullptr;
    static constexpr float kBoxX = -10.0f, kBoxZ = 2.1f;

  protected:
    void SetUp() override {
        RookTest::SetUp();
        loadWorld();
        std::unique_ptr<CBoxActor> pushBox = fixture::makePushBox(tree.root(), CVector(kBoxX, 0.5f, kBoxZ));
        ASSERT_NE(pushBox, nullptr);
        box = pushBox.get();
        addToSet(box);
        owned.push_back(std::move(pushBox));
        // The ladder (facing +z, 2 wide and 10 high) and the turret are not set up: they have no models.
        auto rungs = std::make_unique<CLadder>();
        ladder = rungs.get();
        std::strcpy(ladder->name, "Ladder");
        ladder->position = CVector(-16.0f, 0.0f, 4.0f);
        ladder->updateOrientation();
        addToSet(ladder);
        owned.push_back(std::move(rungs));
        auto seat = std::make_unique<CSeatTurret>();
        turret = seat.get();
        std::strcpy(turret->name, "Turret");
        turret->position = CVector(-4.0f, 0.0f, -10.0f);
        addToSet(turret);
        owned.push_back(std::move(seat));
    }
    void TearDown() override {
        gEventList.setGameFlag("DebugActionPending", 0);
        gGame.heroActionFlag = 0;
        RookTest::TearDown();
    }

    // Plays one case on a new hero and checks it; the hero leaves the set afterwards.
    void play(const SCase& c) {
        SCOPED_TRACE(c.what);
        box->position = CVector(kBoxX, 0.5f, kBoxZ);
        box->updateOrientation();
        turret->orient = CVector(0, 0, 0);
        turret->updateOrientation();
        grabber = nullptr;
        gConsole->clear();
        crtSrand(7); // a hurt motion on a hard landing comes by chance
        const size_t fixtureActors = owned.size();
        auto owner = std::make_unique<CRecordingRook>();
        CRecordingRook* rook = owner.get();
        makeRook(c.start, std::move(owner));
        rook->orient.y = c.heading;
        rook->updateOrientation();
        if (c.prepare) c.prepare(*this, *rook);
        int last = 0;
        for (const SCheck& check : c.checks)
            last = std::max(last, check.frame);
        for (int frame = 1; frame <= last; ++frame) {
            rook->controls = SPlayerControls{};
            for (const SSpan& span : c.spans)
                if (frame >= span.from && frame <= span.to) span.hold(rook->controls);
            run(rook, 1, kStep);
            for (const SCheck& check : c.checks)
                if (check.frame == frame)
                    EXPECT_NEAR(read(*rook, check), check.value, check.within)
                        << "frame " << frame << ", probe " << check.probe << " "
                        << (check.text ? check.text : "");
        }
        // The hero and what the case added leave; he goes first, as he refers to the others.
        rook->grabbedBy = nullptr;
        rook->operatedTurret = nullptr;
        rook->pushedObject = nullptr;
        rook->ladderToClimb = nullptr;
        rook->hands[1].actor = nullptr;
        box->pushedByActor = nullptr;
        turret->seated = nullptr;
        grabber = nullptr;
        gSet->setActors.count = 0;
        for (CHero*& hero : heroes)
            hero = nullptr;
        owned.resize(fixtureActors);
        for (auto& a : owned)
            addToSet(a.get());
        gEventList.setGameFlag("DebugActionPending", 0);
        gGame.heroActionFlag = 0;
        gGame.headView = 0;
    }

    float read(CRecordingRook& rook, const SCheck& check) const {
        switch (check.probe) {
        case eState:
            return static_cast<float>(rook.currentState());
        case eDesired:
            return static_cast<float>(rook.modelInstance.desiredState);
        case eX:
            return rook.position.x;
        case eY:
            return rook.position.y;
        case eZ:
            return rook.position.z;
        case eHeading:
            return rook.orient.y;
        case eHitPoints:
            return rook.hitPoints;
        case eTurnBlend:
            return rook.turnStepBlend;
        case eTurnMotion:
            return static_cast<float>(rook.turnStepMotion);
        case eGrabbed:
            return rook.grabbedBy.get() ? 1.0f : 0.0f;
        case eGrabberHits:
            return grabber ? static_cast<float>(grabber->hits) : -1.0f;
        case eGunDrawn:
            return static_cast<float>(rook.gunDrawn);
        case eLightOn:
            return static_cast<float>(rook.flashlightOn);
        case eLightRaise:
            return rook.flashlightRaise;
        case eKick:
            return grabber ? grabber->amount : -1.0f;
        case eBoxX:
            return box->position.x;
        case eBoxZ:
            return box->position.z;
        case ePushing:
            return rook.pushedObject.get() == box ? 1.0f : 0.0f;
        case eTurretYaw:
            return turret->orient.y;
        case eTurretPitch:
            return turret->orient.x;
        case eOnLadder:
            return rook.ladderToClimb.get() == ladder ? 1.0f : 0.0f;
        case eSound:
            return static_cast<float>(std::count(rook.sounds.begin(), rook.sounds.end(), check.text));
        case eConsole:
            return static_cast<float>(occurrences(rookConsoleText(), check.text));
        case eWeaponLight:
            return static_cast<float>(gGame.heroActionFlag);
        case eHeldLight: {
            auto* held = static_cast<CLightActor*>(
                asActorOfType(rook.hands[1].actor.get(), CLightActor::actorType.hash));
            return held ? static_cast<float>(held->light.on) : -1.0f;
        }
        }
        return NAN;
    }

  public:
    CTestGrabber* addGrabber(CRook& rook, int type) {
        auto owner = std::make_unique<CTestGrabber>();
        std::strcpy(owner->name, "Ghoul");
        grabber = placeInSet(std::move(owner), rook.position + CVector(0, 0, 1.5f));
        rook.grabbedBy = grabber;
        rook.grabbedType = type;
        rook.modelInstance.setMotionByName("getgrabbed", 0.0f);
        return grabber;
    }
    void seat(CRook& rook, const float (&limits)[4]) {
        std::memcpy(turret->limits, limits, sizeof limits);
        turret->seated = &rook;
        rook.operatedTurret = turret;
    }
    CVantorActor* giveWeapon(CRook& rook, const char* className) {
        CVantorActor* gun = createActor(className);
        std::strcpy(gun->name, "Weapon");
        rook.inventories[0].addItem(gun, 1);
        rook.inventories[0].nextWeapon(gun, 5, 1);
        return gun;
    }
    // A light prop of `type` in his right hand, switched off.
    template <int kType> static void lightInHand(RookControlTable& t, CRecordingRook& rook) {
        auto owner = std::make_unique<CLightActor>();
        std::strcpy(owner->name, "Lamp");
        owner->lightType = kType;
        owner->light.on = 0;
        rook.hands[1].actor = owner.get();
        t.owned.push_back(std::move(owner));
    }
    CKeyActor* keyInHand(CRook& rook) {
        auto owner = std::make_unique<CKeyActor>();
        std::strcpy(owner->name, "Held");
        CKeyActor* key = owner.get();
        key->setup();
        owned.push_back(std::move(owner));
        rook.hands[1].actor = key;
        return key;
    }
};

// A fall at `speed` (units a second, downward) that meets the floor in the first quarter run of the next
// frame: each quarter run of 1/128 s takes 0.25 more off the speed before the landing reads it.
template <int kTenths> void fallingAt(RookControlTable&, CRecordingRook& rook) {
    rook.modelInstance.setMotionByName("fall", 0.0f);
    rook.position.y = 0.05f;
    rook.floorHeight = 0.0f;
    rook.onGround = 0;
    rook.speedVector = CVector(0, -static_cast<float>(kTenths) / 10.0f + 0.25f, 0);
}

// In the air above the floor in `motion` for `airTenths` / 10 s, falling at `speedTenths` / 10 a second
// after this frame's gravity (1 a second in a whole frame of 1/32 s).
template <bool kRunning, int kAirTenths, int kSpeedTenths>
void aloft(RookControlTable&, CRecordingRook& rook) {
    rook.position.y = 6.0f;
    rook.modelInstance.setMotionByName(kRunning ? "run" : "walk", 0.0f);
    rook.modelInstance.desiredState = -1;
    rook.floorHeight = 0.0f;
    rook.onGround = 0;
    rook.airTime = static_cast<float>(kAirTenths) / 10.0f;
    rook.speedVector = CVector(0, -static_cast<float>(kSpeedTenths) / 10.0f + 1.0f, 0);
}

// The flashlight up and a pistol (or a shotgun) the inventory's current weapon.
template <bool kPistol> void lightUpWith(RookControlTable& t, CRecordingRook& rook) {
    t.giveWeapon(rook, kPistol ? "CGun" : "CShotgun");
    rook.flashlightOn = 1;
    rook.flashlightRaise = 1.0f;
}

TEST_F(RookControlTable, ScriptsOfControlsOnTheFixtureSet) {
    const float halfPiStep = kPi / 2.0f * kStep; // a turret turns a half turn a second at full control
    const SCase cases[] = {
        // 1.5 s of each way to move on the open floor.
        {"walk", {0, 0, 0}, 0, nullptr, {{1, 48, forward}},
         {{48, eState, kRookWalk}, {48, eZ, 2.5f, 1.5f}, {48, eX, 0, 0.01f}, {48, eY, 0, 0.01f}}},
        {"run", {0, 0, 0}, 0, nullptr, {{1, 48, [](SPlayerControls& c) { c.forward = c.run = 1; }}},
         {{48, eState, kRookRun}, {48, eZ, 6.0f, 3.0f}, {48, eX, 0, 0.01f}}},
        {"back up", {0, 0, 0}, 0, nullptr, {{1, 48, [](SPlayerControls& c) { c.back = 1; }}},
         {{48, eState, kRookBackUp}, {48, eZ, -1.75f, 1.25f}, {48, eX, 0, 0.01f}}},
        {"strafe right", {0, 0, 0}, 0, nullptr, {{1, 48, [](SPlayerControls& c) { c.strafe = 1.0f; }}},
         {{48, eState, kRookStrafeRight}, {48, eZ, 0, 0.1f}}},
        {"strafe left", {0, 0, 0}, 0, nullptr, {{1, 48, [](SPlayerControls& c) { c.strafe = -1.0f; }}},
         {{48, eState, kRookStrafeLeft}, {48, eZ, 0, 0.1f}}},
        {"nothing", {0, 0, 0}, 0, nullptr, {}, {{48, eState, kRookStand}, {48, eZ, 0, 0.01f}}},
        // A quarter turn on the spot: a turn control of 0.125 at his turn rate of 4 pi a second twists him
        // a quarter turn in 32 frames, a turn step's blend of 0.5. The step then takes the rest over
        // (1 - 0.5) x 1.6 = 0.8 s, 25.6 frames, evenly: 0.5 / 25.6 of the blend a frame.
        {"a quarter turn", {0, 0, 0}, 0, nullptr, {{1, 32, [](SPlayerControls& c) { c.turn = 0.125f; }}},
         {{32, eHeading, kPi / 2.0f, 1e-5f},
          {32, eTurnBlend, 0.5f, 1e-5f},
          {32, eState, kRookStand},
          {33, eTurnBlend, 0.5f + 0.5f / 25.6f, 1e-5f},
          {57, eTurnBlend, 0.5f + 25.0f * 0.5f / 25.6f, 1e-5f},
          {57, eHeading, kPi / 2.0f, 1e-5f},
          {58, eTurnBlend, 1.0f},
          {59, eTurnMotion, -1},
          {59, eTurnBlend, 0}}},
        // Off the ledge at x = 10, walking at 1.5 a second: past the edge he drops while still walking
        // until he falls faster than 20 a second, then falls. He lands 12 units down at about
        // sqrt(2 x 32 x 12) = 27.7 a second (27.25 in steps of 1/32 s), hurt by 5 for each unit above 20,
        // and the hard landing plays through: it lands once.
        {"off the ledge", {8, 0, 0}, kPi / 2.0f, nullptr, {{1, 120, forward}},
         {{40, eState, kRookWalk},
          {40, eY, 0},
          {70, eState, kRookWalk},
          {70, eY, -2.0f, 0.5f},
          {84, eState, kRookFalling},
          {84, eHitPoints, 100},
          {90, eState, kRookHardLanding},
          {90, eY, -12.0f, 1e-3f},
          {90, eConsole, 1, 0, "Splat at -27.25"},
          {90, eHitPoints, 100 - 7.25f * 5, 1e-3f},
          {100, eState, kRookHardLanding},
          {100, eConsole, 1, 0, "Splat at"},
          {120, eHitPoints, 100 - 7.25f * 5, 1e-3f}}},
        // Landings by their speed: below 20 a fall landing, from 20 a hard one costing 5 a unit above 20,
        // at 45 a fatal one that leaves 0, not less.
        {"landing at 19.9", {0, 0, 0}, 0, fallingAt<199>, {},
         {{1, eConsole, 1, 0, "Splat at -19.90"}, {1, eDesired, kRookFallLand}, {1, eHitPoints, 100}}},
        {"landing at 20", {0, 0, 0}, 0, fallingAt<200>, {},
         {{1, eConsole, 1, 0, "Splat at -20.00"}, {1, eDesired, kRookHardLanding}, {1, eHitPoints, 100}}},
        {"landing at 30", {0, 0, 0}, 0, fallingAt<300>, {},
         {{1, eConsole, 1, 0, "Splat at -30.00"}, {1, eDesired, kRookHardLanding}, {1, eHitPoints, 50, 1e-3f}}},
        {"landing at 45", {0, 0, 0}, 0, fallingAt<450>, {},
         {{1, eConsole, 1, 0, "Splat at -45.00"}, {1, eDesired, kRookFatalLanding}, {1, eHitPoints, 0}}},
        // Off the floor he falls after 2 s in the air, 4 s while running, or at once faster than 20 a second.
        {"walking 1.9 s aloft", {0, 0, 0}, 0, aloft<false, 19, 10>, {}, {{1, eDesired, -1}}},
        {"walking 2.1 s aloft", {0, 0, 0}, 0, aloft<false, 21, 10>, {}, {{1, eDesired, kRookFalling}}},
        {"running 3.9 s aloft", {0, 0, 0}, 0, aloft<true, 39, 10>, {}, {{1, eDesired, -1}}},
        {"running 4.1 s aloft", {0, 0, 0}, 0, aloft<true, 41, 10>, {}, {{1, eDesired, kRookFalling}}},
        {"falling at 19", {0, 0, 0}, 0, aloft<false, 0, 190>, {}, {{1, eDesired, -1}}},
        {"falling at 21", {0, 0, 0}, 0, aloft<false, 0, 210>, {}, {{1, eDesired, kRookFalling}}},
        // Grabbed, with fire held throughout: a grab of type 0 is kicked free once 1.5 s have passed (the
        // creature takes one kick of 10 to 15), one of type 1 never lets go.
        {"grab of type 0", {0, 0, 0}, 0,
         [](RookControlTable& t, CRecordingRook& rook) { t.addGrabber(rook, 0); }, {{1, 100, fire}},
         {{44, eGrabbed, 1}, {44, eGrabberHits, 0}, {100, eGrabbed, 0}, {100, eGrabberHits, 1},
          {100, eKick, 12.5f, 2.5f}, {100, eSound, 1, 0, "kick1.wav"}}},
        {"grab of type 1", {4, 0, 0}, 0,
         [](RookControlTable& t, CRecordingRook& rook) { t.addGrabber(rook, 1); }, {{1, 100, fire}},
         {{44, eGrabbed, 1}, {100, eGrabbed, 1}, {100, eState, kRookGrabbed}, {100, eGrabberHits, 0},
          {100, eSound, 0, 0, "kick1.wav"}}},
        // Pushing the box ahead with fire held: it only ever goes forward, along his heading; let go, he
        // stops pushing and the box stays.
        {"pushing the box", {kBoxX, 0, 0}, 0,
         [](RookControlTable& t, CRecordingRook& rook) {
             rook.controls.fire = 1;
             EXPECT_EQ(rook.findObjectToPush(), 1);
             EXPECT_EQ(rook.pushedObject.get(), t.box);
             rook.modelInstance.setDesiredState(kRookPush, 1);
         },
         {{1, 64, fire}},
         {{20, ePushing, 1}, {64, eBoxZ, 4.1f, 1.0f}, {64, eBoxX, kBoxX, 1e-3f}, {64, eZ, 2.0f, 1.0f},
          {65, ePushing, 0}, {96, eState, kRookStand}}},
        // In the turret's seat the controls turn the turret, each step within the seat's limits.
        {"turret, free", {-4, 0, -12}, 0,
         [](RookControlTable& t, CRecordingRook& rook) { t.seat(rook, {2 * kPi, -2 * kPi, 1.2f, -0.5f}); },
         {{1, 1, [](SPlayerControls& c) { c.turn = 1.0f, c.pitch = -1.0f; }}},
         {{1, eTurretYaw, halfPiStep, 1e-5f}, {1, eTurretPitch, -halfPiStep, 1e-5f}}},
        {"turret, held", {-4, 0, -12}, 0,
         [](RookControlTable& t, CRecordingRook& rook) { t.seat(rook, {0.001f, -0.001f, 0.002f, -0.003f}); },
         {{1, 2, [](SPlayerControls& c) { c.turn = 1.0f, c.pitch = -1.0f; }}},
         {{1, eTurretYaw, 0.001f, 1e-6f}, {1, eTurretPitch, -0.003f, 1e-6f}, {2, eTurretYaw, 0.002f, 1e-6f}}},
        {"turret, held the other way", {-4, 0, -12}, 0,
         [](RookControlTable& t, CRecordingRook& rook) { t.seat(rook, {0.001f, -0.001f, 0.002f, -0.003f}); },
         {{1, 1, [](SPlayerControls& c) { c.turn = -1.0f, c.pitch = 1.0f; }}},
         {{1, eTurretYaw, -0.001f, 1e-6f}, {1, eTurretPitch, 0.002f, 1e-6f}}},
        // The ladder, its climb started for him: the glide takes him to it, then he climbs.
        {"the ladder", {-16, 0, 5.5f}, kPi,
         [](RookControlTable& t, CRecordingRook& rook) {
             EXPECT_EQ(rook.tryClimbLadder(), 1);
             EXPECT_EQ(rook.ladderToClimb.get(), t.ladder);
         },
         {},
         {{1, eOnLadder, 1}, {1, eConsole, 1, 0, "Climbing ladder Ladder"}, {2, eState, kRookClimbUp},
          {64, eState, kRookClimbUp}, {64, eOnLadder, 1}}},
        // The draw key with the flashlight up draws a pistol, which fits his free left hand, but no shotgun.
        {"draw key, light up, shotgun", {0, 0, 0}, 0, lightUpWith<false>, {{1, 1, draw}},
         {{1, eGunDrawn, 0}, {1, eLightOn, 1}}},
        {"draw key, light up, pistol", {0, 0, 0}, 0, lightUpWith<true>, {{1, 1, draw}},
         {{1, eGunDrawn, 1}, {1, eLightOn, 1}}},
        // The light key takes the flashlight up; pressed again while the arm still moves it does nothing,
        // and once the arm is up (2 a second: 16 frames) it puts the light away.
        {"light key", {0, 0, 0}, 0, nullptr,
         {{1, 2, [](SPlayerControls& c) { c.light = 1; }}, {20, 20, [](SPlayerControls& c) { c.light = 1; }}},
         {{1, eLightOn, 1}, {2, eLightOn, 1}, {19, eLightRaise, 1}, {20, eLightOn, 0}}},
        // With a light prop in his right hand the light key switches that light, on and off again, and
        // leaves his own lantern down; a flashlight prop clicks ("flashlit.wav") each time.
        {"light key, a lantern in hand", {0, 0, 0}, 0, RookControlTable::lightInHand<2>,
         {{1, 1, [](SPlayerControls& c) { c.light = 1; }}, {4, 4, [](SPlayerControls& c) { c.light = 1; }}},
         {{1, eHeldLight, 1}, {1, eLightOn, 0}, {3, eHeldLight, 1}, {4, eHeldLight, 0}, {4, eLightRaise, 0},
          {4, eSound, 0, 0, "flashlit.wav"}}},
        {"light key, a flashlight in hand", {0, 0, 0}, 0, RookControlTable::lightInHand<1>,
         {{1, 1, [](SPlayerControls& c) { c.light = 1; }}, {4, 4, [](SPlayerControls& c) { c.light = 1; }}},
         {{1, eHeldLight, 1}, {4, eHeldLight, 0}, {4, eSound, 2, 0, "flashlit.wav"}}},
        // The drop key does nothing while the light is even partly raised, and drops with it down.
        {"drop, light rising", {0, 0, 0}, 0,
         [](RookControlTable& t, CRecordingRook& rook) {
             t.keyInHand(rook);
             rook.flashlightOn = 1;
             rook.flashlightRaise = 0.01f;
         },
         {{1, 1, [](SPlayerControls& c) { c.drop = 1; }}},
         {{1, eConsole, 0, 0, "Dropitem"}}},
        {"drop, light down", {0, 0, 0}, 0, [](RookControlTable& t, CRecordingRook& rook) { t.keyInHand(rook); },
         {{1, 1, [](SPlayerControls& c) { c.drop = 1; }}},
         {{1, eConsole, 1, 0, "Dropitem"}}},
        // The goggles coming on put a weapon's light out with "flashlit.wav", once; without one, no cue.
        {"goggles on, a weapon's light on", {0, 0, 0}, 0,
         [](RookControlTable&, CRecordingRook&) {
             gGame.heroActionFlag = 1;
             gGame.headView = 1;
         },
         {},
         {{1, eWeaponLight, 0}, {3, eSound, 1, 0, "flashlit.wav"}}},
        {"goggles on, no light", {0, 0, 0}, 0, [](RookControlTable&, CRecordingRook&) { gGame.headView = 1; },
         {},
         {{3, eSound, 0, 0, "flashlit.wav"}}},
        // A pending toss in mid-jump is shown on every one of the frame's four quarter runs.
        {"toss in a jump", {0, 0, 0}, 0,
         [](RookControlTable&, CRecordingRook& rook) {
             gEventList.setGameFlag("DebugActionPending", 1);
             rook.actionPending = kPendingToss;
             rook.modelInstance.setMotionByName("rjumpair", 0.0f);
         },
         {},
         {{1, eConsole, 4, 0, "toss"}}},
    };
    for (const SCase& c : cases)
        play(c);
}

} // namespace
