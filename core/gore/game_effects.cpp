// The game's effects lent to the world and the actor framework: the gore's blood and flies and the fire
// pools, registered before the game starts.
#include "core/fire/fire.h"
#include "core/gore/gore.h"
#include "core/items/flies.h"
#include "core/set/effects.h"

namespace {

// Keeps no state of its own. Calls go on to gGore, gFire or a global function, so the rules for
// each effect, such as ignoring kBloodNone, are applied there.
class CGameEffects final : public CEffects {
  public:
    void sprayBlood(const CVector& point, const CVector* velocity, int count, int kind) override {
        gGore.sprayBlood(point, velocity, count, kind);
    }
    void spawnBloodParticle(const CVector& point, const CVector* velocity, int kind) override {
        gGore.spawnBloodParticle(point, velocity, kind);
    }
    void addBloodPool(const CVector& point, int kind) override { gGore.addBloodPool(point, kind); }
    void addFootstep(const CVector& point, const CVector& orientation, int surfaceKind, int shade,
                     int bloodKind) override {
        gGore.addFootstep(point, orientation, surfaceKind, shade, bloodKind);
    }
    int findBloodAt(const CVector& point, int* kind) override { return gGore.findBloodAt(point, kind); }
    void renderBloodParticles() override { gGore.renderParticles(); }
    void renderBloodDecals(int all, int mark) override { gGore.renderDecals(all, mark); }
    void resetBlood() override { gGore.reset(); }
    // A swarm already following the body is returned as it is, so repeated calls do not pile up
    // swarms; gatherCount and rate matter only when a new one is made. That path reads the body's
    // position, so body must not be null.
    CVantorActor* getFlies(CVantorActor* body, int gatherCount, float rate) override {
        if (CVantorActor* flies = CFlies::findSwarmFollowing(body)) return flies;
        return gGore.createFliesOnBody(body, gatherCount, rate, nullptr);
    }

    // The leading :: in the call picks the global function. Without it the name would find this
    // member, which would call itself without end. The same holds for the wrappers below.
    void spawnSmoke(const CVector& point, float size, const CVector* drift, int shade) override {
        ::spawnSmoke(point, size, drift, shade);
    }
    void spawnLeaf(const CVector& point, const CVector* velocity, CKeyFramedModel* model,
                   float drag) override {
        ::spawnLeaf(point, velocity, model, drag);
    }
    void spawnGlassParticle(const CVector corners[3], const int32_t u[3], const int32_t v[3],
                            const SLongTextureHandle* texture, int opacity) override {
        ::spawnGlassParticle(corners, u, v, texture, opacity);
    }
    void spawnRainDrop(const CVector& point, const CVector* velocity) override {
        ::spawnRainDrop(point, velocity);
    }
    void spawnLightningBolt(const CVector& point, float height, int shake, float width) override {
        ::spawnLightningBolt(point, height, shake, width);
    }
    void createExplosion(const CVector& point, float size, float damage, float craterRadius) override {
        ::createExplosion(point, size, damage, craterRadius);
    }
    int testExplosionHit(const CVector& point, float radius, CVector* push, float* damage) override {
        return gFire.testExplosionHit(point, radius, push, damage);
    }
    int isMuzzleFlashLit() override { return gFire.isMuzzleFlashLit(); }
    void renderFireParticles() override { gFire.render(); }
    void renderFireDecals(int all, int clear) override { gFire.renderDecals(all, clear); }
    void resetFire() override { gFire.reset(); }
};

// Must stay above the next definition: objects in one file are initialised in order, and its
// address is handed out there.
CGameEffects gGameEffects;
// The comma expression runs setEffects during static initialisation and then yields true, so no
// start-up code has to call it. The bool exists only to carry that call.
[[maybe_unused]] const bool gGameEffectsLent = (setEffects(&gGameEffects), true);

} // namespace
