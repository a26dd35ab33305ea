// Every class that keeps hold of another actor, its target freed through the mission's delete queue while
// held: 90 frames on, nothing freed is read (the sanitizers report any read), the block's references all
// read live actors or none, and the reference reads none. Monsters and people, props, and the heroes.
#include "core/actor/actor_ref_check.h"
#include "core/actor/chain.h"
#include "core/character/trigger.h"
#include "core/character/waypoint.h"
#include "core/enemies/black_dog.h"
#include "core/enemies/boneguy.h"
#include "core/enemies/bugs.h"
#include "core/enemies/dracula_bride.h"
#include "core/enemies/gargoyle.h"
#include "core/enemies/ghoul.h"
#include "core/enemies/hostage.h"
#include "core/enemies/mimic.h"
#include "core/enemies/mobster.h"
#include "core/enemies/passenger.h"
#include "core/enemies/shadow_beast.h"
#include "core/enemies/tentacle.h"
#include "core/enemies/tvbat.h"
#include "core/enemies/union_soldier.h"
#include "core/enemies/vampire_boss.h"
#include "core/enemies/werewolf.h"
#include "core/enemies/zombie.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/heroes/boxcar.h"
#include "core/heroes/drifter.h"
#include "core/heroes/lucinda.h"
#include "core/heroes/quill.h"
#include "core/heroes/vizier.h"
#include "core/items/ammo.h"
#include "core/items/body_part.h"
#include "core/items/box_actor.h"
#include "core/items/crate.h"
#include "core/items/destination.h"
#include "core/items/door.h"
#include "core/items/emitter.h"
#include "core/items/filmreel.h"
#include "core/items/flies.h"
#include "core/items/grave.h"
#include "core/items/gun.h"
#include "core/items/ladder.h"
#include "core/items/lever.h"
#include "core/items/pickups.h"
#include "core/items/platform.h"
#include "core/items/teleport.h"
#include "core/items/temple_stone.h"
#include "core/items/trap.h"
#include "core/items/turret.h"
#include "core/items/vehicle.h"
#include "core/mission/mission.h"
#include "core/model/skeleton.h"
#include "core/puzzle/crypt_vessel.h"
#include "core/puzzle/mansion_puzzle.h"
#include "engine/toolkit/toolkit_frame.h"
#include "tests/core/enemies/vampire_world.h"
#include "tests/core/heroes/rook_fixture.h"
#include "tests/core/mission/kept_references.h"
#include "tests/fixtures/box_props.h"
#include "tests/fixtures/character_models.h"
#include "tests/fixtures/companion_models.h"
#include "tests/fixtures/course_writer.h"
#include "tests/fixtures/drifter_boxman.h"
#include "tests/fixtures/friendly_writer.h"
#include "tests/fixtures/ghost_beast_models.h"
#include "tests/fixtures/item_models.h"
#include "tests/fixtures/lucinda_model.h"
#include "tests/fixtures/melee_fixtures.h"
#include "tests/fixtures/monster_models.h"
#include "tests/fixtures/mover_models.h"
#include "tests/fixtures/puzzle_props.h"
#include "tests/fixtures/scenery_models.h"
#include "tests/fixtures/switch_models.h"
#include "tests/fixtures/trap_models.h"
#include "tests/fixtures/vizier_hero_models.h"

#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// A character that carries whoever it grabs.
class CCarrier : public CPreyHero {
  public:
    // The answer is 1 whatever the actor and the vector, so a row with this class as its target
    // does not depend on where the push comes from.
    int pushedBy(CVantorActor*, const CVector&) override { return 1; }
};

// The local hero of these tables: near enough that everybody plays, and nobody's foe or prey, so nobody
// takes him for a victim instead of what is freed.
class CBystander : public CPreyHero {
  public:
    int isFoe(CVantorActor*) override { return 0; }
    int canBeGrabbed(CVantorActor*) override { return 0; }
};

// The monsters, the people and the props on the monster world's floor, with the bystander.
class FreedTargets : public VampireWorld, public CKeptReferenceWorld {
  protected:
    // The order counts. The base set-up comes first because everything below writes into its tree,
    // the floor is loaded once the files are there, and the bystander goes in last. A failed
    // ASSERT_TRUE leaves SetUp at once; GoogleTest then skips the test body but still runs
    // TearDown, which copes with a bystander that was never made.
    void SetUp() override {
        VampireWorld::SetUp();
        ASSERT_TRUE(writeFriendlyModels(tree.root()));
        ASSERT_TRUE(writeGhostBeastModels(tree.root()));
        ASSERT_TRUE(fixture::writeItemModels(tree.root()));
        ASSERT_TRUE(fixture::writeSwitchModels(tree.root()) && fixture::writeBoxPropModels(tree.root()));
        ASSERT_TRUE(fixture::writeMeleeModels(tree.root()) && fixture::writeMansionModels(tree.root()));
        ASSERT_TRUE(fixture::writeMoverModels(tree.root()) && fixture::writeVesselModels(tree.root()));
        ASSERT_TRUE(fixture::writeSceneryData(tree.root()) && fixture::writeTrapModels(tree.root()));
        ASSERT_TRUE(writeDrifterFiles(tree.root()));
        // A course of two points, 100 units apart along x.
        tree.write("data/chicpath.pth",
                   writeCourseFile({{{0, 0, 0}, {1, 0, 0, 0}}, {{100, 0, 0}, {1, 0, 0, 0}}}, 1));
        for (const char* model : {"wolfbrn", "shadowbeast", "mobster1", "zombie1", "union_kestor"})
            ASSERT_TRUE(writeMonsterModel(tree.root(), model)) << model;
        // Flushed after the last model is written and before the first actor is made, so that no
        // skeleton read earlier stands in for a file written here.
        flushSkeletons();
        loadFloor();
        bystander = std::make_unique<CBystander>();
        std::strcpy(bystander->name, "Bystander");
        bystander->position = CVector(0, 0, 12);
        // The bystander is constructed directly and not through make, so his name, place and box
        // are filled in by hand: a box 1 wide, 1.8 high and 1 deep, with its bottom at his feet.
        bystander->modelBox = CBoundingBox3D{{-0.5f, 0, -0.5f}, {0.5f, 1.8f, 0.5f}};
        // The hero table holds a plain pointer; the fixture's unique_ptr stays the owner, so the
        // bystander must live as long as the table may be read.
        heroes[0] = bystander.get();
        heroCount = 1;
        localHeroIndex = 0;
        keep(bystander.get());
    }
    void TearDown() override {
        // The lists of actors are emptied before the base takes the world down. The bystander goes
        // last, so that a hero table still pointing at him during the base's TearDown points at a
        // living object.
        present.clear();
        kept.clear();
        VampireWorld::TearDown();
        bystander.reset();
    }
    void frame(CVantorActor* owner) override {
        // Waiting events are handled before the owner's step, so what they change is already seen
        // by that step. The owner is the one actor processed here; the target and the bystander
        // get no step of their own.
        gEventList.process();
        owner->process(kStep);
    }

    std::unique_ptr<CBystander> bystander;
};

TEST_F(FreedTargets, MonstersAndPeopleLetGoOfWhatIsFreed) {
    // Each row names an owner type and a target type and gives a lambda that reaches the reference
    // to be tested. The lambda's written return type matters: without the "&" it would hand back a
    // copy, and the owner's own member would be neither set nor looked at. Some rows add a second
    // lambda that prepares the owner, such as the hostage state that goes with each of its way
    // points, or partCount = 1 so that the bride's partList[0] counts as filled.
    std::vector<SKeptReference> rows = {
        row<CHostage, CBoxActor>("hostage threat", [](CHostage* h) -> ActorRef& { return h->threat; }),
        row<CHostage, CCarrier>("hostage grabber", [](CHostage* h) -> ActorRef& { return h->grabber; }),
        row<CHostage, CWayPoint>(
            "hostage goal way point", [](CHostage* h) -> ActorRef& { return h->goalWayPoint; },
            [](CHostage& h) { h.hostageState = CHostage::eFollowing; }),
        row<CHostage, CWayPoint>(
            "hostage next way point", [](CHostage* h) -> ActorRef& { return h->nextWayPoint; },
            [](CHostage& h) { h.hostageState = CHostage::eGoingHome; }),
        row<CHostage, CWayPoint>(
            "hostage sit-down way point", [](CHostage* h) -> ActorRef& { return h->sitDownWayPoint; },
            [](CHostage& h) { h.hostageState = CHostage::eHome; }),
        row<CBoneGuy, CBoxActor>("bone guy's stick",
                                 [](CBoneGuy* g) -> ActorRef& { return g->pickupTarget; }),
        row<CMobster, CGun>("mobster's gun", [](CMobster* m) -> ActorRef& { return m->gunTarget; }),
        row<CMobster, CWayPoint>("mobster's post", [](CMobster* m) -> ActorRef& { return m->ourPost; }),
        row<CMobster, CVehicle>("mobster's car", [](CMobster* m) -> ActorRef& { return m->vehicle; }),
        row<CGhoul, CWayPoint>(
            "ghoul's dark point", [](CGhoul* g) -> ActorRef& { return g->darkPoint; },
            [](CGhoul& g) { g.hitPoints = 20.0f; }),
        row<CGhoul, CPreyHero>("ghoul's victim", [](CGhoul* g) -> ActorRef& { return g->victim; }),
        row<CGhoul, CPreyHero>("ghoul's script victim",
                               [](CGhoul* g) -> ActorRef& { return g->scriptVictim; }),
        row<CGargoyle, CWayPoint>("gargoyle's home", [](CGargoyle* g) -> ActorRef& { return g->homeBase; }),
        row<CTentacle, CGrave>("tentacle's grave", [](CTentacle* t) -> ActorRef& { return t->graveActor; }),
        row<CDog, CBoxActor>("dog's food", [](CDog* d) -> ActorRef& { return d->food; }),
        row<CZombie, CBodyPart>("zombie's pick", [](CZombie* z) -> ActorRef& { return z->pickTarget; }),
        row<CZombie, CGrave>("zombie's grave", [](CZombie* z) -> ActorRef& { return z->graveActor; }),
        row<CZombie, CDoor>(
            "zombie's door", [](CZombie* z) -> ActorRef& { return z->doorToBang; }, nullptr, true),
        row<CWerewolf, CBoxActor>("werewolf's anchor",
                                  [](CWerewolf* w) -> ActorRef& { return w->chainAnchor; }),
        row<CWerewolf, CWayPoint>("werewolf's first alpha point",
                                  [](CWerewolf* w) -> ActorRef& { return w->alpha1; }),
        row<CWerewolf, CWayPoint>("werewolf's second alpha point",
                                  [](CWerewolf* w) -> ActorRef& { return w->alpha2; }),
        row<CMimic, CBoxActor>("mimic's mirror plane",
                               [](CMimic* m) -> ActorRef& { return m->mirrorPlaneActor; }),
        row<CShadow, CWayPoint>("shadow beast's flight",
                                [](CShadow* s) -> ActorRef& { return s->fleeTarget; }),
        row<CDraculaBride, CBodyPart>(
            "bride's part", [](CDraculaBride* b) -> ActorRef& { return b->partList[0]; },
            [](CDraculaBride& b) { b.partCount = 1; }),
        row<CUnion, CPatrolPoint>("soldier's patrol goal",
                                  [](CUnion* u) -> ActorRef& { return u->PatrolGoal; }),
        row<CUnion, CPatrolPoint>("soldier's next patrol point",
                                  [](CUnion* u) -> ActorRef& { return u->PatrolNext; }),
        row<CHostage, CPreyHero>("character's grabber",
                                 [](CHostage* h) -> ActorRef& { return h->grabbedBy; }),
        row<CHostage, CWayPoint>("character's script goal",
                                 [](CHostage* h) -> ActorRef& { return h->scriptDest; }),
        row<CHostage, CDoor>(
            "character's script door", [](CHostage* h) -> ActorRef& { return h->scriptDoor; }, nullptr, true),
        row<CHostage, CBoxActor>("character's look", [](CHostage* h) -> ActorRef& { return h->lookTarget; }),
        row<CHostage, CBoxActor>("character's look-at",
                                 [](CHostage* h) -> ActorRef& { return h->lookAtTarget; }),
        row<CHostage, CWayPoint>("character's wander goal",
                                 [](CHostage* h) -> ActorRef& { return h->wanderGoal; }),
        row<CHostage, CWayPoint>("character's next wander point",
                                 [](CHostage* h) -> ActorRef& { return h->wanderNext; }),
        row<CHostage, CPreyHero>("character's followee",
                                 [](CHostage* h) -> TActorRef<CCharacter>& { return h->followee; }),
        row<CHostage, CGun>("character's held gun",
                            [](CHostage* h) -> ActorRef& { return h->hands[1].actor; }),
        row<CHostage, CPlatform>("actor's platform", [](CHostage* h) -> ActorRef& { return h->platform; }),
    };

    // The vampire boss cannot do without a way point: a freed one ends the game with its fatal text.
    SKeptReference boss = row<CVampireBoss, CWayPoint>(
        "vampire boss's way point", [](CVampireBoss* b) -> ActorRef& { return b->wayPoint[0]; },
        [this](CVampireBoss& b) {
            // Slot 0 is the one under test, so the loop starts at 1 and fills the others: i = 1
            // stands at x = -5, i = 2 at x = -10. With those alive, the freed point is the one
            // thing that brings the count below what the boss needs.
            for (int i = 1; i < CVampireBoss::kWayPoints; ++i)
                b.wayPoint[i] = make<CWayPoint>(CVector(-5.0f * static_cast<float>(i), 0, 5), nullptr, false);
        });
    // This row expects the game to end with exactly this text; the other rows of the table leave
    // the field alone.
    boss.fatal = "CVampireBoss::process - Need 4 waypoints";
    rows.push_back(boss);

    // The circling bat's boss is any enemy it found in the set.
    SKeptReference bat = row<CTVBat, CGhoul>(
        "circling bat's boss", [](CTVBat* b) -> ActorRef& { return b->boss; },
        [](CTVBat& b) { b.followOrders = 1; }, true);
    rows.push_back(bat);

    // The swarm climbs a body: it takes the target's model with it.
    SKeptReference swarm = row<CBugs, CGhoul>(
        "swarm's body", [](CBugs* b) -> ActorRef& { return b->swarmTarget; },
        [](CBugs& b) {
            // The models are taken by reference; a copy would get the name and leave the swarm's
            // own instances without it.
            for (CKeyFramedModelInstance& model : b.bugModels)
                model.setModelName("question.kfm");
        },
        true);
    // Replaces plain assignment to the reference: startSwarming sets the swarm up on the body as
    // the game does, and its result is checked. ASSERT_TRUE may stand here because the lambda
    // returns nothing; when it fails it leaves the lambda only, not the test.
    swarm.point = [](CVantorActor* owner, CVantorActor* target) {
        ASSERT_TRUE(static_cast<CBugs*>(owner)->startSwarming(target));
    };
    rows.push_back(swarm);

    // The passenger's werewolf once it belongs to the mission.
    SKeptReference wolf;
    // Filled in by hand because the target is not a new actor: it is the werewolf the passenger
    // already has.
    wolf.what = "passenger's werewolf";
    wolf.owner = [this] {
        // Remembered for the target function below, which can find the werewolf only through its
        // passenger. The owner must therefore be made before the target.
        lastOwner = make<CPassenger>(kOwnerAt);
        return lastOwner;
    };
    wolf.target = [this] {
        auto* passenger = static_cast<CPassenger*>(lastOwner);
        // The pointer is read first, then the passenger's ownership flag is cleared, and only then
        // does the wolf enter the world. From that point the mission's delete queue may free it
        // without the passenger also counting it as its own.
        CWerewolf* handed = passenger->werewolf;
        passenger->ownsWerewolf = 0;
        return enter(handed, kTargetAt);
    };
    // The reference here is a TActorRef<CWerewolf>, not a plain ActorRef, so the lambda names that
    // type to return the member itself.
    reachedBy<CPassenger>(wolf, [](CPassenger* p) -> TActorRef<CWerewolf>& { return p->werewolf; });
    rows.push_back(wolf);

    // A follower in a character's follow slots.
    SKeptReference follower =
        row<CHostage, CPreyHero>("character's follower", [](CHostage* h) -> TActorRef<CCharacter>& {
            // Slot 0 is read directly, whatever the slot count says, so the row still reaches the
            // same reference after the follower is gone.
            return h->followSlots.slots[0].follower;
        });
    follower.point = [](CVantorActor* owner, CVantorActor* target) {
        auto* hostage = static_cast<CHostage*>(owner);
        auto* character = static_cast<CCharacter*>(target);
        // Following is a link with two ends: the follower names its followee, and the followee
        // keeps the follower in a slot. Both are set, so that the hostage sees a follower that
        // really follows it.
        character->followee = hostage;
        // A slot is added only while there is none. If the function is called again with a new
        // target, the count is already 1, and the line below just puts the new character into slot
        // 0 instead of taking a second slot.
        if (hostage->followSlots.count == 0) hostage->followSlots.addFollower(character, 3.0f);
        hostage->followSlots.slots[0].follower = character;
    };
    rows.push_back(follower);

    runRows(rows);
}

// A hostage fleeing from whoever hurt it stops and stands once that actor is freed, as when its flight
// runs out; one carried off by a grabber that is freed is let go and stands.
TEST_F(FreedTargets, AHostageStopsFleeingFromAndIsLetGoByWhatIsFreed) {
    // The two passes reach the same end by different ways: first the threat and the flee timer are
    // set directly, then the hostage is taken by startGettingGrabbed, which leaves it both a
    // grabber and a threat to forget.
    for (const bool grabbed : {false, true}) {
        SCOPED_TRACE(grabbed ? "grabbed" : "hurt");
        auto* hostage = make<CHostage>(kOwnerAt);
        CVantorActor* attacker = make<CCarrier>(kTargetAt, nullptr, false);
        if (grabbed)
            hostage->startGettingGrabbed(attacker, 0); // taken to be eaten: the hurt motion
        else
            hostage->threat = attacker, hostage->fleeTimer = 3.0f;
        // Set after the grab or the threat, so both passes enter the first frame in the same
        // hostage state.
        hostage->hostageState = CHostage::eFollowing;
        frame(hostage);
        // Shows that the hostage is really moving because of the attacker before he is freed.
        // Without this, the 0 expected afterwards could be the motion it had from the start.
        ASSERT_EQ(hostage->modelInstance.desiredState, grabbed ? 4 : 2) << "carried off, or running away";
        freeThroughQueue(attacker);
        frame(hostage);
        EXPECT_EQ(hostage->modelInstance.desiredState, 0);
        frame(hostage); // a grabbed one fled from its grabber too: that ends a step later
        EXPECT_EQ(hostage->threat.get(), nullptr);
        EXPECT_EQ(hostage->grabber.get(), nullptr);
        // get() gives null both for a reference that was cleared and for one whose target was
        // freed, so the two checks above cannot tell these apart. wasFreed() can: it must be
        // false, which means that the hostage itself cleared the reference.
        EXPECT_FALSE(hostage->threat.wasFreed() || hostage->grabber.wasFreed()) << "forgotten, not only gone";
        EXPECT_EQ(hostage->modelInstance.desiredState, 0);
        // The hostage goes through the queue as well, so the second pass does not start with the
        // first one's hostage still in the world.
        freeThroughQueue(hostage);
    }
}

TEST_F(FreedTargets, PropsLetGoOfWhatIsFreed) {
    // One row tests one reference, so an owner with several appears several times, and the label
    // tells which of them failed. Where owner and target have the same type, as with the lever's
    // link or the vessel's prey, the first type is still the holder and the second what is freed.
    // Two rows prepare the owner: the trigger's named actor goes with whoTriggers = 1, and the way
    // point's adj[0] with adjCount = 1, since a neighbour beyond the count is not part of the
    // list.
    std::vector<SKeptReference> rows = {
        row<CTrigger, CBoxActor>("trigger's highlight",
                                 [](CTrigger* t) -> ActorRef& { return t->hiliteActor; }),
        row<CTrigger, CBoxActor>("trigger's triggering actor",
                                 [](CTrigger* t) -> ActorRef& { return t->triggeringActor; }),
        row<CTrigger, CBoxActor>(
            "trigger's named actor", [](CTrigger* t) -> ActorRef& { return t->namedActor; },
            [](CTrigger& t) { t.whoTriggers = 1; }),
        row<CCrate, CCarrier>("crate's carrier", [](CCrate* c) -> ActorRef& { return c->carrier; }),
        row<CCrate, CPlatform>("crate's platform", [](CCrate* c) -> ActorRef& { return c->lastPlatform; }),
        row<CBattery, CCarrier>("battery's carrier", [](CBattery* b) -> ActorRef& { return b->carrier; }),
        row<CTrap, CCarrier>("trap's carrier", [](CTrap* t) -> ActorRef& { return t->carrier; }),
        row<CTrap, CWerewolf>("trap's werewolf", [](CTrap* t) -> ActorRef& { return t->wolfInTrap; }),
        row<CTurret, CTrigger>("turret's zone",
                               [](CTurret* t) -> ActorRef& { return t->guardZoneTriggerPtr; }),
        row<CTurret, CCarrier>("turret's gunner", [](CTurret* t) -> ActorRef& { return t->aimOperator; }),
        row<CMirrorHack, CCarrier>("mirror's operator",
                                   [](CMirrorHack* m) -> ActorRef& { return m->aimOperator; }),
        row<CAmmoBox, CGun>("ammunition bag's item", [](CAmmoBox* a) -> ActorRef& { return a->item; }),
        row<CVehicle, CMobster>("car's left mobster",
                                [](CVehicle* v) -> ActorRef& { return v->lastMobsterLeft; }),
        row<CVehicle, CMobster>("car's right mobster",
                                [](CVehicle* v) -> ActorRef& { return v->lastMobsterRight; }),
        row<CFilmReel, CCarrier>("reel's carrier", [](CFilmReel* r) -> ActorRef& { return r->carrier; }),
        row<CFilmProjector, CFilmReel>("projector's reel",
                                       [](CFilmProjector* p) -> ActorRef& { return p->keyReel; }),
        row<CActorDestination, CBoxActor>("destination's actor",
                                          [](CActorDestination* d) -> ActorRef& { return d->destActor; }),
        row<CTempleStone, CActorDestination>("temple stone's place",
                                             [](CTempleStone* s) -> ActorRef& { return s->destActor; }),
        row<CBoxActor, CCarrier>("box's carrier",
                                 [](CBoxActor* b) -> ActorRef& { return b->carriedByActor; }),
        row<CBoxActor, CCarrier>("box's pusher", [](CBoxActor* b) -> ActorRef& { return b->pushedByActor; }),
        row<CBoxActor, CBoxActor>("box's bounds",
                                  [](CBoxActor* b) -> ActorRef& { return b->constrainExtentsActor; }),
        row<CEmitter, CCarrier>("emitter's target", [](CEmitter* e) -> ActorRef& { return e->destActor; }),
        row<CLever, CLever>("lever's link", [](CLever* l) -> ActorRef& { return l->linkedLever; }),
        row<CPlatform, CBoxActor>("platform's rider",
                                  [](CPlatform* p) -> ActorRef& { return p->attached[0].actor; }),
        row<CTeleport, CTeleportDest>("teleport's destination",
                                      [](CTeleport* t) -> ActorRef& { return t->destination; }),
        row<CFlies, CBoxActor>("flies' body", [](CFlies* f) -> ActorRef& { return f->followActor; }),
        row<CLadder, CPlatform>("ladder's master", [](CLadder* l) -> ActorRef& { return l->masterActor; }),
        row<CCryptVessel, CCarrier>("vessel's carrier",
                                    [](CCryptVessel* v) -> ActorRef& { return v->carrier; }),
        row<CCryptVessel, CCryptVessel>("vessel's prey",
                                        [](CCryptVessel* v) -> ActorRef& { return v->prey; }),
        row<CCryptVessel, CCryptVessel>("vessel's neutral",
                                        [](CCryptVessel* v) -> ActorRef& { return v->neutral; }),
        row<CCryptVessel, CActorDestination>("vessel's start",
                                             [](CCryptVessel* v) -> ActorRef& { return v->startLoc; }),
        row<CCryptVessel, CActorDestination>("vessel's end",
                                             [](CCryptVessel* v) -> ActorRef& { return v->endLoc; }),
        row<CGun, CCarrier>("weapon's carrier", [](CGun* g) -> ActorRef& { return g->carriedByActor; }),
        row<CBodyPart, CCarrier>("body part's carrier",
                                 [](CBodyPart* p) -> ActorRef& { return p->carriedByActor; }),
        row<CChain, CBoxActor>("chain's end", [](CChain* c) -> ActorRef& { return c->target; }),
        row<CWayPoint, CWayPoint>(
            "way point's neighbour", [](CWayPoint* w) -> ActorRef& { return w->adj[0].neighbour; },
            [](CWayPoint& w) { w.adjCount = 1; }),
    };
    runRows(rows);
}

// The heroes on the main hero's ledge and wall, with every hero's files, the toolkit boxes answered.
class FreedHeroTargets : public RookScreenTest, public CKeptReferenceWorld {
  protected:
    void SetUp() override {
        RookScreenTest::SetUp();
        // Every file is written under the tree's root and under the working directory, so a load
        // relative to either finds it. The && stops at the first writer that fails, and the
        // assertion then leaves SetUp before the world is loaded.
        for (const std::string& root : {tree.root(), std::filesystem::current_path().string()}) {
            ASSERT_TRUE(writeDrifterFiles(root) && writeLucindaFiles(root));
            ASSERT_TRUE(fixture::writeCompanionModels(root) && writeCharacterModels(root));
            ASSERT_TRUE(fixture::writeSwitchModels(root) && fixture::writeBoxPropModels(root));
            ASSERT_TRUE(fixture::writeMeleeModels(root) && fixture::writeLanternFilters(root));
            ASSERT_TRUE(fixture::writeQuillModels(root) && fixture::writeVizierModels(root));
        }
        // Loaded only once both places have their files.
        loadWorld();
    }
    void TearDown() override {
        // Both lists, the actor set and the hero table are emptied before the base's TearDown, so
        // that it finds no pointer to an actor of this test in any of them.
        present.clear();
        kept.clear();
        gSit.clearActors();
        // The loop variable is a reference to the table's entry; a plain pointer would be set to
        // null and leave the table as it was.
        for (CHero*& hero : heroes)
            hero = nullptr;
        heroCount = 0;
        RookScreenTest::TearDown();
    }
    void frame(CVantorActor* owner) override {
        // The step is given twice, as the global frame time and as the argument, so code that
        // reads either one sees the same length. Unlike the monsters' fixture, this one does not
        // process the event list.
        gGame.frameTime = kStep;
        owner->process(kStep);
    }

    // A hero owner stands on the floor as the local hero.
    void placed(CVantorActor* owner) override {
        auto* hero = static_cast<CHero*>(owner);
        // The floor must be looked up before onGround is worked out from it. The margin is 0.01:
        // over a floor at 0, a hero at y = 0.005 stands on the ground and one at y = 0.02 does
        // not.
        hero->floorHeight = hero->findFloor(hero->floorProbe, nullptr);
        hero->onGround = hero->position.y < hero->floorHeight + 0.01f;
        // Each new hero takes slot 0 from the one before, and the count stays 1, so an earlier
        // row's hero is not left in the table.
        heroes[0] = hero;
        heroCount = 1;
        localHeroIndex = 0;
    }
};

TEST_F(FreedHeroTargets, HeroesGiveUpWhatIsFreed) {
    // Many rows prepare the hero with the pending action or the action type that belongs to the
    // reference: kPendingPickUp with objectToPickUp, kPendingDoor with doorToOpen,
    // eHeroActionPullLever with the action's target and actor. The reference is then held by a
    // hero who means to use it, not by an idle one. The same member appears under several heroes,
    // for instance objectToPickUp under CRook, CDrifter and CLucinda, because the class whose step
    // has to let go of it differs.
    const std::vector<SKeptReference> rows = {
        row<CRook, CBoxActor>(
            "hero's pick-up", [](CRook* h) -> ActorRef& { return h->objectToPickUp; },
            [](CRook& h) { h.actionPending = kPendingPickUp; }, true),
        row<CRook, CDoor>(
            "hero's door", [](CRook* h) -> ActorRef& { return h->doorToOpen; },
            [](CRook& h) { h.actionPending = kPendingDoor; }, true),
        row<CRook, CLever>(
            "hero's lever", [](CRook* h) -> ActorRef& { return h->leverToPull; }, nullptr, true),
        row<CRook, CLadder>("hero's ladder up", [](CRook* h) -> ActorRef& { return h->ladderToClimb; }),
        row<CRook, CLadder>("hero's ladder down", [](CRook* h) -> ActorRef& { return h->ladderToDescend; }),
        row<CRook, CBoxActor>(
            "hero's pushed box", [](CRook* h) -> ActorRef& { return h->pushedObject; }, nullptr, true),
        row<CRook, CTurret>(
            "hero's turret", [](CRook* h) -> ActorRef& { return h->operatedTurret; }, nullptr, true),
        row<CRook, CBoxActor>(
            "hero's item in use", [](CRook* h) -> ActorRef& { return h->activeInteraction; }, nullptr, true),
        row<CRook, CGun>(
            "hero's worn weapon", [](CRook* h) -> ActorRef& { return h->weapon; }, nullptr, true),
        row<CRook, CCarrier>("hero's grabber", [](CRook* h) -> ActorRef& { return h->grabbedBy; }),
        row<CRook, CLever>(
            "hero's action target", [](CRook* h) -> ActorRef& { return h->heroActionTarget; },
            [](CRook& h) { h.heroActionType = eHeroActionPullLever; }, true),
        row<CRook, CLever>(
            "hero's action actor", [](CRook* h) -> ActorRef& { return h->heroActionActor; },
            [](CRook& h) { h.heroActionType = eHeroActionPullLever; }, true),
        row<CRook, CActorDestination>(
            "hero's place", [](CRook* h) -> ActorRef& { return h->heroActionDest.actor; },
            [](CRook& h) { h.heroActionType = eHeroActionPlaceObject; }),
        row<CDrifter, CBoxActor>(
            "second hero's pick-up", [](CDrifter* h) -> ActorRef& { return h->objectToPickUp; },
            [](CDrifter& h) { h.actionPending = kPendingPickUp; }, true),
        row<CDrifter, CLadder>("second hero's ladder up",
                               [](CDrifter* h) -> ActorRef& { return h->ladderToClimb; }),
        row<CDrifter, CLadder>("second hero's ladder down",
                               [](CDrifter* h) -> ActorRef& { return h->ladderToDescend; }),
        row<CDrifter, CGun>(
            "second hero's worn weapon", [](CDrifter* h) -> ActorRef& { return h->weapon; }, nullptr, true),
        row<CLucinda, CAmmoBox>("gunwoman's pick-up",
                                [](CLucinda* h) -> ActorRef& { return h->objectToPickUp; }),
        row<CLucinda, CCarrier>("gunwoman's aim", [](CLucinda* h) -> ActorRef& { return h->aimTarget; }),
        row<CLucinda, CCarrier>("gunwoman's grabber", [](CLucinda* h) -> ActorRef& { return h->grabbedBy; }),
        row<CLucinda, CBoxActor>(
            "gunwoman's pushed box", [](CLucinda* h) -> ActorRef& { return h->pushedObject; }, nullptr, true),
        row<CLucinda, CLadder>("gunwoman's ladder",
                               [](CLucinda* h) -> ActorRef& { return h->ladderToClimb; }),
        row<CBoxcar, CGun>(
            "boxer's gun", [](CBoxcar* h) -> ActorRef& { return h->gunToPickUp; }, nullptr, true),
        row<CBoxcar, CCarrier>("companion's grabber", [](CBoxcar* h) -> ActorRef& { return h->grabbedBy; }),
        row<CQuill, CGun>(
            "scout's weapon", [](CQuill* h) -> ActorRef& { return h->heldWeapon; }, nullptr, true),
        row<CQuill, CCarrier>("scout's aim", [](CQuill* h) -> ActorRef& { return h->aimTarget; }),
        row<CVizier, CCarrier>("vizier's summoner", [](CVizier* h) -> ActorRef& { return h->summoner; }),
    };
    runRows(rows);
}

// A pick-up whose object is freed after the motion started: at the hand's signal the hero says the object
// is gone and picks up nothing; either hero.
TEST_F(FreedHeroTargets, APickUpWhoseObjectIsFreedSaysSoAndTakesNothing) {
    const struct {
        const char* what;
        // A function and not a finished hero, so that the second hero is made only after the first
        // one has been freed at the end of his pass.
        std::function<CHero*()> make;
        const char* warning;
    } heroesToTry[] = {
        {"main hero", [this]() -> CHero* { return make<CRook>(kOwnerAt); },
         "Object to pick up is now NULL\nrook line"},
        {"second hero", [this]() -> CHero* { return make<CDrifter>(kOwnerAt); },
         "Object to pick up is now NULL\ndrifter line"},
    };
    for (const auto& h : heroesToTry) {
        SCOPED_TRACE(h.what);
        // Emptied for each hero, so that a warning from the pass before cannot satisfy the search
        // below.
        clearToolkitDialogLog();
        CHero* hero = h.make();
        CVantorActor* box = make<CBoxActor>(kTargetAt);
        hero->objectToPickUp = box;
        // actionPending and advanceMotion are reached through the concrete class, not through
        // CHero. A cast that does not fit gives null, hence the test before each use.
        auto* rook = dynamic_cast<CRook*>(hero);
        auto* drifter = dynamic_cast<CDrifter*>(hero);
        if (rook) rook->actionPending = kPendingPickUp;
        if (drifter) drifter->actionPending = kPendingPickUp;
        // The pick-up motion starts at its beginning while the box still exists; the box is freed
        // on the next line, before the motion has moved on.
        hero->modelInstance.setMotionByName("pickup", 0.0f);
        freeThroughQueue(box);
        // The motion runs to the hand's signal.
        for (int i = 0; i < 20; ++i) {
            // Twenty steps of 0.05 add up to 1.0 of motion time. Only the motion is advanced and
            // process is not called, so it is the signal within the motion that meets the freed
            // object.
            if (rook) rook->advanceMotion(0.05f);
            if (drifter) drifter->advanceMotion(0.05f);
        }
        std::string dialogs;
        // All texts are joined into one string, each closed by "|". The warning may then stand
        // anywhere among the dialogs, but cannot be pieced together from two of them.
        for (const SToolkitDialogRecord& d : toolkitDialogLog())
            dialogs += d.text + "|";
        EXPECT_NE(dialogs.find(h.warning), std::string::npos) << dialogs;
        // Nothing may have been taken in either form: no actor in hand 1 and no item in the first
        // inventory.
        EXPECT_EQ(hero->hands[1].actor.get(), nullptr);
        EXPECT_EQ(hero->inventories[0].count, 0);
        freeThroughQueue(hero);
    }
}

// An action found before its actor (or its place) was freed is given up when the hero carries it out: no
// error box, no pending action left.
TEST_F(FreedHeroTargets, AnActionWhoseActorIsFreedIsGivenUp) {
    // The lever and the door are freed as the action's target. The third case differs: the item to
    // be placed stays alive and its destination is freed.
    for (const int type : {eHeroActionPullLever, eHeroActionOpenDoor, eHeroActionPlaceObject}) {
        SCOPED_TRACE(type);
        clearToolkitDialogLog();
        auto* rook = make<CRook>(kOwnerAt);
        // Held as CVantorActor* like the others, because the choice below needs one common type;
        // CLever* and CDoor* would not combine in a conditional expression.
        CVantorActor* lever = make<CLever>(kTargetAt);
        CVantorActor* door = make<CDoor>(kTargetAt);
        CVantorActor* place = make<CActorDestination>(kTargetAt);
        CVantorActor* item = make<CBoxActor>(kTargetAt);
        rook->heroActionType = type;
        rook->heroActionTarget = type == eHeroActionPullLever  ? lever
                                 : type == eHeroActionOpenDoor ? door
                                                               : item;
        // Target and actor name the same object, so freeing it empties both references at once.
        rook->heroActionActor = rook->heroActionTarget;
        rook->heroActionDest.actor = place;
        // With eHeroActionPlaceObject the place is freed and the item remains, so only
        // heroActionDest.actor reads none. With the other two types it is the lever or the door
        // that goes, and the destination remains.
        freeThroughQueue(type == eHeroActionPlaceObject ? place : rook->heroActionTarget.get());
        // Called directly, with no frame in between, so doHeroAction itself has to notice the
        // freed actor; the hero's step has had no chance to drop the action first.
        rook->doHeroAction();
        // No dialog at all is allowed here, unlike the pick-up test, where a warning is expected.
        EXPECT_EQ(toolkitDialogLog().size(), 0u);
        EXPECT_EQ(rook->heroActionType, eHeroActionNone);
        EXPECT_EQ(rook->actionPending, kPendingNone);
        EXPECT_EQ(rook->leverToPull.get(), nullptr);
        EXPECT_EQ(rook->doorToOpen.get(), nullptr);
        // The loop runs over a copy, because the list of present actors may change while they are
        // freed. The hero is freed here along with whatever the pass has left, so the next type
        // starts with new actors.
        for (CVantorActor* actor : std::vector<CVantorActor*>(present))
            freeThroughQueue(actor);
    }
}

// The pillar's weapon keeps the vizier it calls: freed, he is looked for again (and made anew).
TEST_F(FreedHeroTargets, TheVizierWeaponForgetsAFreedVizier) {
    SKeptReference r;
    r.what = "vizier weapon's vizier";
    // The weapon gets itself a new vizier, so its reference is not expected to stay empty after
    // the free. It must only stop reading the old one.
    r.foundAgain = true;
    r.owner = [this] { return make<CVizierWeapon>(kOwnerAt, nullptr, true); };
    r.target = [this] { return make<CVizier>(kTargetAt, nullptr, true); };
    // The weapon's reference is typed to CVizier, so the lambda returns that type by reference, as
    // with the passenger's werewolf.
    reachedBy<CVizierWeapon>(r, [](CVizierWeapon* w) -> TActorRef<CVizier>& { return w->vizier; });
    runRows({r});
}

} // namespace
