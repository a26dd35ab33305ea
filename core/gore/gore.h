// gGore, the blood of a mission: flying drops, splats where drops land, pools under bodies and footprints,
// in fixed static tables (a full table replaces its oldest record), plus the fly swarms over dead
// bodies. Splats, pools and prints are drawn into the current camera's backdrop; drops each colour pass.
// Main thread only.
#pragma once

#include "core/math/vector.h"
#include "core/particle/particle.h"

#include <cstdint>
#include <string>

class CInStream;
class COutStream;
class CVantorActor;
struct STextureHandle;

// Blood kinds: 0 red (characters' default), 1 pale fluid, 2 none (spawners add nothing); any other value
// is drawn as 0.
enum { kBloodRed = 0, kBloodPale = 1, kBloodNone = 2 };

// The kind's vertex colour multipliers (16.16): red, green, blue.
struct SBloodColour {
    int32_t red, green, blue;
};
const SBloodColour& bloodColour(int kind);

class CBloodParticle : public CParticle {
  public:
    int32_t kind = 0;
    int32_t textureCell = 0; // 0..15, the cell of the 4 x 4 drop texture

    // The kind, a random cell, then the base's start (no velocity: its random upward direction).
    void start(const CVector& point, const CVector* velocity, int bloodKind);
    void render() override;
    // Normal y above 0.9 leaves a floor splat, else a wall splat; the drop ends.
    int hitSurface(const CVector& normal) override;
};

struct CBloodSplat {
    int32_t inBackdrop = 0;
    CVector position{0, 0, 0};
    int32_t onWall = 0;
    int32_t kind = 0;
    float pitch = 0, heading = 0, bank = 0;
    float age = 0; // seconds, at most 2
    int32_t variant = 0;
    int32_t fixedPosition[3] = {};
    int32_t fixedNormal[3] = {};
};

struct CBloodPool {
    int32_t inBackdrop = 0;
    CVector position{0, 0, 0};
    int32_t kind = 0;
    int32_t variant = 0;
    float age = 0; // seconds, at most 3.625
    int32_t fixedPosition[3] = {};
};

struct CFootstep {
    int32_t inBackdrop = 0;
    int32_t kind = 0;
    CVector corners[4];
    int32_t shade = 0;
    int32_t bloody = 0;
};

// A table of records that keeps a count and a next index: the count grows to the capacity, the next
// index wraps, so a full table replaces its oldest record.
template <class T, int N> struct SGoreTable {
    static constexpr int kCapacity = N;
    T records[N];
    int32_t count = 0;
    int32_t next = 0;

    T& take() {
        T& record = records[next];
        if (++next == N) next = 0;
        if (count < N) ++count;
        return record;
    }
};

constexpr int kBloodDrops = 256;
extern CBloodParticle gBloodDrops[kBloodDrops];
extern int32_t gBloodDropNext;
extern SGoreTable<CBloodSplat, 2000> gBloodSplats;
extern SGoreTable<CBloodPool, 32> gBloodPools;
extern SGoreTable<CFootstep, 1000> gFootsteps;

// Textures, named at build time.
extern STextureHandle gBloodDropTexture;         // "BGLOB.RAW"
extern STextureHandle gFloorSplatTextures[4];    // "BHSP1.RAW".."BHSP4.RAW"
extern STextureHandle gWallSplatTextures[4][16]; // "BVSP1-01.RAW".."BVSP4-16.RAW"
extern STextureHandle gPoolTextures[4][29];      // "BPOL1-01.RAW".."BPOL4-29.RAW"
extern STextureHandle gFootstepTexture;          // "FOOTSTEP.RAW"

class CGore {
  public:
    CGore();
    // Drop ring index 0 and every drop dead; splat, pool and print counts and next indices 0.
    void reset();
    // Selects every gore texture once (mission start).
    void loadTextures();
    // Drops fly, splats age to 2 s, pools to 3.625 s.
    void process();
    // The live drops, lit once each with three trailing copies; nothing with blood off or in a shadow pass.
    void renderParticles();
    // Decals into the backdrop: `all` draws every record and marks none; otherwise the records not yet in
    // the backdrop, and with `mark` those that reached their final look are marked and not drawn again.
    void renderDecals(int all, int mark);

    void spawnBloodParticle(const CVector& point, const CVector* velocity, int kind);
    // `count` drops; with a velocity, each inside a 45-degree cone around it at its speed.
    void sprayBlood(const CVector& point, const CVector* velocity, int count, int kind);
    void addBloodPool(const CVector& point, int kind);
    void addFloorSplat(const CVector& point, int kind);
    void addWallSplat(const CVector& point, const CVector& normal, int kind);
    // A print of 1 x 1 units turned by the orientation's heading (y); surface kind 11 makes it bloody.
    void addFootstep(const CVector& point, const CVector& orientation, int surfaceKind, int shade,
                     int bloodKind);
    // 1 and the kind of the first pool or floor splat under the point, else 0.
    int findBloodAt(const CVector& point, int* kind);
    // A new fly swarm at the point in the mission's current set, added to the mission (fatal "Can't
    // create flies!" when it cannot be made). No box size: the swarm's default.
    CVantorActor* createFlies(const CVector& point, int gatherCount, float rate, const CVector* boxSize);
    // createFlies at the actor, then the swarm takes its set index and follows it.
    CVantorActor* createFliesOnBody(CVantorActor* actor, int gatherCount, float rate, const CVector* boxSize);

    // The "--- Gore ---" block: pools and splats (drops and prints are not saved). 1 written, 0 a write
    // failed.
    int save(COutStream* stream);
    // Reads the block; 0 with `error` set (the tables reset) when a count or variant is out of range, a
    // line is missing or does not parse, or a number is not finite.
    int load(CInStream* stream, std::string* error);
};

extern CGore gGore;
