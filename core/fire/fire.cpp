/*
 * Owns the fixed pools of effect records, the shared models and textures, and gFire, which clears,
 * steps and draws them. A record's own life, timer, counter or flag tells whether it is live, and
 * the hole and stake pools are also walked only up to their count. Once loadModels has bound the
 * models, process advances the frame, render draws the moving effects, and renderDecals puts what
 * stays still into the backdrop. The drawing code shares gRenderVertices and gFire.quad, which
 * spriteSetup and bulletHoleSetup prepare for the effects that follow.
 */
#include "core/fire/fire.h"

#include "core/base/frame_clock.h"
#include "core/camera/camera.h"
#include "core/fire/fire_render.h"
#include "core/fire/fire_world.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"

#include <cstdio>

SFirePool<CSmokeParticle, 2048> gSmokePool;
SFirePool<CBulletHole, 256> gBulletHolePool;
SFirePool<CSpark, 256> gSparkPool;
SFirePool<CFirefly, 64> gFireflyPool;
SFirePool<CMuzzleFlash, 20> gMuzzleFlashPool;
SFirePool<CMuzzleEffect, 20> gMuzzleEffectPool;
SFirePool<CGlassParticle, 256> gGlassPool;
SFirePool<CFireball, 64> gFireballPool;
SFirePool<CRock, 64> gRockPool;
SFirePool<CLeaf, 64> gLeafPool;
SFirePool<CGunFlame, 500> gFlamePool;
SFirePool<CShell, 50> gShellPool;
SFirePool<CPopcorn, 256> gPopcornPool;
SFirePool<CRainDrop, 256> gRainDropPool;
SFirePool<CStake, 256> gStakePool;
SFirePool<CToss, 20> gTossPool;
SFirePool<CExplosion, 10> gExplosionPool;
SFirePool<CCrater, 20> gCraterPool;
SFirePool<CLightningBolt, 10> gBoltPool;
SFirePool<CTrail, kMaxTrails> gTrailPool;
SFirePool<CBulletTrail, 10> gBulletTrailPool;

CKeyFramedModelInstance gFireballModels[3];
CKeyFramedModelInstance gLeafModels[4];
CKeyFramedModelInstance gMuzzleFlashModel;
CKeyFramedModelInstance gGunFlashModel;
CKeyFramedModelInstance gStakeModel;
CKeyFramedModelInstance gDebrisModels[5];

namespace {
STextureHandle named(const char* name) {
    STextureHandle handle;
    std::snprintf(handle.name, sizeof handle.name, "%s", name);
    return handle;
}
} // namespace

STextureHandle gBulletHoleTexture = named("BHOLE.RAW");
STextureHandle gSparkTextures[6] = {named("SPARK.RAW"),  named("BLUSPARK.RAW"), named("GRNSPARK.RAW"),
                                    named("SPARK2.RAW"), named("REDSPARK.RAW"), named("FIREFLY.RAW")};
STextureHandle gSmokeTextures[40];
STextureHandle gFlameTextures[20];
STextureHandle gBoltTextures[6];
STextureHandle gPopcornTexture = named("POPCORN.RAW");
STextureHandle gRainDropTexture = named("RAINDRP1.RAW");
STextureHandle gExplosionTextures[54];
STextureHandle gBlastTexture = named("BLAST1.RAW");

namespace {
// Names fixed at build time, set before any spawn can draw.
struct STextureNames {
    STextureNames() {
        for (int k = 0; k < 40; ++k)
            std::snprintf(gSmokeTextures[k].name, sizeof gSmokeTextures[k].name, "SPFB%04d.RAW", 50 + k);
        for (int k = 0; k < 6; ++k)
            std::snprintf(gBoltTextures[k].name, sizeof gBoltTextures[k].name, "BOLT%d.RAW", k + 1);
        // The numbers jump after the 36th name: index 35 gives ZG01135 and index 36 gives ZG01140,
        // leaving out 136 to 139.
        for (int k = 0; k < 54; ++k)
            std::snprintf(gExplosionTextures[k].name, sizeof gExplosionTextures[k].name, "ZG01%03d.RAW",
                          k < 36 ? 100 + k : 140 + k - 36);
    }
} gTextureNames;

template <class Pool, class Live, class Act> void each(Pool& pool, Live live, Act act) {
    // Walks the whole capacity and tests each record just before acting on it, so a record that an
    // earlier one kills is skipped, and one spawned into a later slot is handled in the same pass.
    for (auto& record : pool.records)
        if (live(record)) act(record);
}

bool lifeAbove0(const CParticle& p) {
    return p.life > 0.0f;
}

void bind(CKeyFramedModelInstance& instance, const char* name) {
    instance.setModelName(name);
    instance.preCache();
}
} // namespace

// Must stay below the pools: the constructor calls reset, which writes to their records, and
// objects in one file are built in order of definition. Moved above them, gFire would write to
// pools not yet constructed.
CFire gFire;

CFire::CFire() {
    reset();
}

void CFire::reset() {
    // Only the marks that the loops test are cleared here, along with the sounds. Other fields
    // keep their old values, so a spawn must set what it needs.
    for (auto& puff : gSmokePool.records)
        puff.active = 0;
    // The sound is stopped here because process passes over a fireball without life, so its own
    // step could not end the sound later.
    for (auto& fireball : gFireballPool.records) {
        fireball.stopSound();
        fireball.life = 0.0f;
    }
    for (auto& p : gSparkPool.records)
        p.life = 0.0f;
    for (auto& p : gFireflyPool.records)
        p.life = 0.0f;
    for (auto& p : gGlassPool.records)
        p.life = 0.0f;
    for (auto& p : gRockPool.records)
        p.life = 0.0f;
    for (auto& p : gLeafPool.records)
        p.life = 0.0f;
    for (auto& p : gShellPool.records)
        p.life = 0.0f;
    for (auto& p : gPopcornPool.records)
        p.life = 0.0f;
    for (auto& p : gRainDropPool.records)
        p.life = 0.0f;
    for (auto& f : gMuzzleFlashPool.records)
        f.framesLeft = 0;
    for (auto& e : gMuzzleEffectPool.records)
        e.counter = 0;
    for (auto& f : gFlamePool.records)
        f.life = 0.0f;
    for (auto& toss : gTossPool.records) {
        toss.stopSound();
        toss.fuse = 0.0f;
    }
    for (auto& e : gExplosionPool.records)
        e.timeLeft = 0.0f;
    for (auto& c : gCraterPool.records) {
        c.active = c.pending = 0;
        c.smokeTimeLeft = 0.0f;
    }
    for (auto& b : gBoltPool.records)
        b.timeLeft = 0.0f;
    for (auto& t : gTrailPool.records)
        t.timeLeft = 0.0f;
    for (auto& t : gBulletTrailPool.records)
        t.framesLeft = 0;
    // Holes and stakes are walked only up to the count, so zeroing it empties both pools without
    // touching a record.
    gBulletHolePool.count = gStakePool.count = 0;
    gStakePool.next = gTossPool.next = gExplosionPool.next = gCraterPool.next = 0;
    gBoltPool.next = gTrailPool.next = gBulletTrailPool.next = 0;
    gSmokePool.next = gBulletHolePool.next = gSparkPool.next = gFireflyPool.next = 0;
    gMuzzleFlashPool.next = gMuzzleEffectPool.next = gGlassPool.next = gFireballPool.next = 0;
    gRockPool.next = gLeafPool.next = gFlamePool.next = gShellPool.next = 0;
    gPopcornPool.next = gRainDropPool.next = 0;
    animationPhase = 0; // the scrolling textures start each mission from the same place
}

void CFire::loadModels() {
    gFireRender.selectTexture(&gBulletHoleTexture);
    gFireRender.selectTexture(&gSparkTextures[0]);
    gFireRender.selectTexture(&gSparkTextures[1]);
    bind(gStakeModel, "stake.kfm");
    bind(gFireballModels[0], "fball.kfm");
    bind(gFireballModels[1], "smfball.kfm");
    bind(gFireballModels[2], "grnball.kfm");
    for (int k = 0; k < 4; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "leaf%d.kfm", k + 1);
        bind(gLeafModels[k], name);
    }
    loadKeyFramedModel("dynamitestick.kfm");
    // The names run from fr46190.raw to fr46209.raw, and each must be in place before its handle
    // is selected.
    for (int k = 0; k < 20; ++k) {
        std::snprintf(gFlameTextures[k].name, sizeof gFlameTextures[k].name, "fr46%03d.raw", 190 + k);
        gFireRender.selectTexture(&gFlameTextures[k]);
    }
    bind(gMuzzleFlashModel, "gunflash.kfm");
    for (auto& bolt : gBoltTextures)
        gFireRender.selectTexture(&bolt);
    for (int k = 0; k < 5; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "debris%02d.kfm", k + 1);
        bind(gDebrisModels[k], name);
    }
    CMuzzleEffect::loadModel();
}

void CFire::process() {
    // Cleared before any effect is stepped, so beams added during or after this process last until
    // the next one and render can draw them.
    gLaserBeamCount = 0;
    // One second is 65536 ticks, so the phase gains 256 a second. A frame of 2184 ticks adds 8,
    // and the mask wraps 250 + 8 to 2.
    animationPhase = (animationPhase + gFrameTicks / 256) & 0xFF;
    for (auto& puff : gSmokePool.records)
        if (puff.active) puff.process();
    each(gSparkPool, lifeAbove0, [](CSpark& p) { p.process(); });
    each(gFireflyPool, lifeAbove0, [](CFirefly& p) { p.process(); });
    // Both muzzle pools hold 20 records and share this loop. If either capacity changes, the
    // literal must follow here, in render and in isMuzzleFlashLit.
    for (int i = 0; i < 20; ++i) {
        if (gMuzzleFlashPool.records[i].framesLeft != 0) gMuzzleFlashPool.records[i].process();
        if (gMuzzleEffectPool.records[i].counter != 0) gMuzzleEffectPool.records[i].process();
    }
    for (int i = 0; i < gStakePool.count; ++i)
        if (gStakePool.records[i].body.active) gStakePool.records[i].process();
    each(gGlassPool, lifeAbove0, [](CGlassParticle& p) { p.process(); });
    for (auto& trail : gBulletTrailPool.records)
        if (trail.framesLeft != 0) trail.process();
    each(gFireballPool, lifeAbove0, [](CFireball& p) { p.process(); });
    each(gRockPool, lifeAbove0, [](CRock& p) { p.process(); });
    each(gLeafPool, lifeAbove0, [](CLeaf& p) { p.process(); });
    // The firefly pool runs a second time each frame: every firefly moves and fades twice per frame.
    each(gFireflyPool, lifeAbove0, [](CFirefly& p) { p.process(); });
    for (int i = 0; i < gBulletHolePool.count; ++i)
        gBulletHolePool.records[i].process();
    // Explosions, tosses, bolts, trails and shells are stepped without a test here, so their
    // process methods get dead records too and have to cope with them.
    for (auto& blast : gExplosionPool.records)
        blast.process();
    for (auto& toss : gTossPool.records)
        toss.process();
    for (auto& crater : gCraterPool.records)
        if (crater.active) crater.process();
    // The target lists are built at most once a frame, before the first flame that needs them, and
    // not at all when no flame is burning.
    bool listed = false;
    for (auto& flame : gFlamePool.records) {
        if (flame.life == 0.0f) continue; // -0.0 counts as dead as well
        if (!listed) {
            CGunFlame::initProcess();
            listed = true;
        }
        flame.process();
    }
    for (auto& bolt : gBoltPool.records)
        bolt.process();
    for (auto& trail : gTrailPool.records)
        trail.process();
    for (auto& shell : gShellPool.records)
        shell.process();
    each(gPopcornPool, lifeAbove0, [](CPopcorn& p) { p.process(); });
    each(gRainDropPool, lifeAbove0, [](CRainDrop& p) { p.process(); });
}

void CFire::spriteSetup(int sparkCoordinates) {
    gRenderer->getCameraAnglesFixed(billboardAngles);
    // With the bank at 0 the sprites stay upright when the camera rolls.
    billboardAngles[1] = 0; // the fixed order is pitch, bank, heading
    // The three matrix elements are negated and scaled to 16.16, so 0.5 becomes -32768. With no
    // current camera the last normal stays.
    if (gCurrentCamera) {
        const CMatrix& m = gCurrentCamera->orientation;
        facingNormal[0] = static_cast<int32_t>(-m.m[2] * 65536);
        facingNormal[1] = static_cast<int32_t>(-m.m[5] * 65536);
        facingNormal[2] = static_cast<int32_t>(-m.m[8] * 65536);
    }
    quad.head.opcode = 0;
    quad.head.count = 4;
    quad.head.normal[0] = quad.head.normal[1] = quad.head.normal[2] = quad.head.distance = 0;
    for (int k = 0; k < 4; ++k)
        quad.index[k] = k;
    if (sparkCoordinates) {
        // Written once for a whole run of sprites that leave u and v alone. The values are 16.16,
        // so 248 is stored as 16252928.
        static const int32_t kU[4] = {8, 248, 248, 8}, kV[4] = {248, 248, 8, 8};
        for (int k = 0; k < 4; ++k) {
            gRenderVertices[k].u = kU[k] << 16;
            gRenderVertices[k].v = kV[k] << 16;
        }
    }
}

void CFire::bulletHoleSetup() {
    quad.head.opcode = 0;
    quad.head.count = 4;
    quad.head.normal[0] = quad.head.normal[1] = quad.head.normal[2] = quad.head.distance = 0;
    for (int k = 0; k < 4; ++k)
        quad.index[k] = k;
    gFireRender.selectTexture(&gBulletHoleTexture);
    gFireRender.setShade(0x8000);
}

void CFire::render() {
    // A baked stake is already part of the backdrop, so drawing it here would repeat it.
    for (int i = 0; i < gStakePool.count; ++i)
        if (!gStakePool.records[i].baked) gStakePool.records[i].render();
    each(gRockPool, lifeAbove0, [](CRock& p) { p.render(); });
    each(gLeafPool, lifeAbove0, [](CLeaf& p) { p.render(); });
    each(gFireflyPool, lifeAbove0, [](CFirefly& p) { p.render(); });
    spriteSetup(0);
    each(gFireballPool, lifeAbove0, [](CFireball& p) { p.render(); });
    for (auto& shell : gShellPool.records)
        shell.render();
    // What is drawn above this line appears in shadow passes as well; everything below belongs to
    // the colour pass only.
    if (gRenderer->isShadowMode()) return;
    if (gSet) gSet->setLightingFrame(nullptr, nullptr, nullptr, nullptr, nullptr); // world space, every light
    bulletHoleSetup();
    // Only holes on a live actor are drawn here, since they move with it; holes in the world are
    // put into the backdrop by renderDecals.
    for (int i = 0; i < gBulletHolePool.count; ++i)
        if (gBulletHolePool.records[i].actor) gBulletHolePool.records[i].render();
    spriteSetup(0);
    for (auto& puff : gSmokePool.records)
        if (puff.active) puff.render();
    for (int i = 0; i < 20; ++i) {
        if (gMuzzleFlashPool.records[i].framesLeft != 0) gMuzzleFlashPool.records[i].render();
        if (gMuzzleEffectPool.records[i].counter != 0) gMuzzleEffectPool.records[i].render();
    }
    for (int i = 0; i < gLaserBeamCount; ++i)
        gLaserBeams[i].render();
    // The vertices are shared scratch that other effects write to, so the corner coordinates are
    // set again before the groups that rely on them.
    spriteSetup(1);
    each(gSparkPool, lifeAbove0, [](CSpark& p) { p.render(); });
    spriteSetup(1);
    each(gFireflyPool, lifeAbove0, [](CFirefly& p) { p.render(); });
    each(gGlassPool, lifeAbove0, [](CGlassParticle& p) { p.render(); });
    for (auto& trail : gBulletTrailPool.records)
        if (trail.framesLeft != 0) trail.render();
    for (auto& blast : gExplosionPool.records)
        if (blast.timeLeft > 0.0f) blast.render();
    for (auto& toss : gTossPool.records)
        if (toss.fuse > 0.0f) toss.render();
    for (auto& flame : gFlamePool.records)
        if (flame.life > 0.0f) flame.render();
    for (auto& bolt : gBoltPool.records)
        if (bolt.timeLeft > 0.0f) bolt.render();
    for (auto& trail : gTrailPool.records)
        if (trail.timeLeft > 0.0f) trail.render();
    each(gPopcornPool, lifeAbove0, [](CPopcorn& p) { p.render(); });
    each(gRainDropPool, lifeAbove0, [](CRainDrop& p) { p.render(); });
    gRenderer->setScreenSpaceCulling(0);
    gFireWorld.renderGlobalParticles();
}

// all 0: the pending world holes and craters, their pending flags cleared when `clear` is set (the
// per-frame pass); all set: every world hole, every crater, and the stakes at rest, which are baked for
// good (a rebuilt backdrop).
void CFire::renderDecals(int all, int clear) {
    bulletHoleSetup();
    for (int i = 0; i < gBulletHolePool.count; ++i) {
        CBulletHole& hole = gBulletHolePool.records[i];
        if (hole.actor.get() || hole.actor.wasFreed()) continue; // drawn with its actor, or gone with it
        if (all) {
            hole.render();
        } else if (hole.pending) {
            hole.render();
            // With clear at 0 the flag stays, so the next pending pass draws the same hole again.
            // A full pass leaves the flags alone whatever clear says.
            if (clear) hole.pending = 0;
        }
    }
    if (all) {
        for (int i = 0; i < gStakePool.count; ++i) {
            CStake& stake = gStakePool.records[i];
            // A stake still in flight is left to render. One at rest is marked baked whatever
            // clear says, which takes it out of render from now on, while each later full pass
            // draws it again.
            if (stake.body.active && !stake.baked) continue;
            stake.baked = 1;
            stake.render();
        }
    }
    for (auto& crater : gCraterPool.records) {
        // A full pass calls render on all 20 craters, active or not, so CCrater::render has to
        // deal with unused slots itself.
        if (all) {
            crater.render();
        } else if (crater.pending) {
            crater.render();
            if (clear) crater.pending = 0;
        }
    }
}

int CFire::isMuzzleFlashLit() const {
    // Only a value of exactly 1 counts as lit: a flash with framesLeft at 2 is live but does not
    // count here.
    for (int i = 0; i < 20; ++i)
        if (gMuzzleFlashPool.records[i].framesLeft == 1 || gMuzzleEffectPool.records[i].counter == 1)
            return 1;
    return 0;
}
