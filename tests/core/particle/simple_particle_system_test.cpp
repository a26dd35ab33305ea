// The simple particle system: attach and buffer rules, the emission ring, start/stop/fade, movement,
// drawing (opacity and size ramp), the density test; the particle box's effects.
#include "core/actor/actor_type.h"
#include "core/actor/property_io.h"
#include "core/items/particle_box.h"
#include "core/mission/mission.h"
#include "core/model/keyframed_manager.h"
#include "core/particle/simple_particle_system.h"
#include "engine/ini/settings.h"
#include "support/stream/stream.h"
#include "tests/core/fire/fire_scene.h"
#include "tests/fixtures/box_props.h"
#include "tests/fixtures/temp_tree.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Exercises a particle system first on its own and then through the four systems a particle box
// attaches to itself, judging results by the particle buffer, the active flag and the polygons
// caught by the recorder. The working order is attach, which brings the buffer, then start, emit,
// process and render; several tests step out of that order and expect nothing to happen. Emission
// reads the owner's place and fills the next slot of a ring, process moves and ages what is there,
// and render draws it. The density setting is global, so the fixture saves it and puts it back
// after each test.
class SimpleParticles : public FireScene {
  protected:
    int savedDensity = particleDensity;
    CVantorActor owner;
    void SetUp() override {
        FireScene::SetUp();
        owner.position = CVector(1, 2, 3);
    }
    void TearDown() override {
        particleDensity = savedDensity;
        FireScene::TearDown();
    }
    // Fills in a white particle of constant size 0.1 that fades from 1 to 0, so a test names only
    // the life and offset it cares about. Without a velocity or acceleration it stays where it was
    // emitted.
    static void emitPlain(CSimpleParticleSystem& s, float life = 1.0f, const CVector* offset = nullptr) {
        s.emit(life, 1.0f, 0.0f, 0.1f, 0.1f, 1, 1, 1, offset, nullptr, nullptr, 0);
    }
    // Walks every slot, because live particles may sit anywhere in the ring. The system must have
    // its buffer: an unattached one already reports capacity 64 while its particle pointer is
    // null.
    static int alive(const CSimpleParticleSystem& s) {
        int n = 0;
        for (int i = 0; i < s.capacity; ++i)
            n += s.particles[i].alive;
        return n;
    }
};

TEST_F(SimpleParticles, AttachDetachAndCapacity) {
    CSimpleParticleSystem s;
    EXPECT_EQ(s.capacity, 64);
    EXPECT_EQ(s.particles, nullptr);
    s.start(1); // unattached: nothing
    EXPECT_EQ(s.isActive(), 0);
    s.setNumParticles(10);
    s.attach(&owner);
    EXPECT_EQ(s.owner.get(), &owner);
    EXPECT_EQ(s.isActive(), 0);
    EXPECT_EQ(s.position.z, 3.0f);
    // Kept to show that the second attach neither replaces nor reallocates the buffer.
    SSimpleParticle* buffer = s.particles;
    s.setNumParticles(99); // ignored while it has a buffer
    EXPECT_EQ(s.capacity, 10);
    CVantorActor other;
    s.attach(&other); // a second attach changes nothing
    EXPECT_EQ(s.owner.get(), &owner);
    EXPECT_EQ(s.particles, buffer);
    // Started first, so that the inactive flag after detach is the work of detach.
    s.start(0);
    s.detach();
    EXPECT_EQ(s.owner.get(), nullptr);
    EXPECT_EQ(s.isActive(), 0);
    EXPECT_EQ(s.particles, nullptr);
    // Detaching gave up the buffer, so the capacity may change again, unlike the ignored 99 above.
    s.setNumParticles(20);
    s.attach(&other);
    EXPECT_EQ(s.capacity, 20);
    s.start(0);
    for (int i = 0; i < 20; ++i)
        emitPlain(s);
    EXPECT_EQ(alive(s), 20);
}

TEST_F(SimpleParticles, EmissionRingAndInactiveSystem) {
    CSimpleParticleSystem s;
    s.attach(&owner);
    emitPlain(s); // inactive: nothing
    EXPECT_EQ(alive(s), 0);
    s.start(0);
    const CVector offset(0, 1, 0);
    // 64 is the default capacity, so the write index comes round to exactly 0. Nothing is
    // processed in between, so all of them are still alive.
    for (int i = 0; i < 64; ++i)
        emitPlain(s, 5.0f);
    EXPECT_EQ(s.nextSlot, 0);
    owner.position = CVector(7, 0, 0);
    emitPlain(s, 2.0f, &offset); // the 65th overwrites slot 0, still alive
    EXPECT_EQ(s.nextSlot, 1);
    EXPECT_FLOAT_EQ(s.particles[0].life, 2.0f);
    EXPECT_FLOAT_EQ(s.particles[0].position.x, 7.0f); // taken from the owner at emission
    EXPECT_FLOAT_EQ(s.particles[0].position.y, 1.0f);
    EXPECT_EQ(s.particles[0].system, &s);
    // A life not above 0, or not finite, emits nothing.
    for (float life : {0.0f, -1.0f, NAN, INFINITY})
        emitPlain(s, life);
    // The index has not moved, so a refused life does not use up a slot either.
    EXPECT_EQ(s.nextSlot, 1);
}

TEST_F(SimpleParticles, StandaloneSystemUsesWorldPositions) {
    // Giving the capacity to the constructor yields a buffer and an active system with no owner.
    // The offset passed to emit is then the world position itself.
    CSimpleParticleSystem s(8);
    EXPECT_EQ(s.isActive(), 1);
    EXPECT_EQ(s.standalone, 1);
    const CVector at(4, 5, 6);
    emitPlain(s, 1.0f, &at);
    EXPECT_FLOAT_EQ(s.particles[0].position.y, 5.0f);
    s.stop(0); // never attached: start and stop do nothing
    EXPECT_EQ(s.isActive(), 1);
    EXPECT_EQ(gParticleSystem.capacity, 8192);
    EXPECT_EQ(gParticleSystem.isActive(), 1);
}

TEST_F(SimpleParticles, MotionAndLifeEnd) {
    CSimpleParticleSystem s;
    s.attach(&owner);
    s.start(0);
    const CVector v(1, 0, 0), a(0, -2, 0);
    s.emit(1.0f, 1, 0, 0.1f, 0.1f, 1, 1, 1, nullptr, &v, &a, 0);
    s.process(0.5f);
    // v = (1, -1, 0) then p = (1, 2, 3) + v * 0.5
    EXPECT_FLOAT_EQ(s.particles[0].position.x, 1.5f);
    // The velocity is stepped first: -2 x 0.5 = -1, then 2 - 1 x 0.5 = 1.5. Moving before
    // accelerating would leave y at 2.
    EXPECT_FLOAT_EQ(s.particles[0].position.y, 1.5f);
    EXPECT_FLOAT_EQ(s.particles[0].lifeLeft, 0.5f);
    // Stopped without fade: neither moved nor drawn; a start resumes where it was.
    s.stop(0);
    EXPECT_EQ(s.isActive(), 0);
    s.process(0.25f);
    EXPECT_FLOAT_EQ(s.particles[0].lifeLeft, 0.5f);
    // The particle is still alive with half its life left, so the empty recorder shows that the
    // active flag holds back drawing.
    s.render();
    EXPECT_TRUE(recorder.polys.empty());
    s.start(0);
    // Uses up exactly the remaining 0.5 s; a life of 0 counts as dead.
    s.process(0.5f);
    EXPECT_EQ(s.particles[0].alive, 0);
    EXPECT_EQ(s.particles[0].lifeLeft, 0.0f);
}

TEST_F(SimpleParticles, FadeOutStop) {
    CSimpleParticleSystem s;
    s.attach(&owner);
    s.setFade(1.0f, 0.0f, 2.0f);
    s.start(0);
    s.stop(1);
    // A fading stop leaves the system active so that its particles go on moving while the opacity
    // runs down.
    EXPECT_EQ(s.isActive(), 1);
    EXPECT_FLOAT_EQ(s.fadeValue, 1.0f);
    for (int i = 0; i < 3; ++i)
        s.process(0.5f);
    EXPECT_EQ(s.isActive(), 1);
    // Linear from 1 to 0 over 2 s: after 3 x 0.5 s it is 1 - 1.5 / 2 = 0.25. The next half second
    // completes the fade and ends the system.
    EXPECT_FLOAT_EQ(s.updateFade(), 0.25f);
    s.process(0.5f);
    EXPECT_EQ(s.isActive(), 0);
    EXPECT_FLOAT_EQ(s.updateFade(), 0.0f);

    // A fade of no time stops at once.
    s.setFade(1.0f, 0.5f, 0.0f);
    s.start(1);
    s.stop(1);
    EXPECT_EQ(s.isActive(), 0);
    // The fade lands on its end value, here 0.5, so an inactive system need not have a fade of 0.
    EXPECT_FLOAT_EQ(s.updateFade(), 0.5f);
}

TEST_F(SimpleParticles, OpacityAndSizeRamp) {
    CSimpleParticleSystem s;
    s.attach(&owner);
    // Equal ends hold the fade at 0.5 however much time passes, which leaves the particle's own
    // ramp as the only thing changing.
    s.setFade(0.5f, 0.5f, 1.0f);
    s.start(1);
    owner.position = CVector(0, 0, 8);
    // alpha 1 -> 0, size 0.1 -> 0.3, half its life gone: a = 0.5, size 0.2; g = 0.5, no fog: 0xFFFF
    s.emit(2.0f, 1.0f, 0.0f, 0.1f, 0.3f, 1.0f, 0.5f, 0.25f, nullptr, nullptr, nullptr, 3);
    s.process(1.0f);
    s.render();
    ASSERT_EQ(recorder.polys.size(), 1u);
    const SRecordedPoly& p = recorder.polys[0];
    EXPECT_EQ(p.additive, 1);
    EXPECT_EQ(p.kind, kFireAlpha);
    EXPECT_EQ(p.texture, "SKULL.RAW");
    // The particle's alpha of 0.5 times the system's fade of 0.5, cut to a whole number: 16383.
    EXPECT_EQ(p.vertices[0].alpha, static_cast<int32_t>(0.5 * 0.5 * 65535));
    EXPECT_EQ(p.vertices[0].red, 65535);
    EXPECT_EQ(p.vertices[0].green, 32767);
    EXPECT_EQ(p.vertices[0].blue, 16383);
    // The size is a half width: 0.2 to each side gives 0.4 units, at 256 steps to the unit. The
    // margin of 2 absorbs rounding.
    EXPECT_NEAR(p.vertices[1].x - p.vertices[0].x, 0.4 * 256, 2);
    recorder.clear();
    // The recorder was emptied and the particle still lives, so any polygon now would come from
    // the shadow pass.
    gRenderer->setShadowMode(1);
    s.render();
    EXPECT_TRUE(recorder.polys.empty());
}

TEST_F(SimpleParticles, DensityExtremes) {
    particleDensity = 0;
    int allowed = 0;
    for (int i = 0; i < 1000; ++i)
        allowed += testParticleDensity();
    EXPECT_EQ(allowed, 0);
    particleDensity = 65535;
    for (int i = 0; i < 1000; ++i)
        allowed += testParticleDensity();
    EXPECT_GE(allowed, 998); // only a draw of 65535 says no
}

class ParticleBox : public SimpleParticles {
  protected:
    std::unique_ptr<CParticleBox> box{new CParticleBox};
    // Equals the number emitted only while no particle has died or been overwritten, so the tests
    // keep to a few short steps.
    int emitted(int system) const {
        int n = 0;
        const CSimpleParticleSystem& s = box->particleSystems[system];
        for (int i = 0; i < s.capacity; ++i)
            n += s.particles[i].alive;
        return n;
    }
};

TEST_F(ParticleBox, Construction) {
    EXPECT_EQ(box->drawSecondPass, 1);
    EXPECT_EQ(box->collisionFlag, 0);
    EXPECT_STREQ(box->model.getModelName(), "null.kfm");
    const int capacities[4] = {256, 256, 512, 256};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box->particleSystems[i].capacity, capacities[i]);
        EXPECT_EQ(box->particleSystems[i].owner.get(), box.get());
        EXPECT_EQ(box->particleSystems[i].isActive(), 0);
    }
    // The box has a fifth system that it leaves without an owner, so starting it falls under the
    // rule for unattached systems.
    EXPECT_EQ(box->particleSystems[4].owner.get(), nullptr);
    box->startParticleSystem(4, 1); // never attached: nothing
    EXPECT_EQ(box->particleSystems[4].isActive(), 0);
    box->process(0.1f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(emitted(i), 0);
}

TEST_F(ParticleBox, EmissionsPerTickAtDensityExtremes) {
    struct Case {
        int density;
        // At density 0 the mist still gives exactly one particle, so that one does not depend on
        // the density test; its count at full density is random, hence a range.
        int ring, line, sheet, mistLow, mistHigh;
    } cases[] = {{65535, 20, 7, 17, 11, 21}, {0, 0, 0, 0, 1, 1}};
    for (const Case& c : cases) {
        // A new box restarts the countdown and empties the rings, and the fixed seed makes the
        // random draws repeatable.
        box.reset(new CParticleBox);
        setRandomSeed(99);
        particleDensity = c.density;
        for (int i = 0; i < 4; ++i)
            box->startParticleSystem(i, 1);
        box->process(0.1f); // the base countdown starts at 0.1 s
        EXPECT_EQ(emitted(0), c.ring) << c.density;
        EXPECT_EQ(emitted(1), c.line) << c.density;
        EXPECT_EQ(emitted(2), c.sheet) << c.density;
        EXPECT_GE(emitted(3), c.mistLow) << c.density;
        EXPECT_LE(emitted(3), c.mistHigh) << c.density;
        const int mist = emitted(3);
        box->process(0.01f); // no tick until 0.05 s have passed
        EXPECT_EQ(emitted(0), c.ring);
        EXPECT_EQ(emitted(3), mist);
        box->process(0.05f);
        // 0.01 + 0.05 s passes the 0.05 s interval once, so exactly one more tick has run, and the
        // first tick's particles are still alive.
        EXPECT_EQ(emitted(0), 2 * c.ring);
        EXPECT_GT(emitted(3), mist);
    }
}

TEST_F(ParticleBox, TurningCarriesEffectsOneToThreeNotTheRing) {
    box->position = CVector(0, 5, 0);
    box->orient = CVector(0, 3.14159265f / 2, 0); // heading 90 degrees: local z is world x
    // The angles were written directly, so the orientation is brought up to date before process
    // places any particles.
    box->updateOrientation();
    particleDensity = 65535;
    box->startParticleSystem(0, 1);
    box->startParticleSystem(1, 1);
    box->process(0.1f);
    const CSimpleParticleSystem& ring = box->particleSystems[0];
    // One tick at full density fills the first 20 ring slots and, below, the first 7 line slots;
    // the loops read no further.
    for (int i = 0; i < 20; ++i) {
        const CVector& p = ring.particles[i].position;
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 10.0f, 1e-3);
        EXPECT_NEAR(p.y, 5.0f, 1e-4);
    }
    const CSimpleParticleSystem& line = box->particleSystems[1];
    float spread = 0;
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(line.particles[i].position.z, 0.0f, 1e-4);
        spread = std::max(spread, std::fabs(line.particles[i].position.x));
    }
    // Particles all stacked at the box's centre would also have z = 0, so the spread along x is
    // checked as well.
    EXPECT_GT(spread, 0.5f);
}

TEST_F(ParticleBox, SecondPassDrawsStartedSystems) {
    box->position = CVector(0, 0, 12);
    box->startParticleSystem(3, 1);
    // Well short of the 0.1 s countdown, yet the mist already emits on this first step, which
    // gives the second pass something to draw.
    box->process(0.01f);
    EXPECT_EQ(box->renderSecondPass(), 1);
    // The density is not set here, so only a lower bound holds.
    EXPECT_GE(recorder.polys.size(), 1u);
    for (const SRecordedPoly& p : recorder.polys)
        EXPECT_EQ(p.additive, 1);
}

TEST_F(ParticleBox, CreatedByNameSavedAndLoadedWithActiveFlags) {
    // The set-up binds the box's model.
    CTempTree tree;
    ASSERT_TRUE(fixture::writeBoxPropModels(tree.root()));
    tree.write("models/null.kfm", fixture::writeKfm(fixture::necklaceKfm()));
    gSit.clear();
    CVantorActor* made = createActor("CParticleBox");
    ASSERT_NE(made, nullptr);
    auto* original = static_cast<CParticleBox*>(asActorOfType(made, CParticleBox::actorType.hash));
    ASSERT_NE(original, nullptr);
    std::strcpy(original->name, "Mist");
    gSit.addActor(original);
    // Two systems are started with different arguments and system 0 is left off, so the loaded
    // copy has to tell them apart.
    original->startParticleSystem(3, 1);
    original->startParticleSystem(1, 0);
    COutStreamMemory out;
    original->save(&out);
    // Built from the written length, since the stream's bytes need not end in a zero.
    const std::string text(reinterpret_cast<const char*>(out.bytes()), out.written());
    EXPECT_NE(text.find("CParticleBox"), std::string::npos);

    auto copy = std::make_unique<CParticleBox>();
    CInStreamMemory in(text.data(), static_cast<int>(text.size()));
    copy->load(&in);
    copy->setup();
    EXPECT_EQ(copy->particleSystems[3].isActive(), 1);
    EXPECT_EQ(copy->particleSystems[1].isActive(), 1);
    EXPECT_EQ(copy->particleSystems[0].isActive(), 0);
    // The loaded system must follow the copy, not the box it was saved from.
    EXPECT_EQ(copy->particleSystems[3].owner.get(), copy.get());
    // Leaves only the mist particle that ignores the density, so its write index must be exactly 1
    // after one step.
    particleDensity = 0;
    copy->process(0.01f);
    EXPECT_EQ(copy->particleSystems[3].nextSlot, 1); // the mist resumes
    gSit.clear();
    flushKeyFramedModels();
}

} // namespace
