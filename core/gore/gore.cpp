/*
 * Keeps the blood drops, splats, pools and footprints in fixed-size global tables, and ages,
 * draws, saves and loads them. sprayBlood starts drops; a drop that hits a surface becomes a floor
 * or wall splat, while pools and footprints are added directly. process advances the ages, and the
 * ages choose the animation frames that renderDecals draws. Drawing goes through one shared quad
 * and vertex slots 0..3, so texture, normal, corners and colours must be set before each submit.
 * Only pools and splats are saved; load empties everything first.
 */
#include "core/gore/gore.h"

#include "core/actor/actor.h"
#include "core/actor/mission_actors.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/fire/fire_render.h"
#include "core/items/flies.h"
#include "core/math/random.h"
#include "core/path/world_grid.h"
#include "core/set/set.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/display_list.h"
#include "engine/fixed/render_vertex.h"
#include "engine/render/renderer.h"
#include "support/stream/stream.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

// A slot is in use while its drop's life is above zero.
CBloodParticle gBloodDrops[kBloodDrops];
// The slot the next drop takes. It wraps round, so a new drop may replace one that is still
// flying.
int32_t gBloodDropNext = 0;
// The capacities 2000 and 32 are repeated as plain numbers in CGore::load, which must follow any
// change here.
SGoreTable<CBloodSplat, 2000> gBloodSplats;
SGoreTable<CBloodPool, 32> gBloodPools;
SGoreTable<CFootstep, 1000> gFootsteps;

STextureHandle gBloodDropTexture;
STextureHandle gFloorSplatTextures[4];
// Four variants of sixteen frames; drawSplat picks the frame from the splat's age.
STextureHandle gWallSplatTextures[4][16];
STextureHandle gPoolTextures[4][29];
STextureHandle gFootstepTexture;

namespace {
constexpr float kPi = 3.14159265358979f;

// Its one object fills in the texture names during static initialisation, so it must stay below
// the handles. File numbers count from 1 and indices from 0: wall variant 0, frame 0 is
// BVSP1-01.RAW, and pool variant 3, frame 28 is BPOL4-29.RAW.
struct STextureNames {
    STextureNames() {
        std::snprintf(gBloodDropTexture.name, sizeof gBloodDropTexture.name, "BGLOB.RAW");
        std::snprintf(gFootstepTexture.name, sizeof gFootstepTexture.name, "FOOTSTEP.RAW");
        for (int v = 0; v < 4; ++v) {
            std::snprintf(gFloorSplatTextures[v].name, sizeof gFloorSplatTextures[v].name, "BHSP%d.RAW",
                          v + 1);
            for (int f = 0; f < 16; ++f)
                std::snprintf(gWallSplatTextures[v][f].name, sizeof gWallSplatTextures[v][f].name,
                              "BVSP%d-%02d.RAW", v + 1, f + 1);
            for (int f = 0; f < 29; ++f)
                std::snprintf(gPoolTextures[v][f].name, sizeof gPoolTextures[v][f].name, "BPOL%d-%02d.RAW",
                              v + 1, f + 1);
        }
    }
} gTextureNames;

// Red, green and blue for kinds 0 to 2, as 16-bit fractions: 0x2000 is an eighth. Decals use them
// directly, drops multiply them by the light.
const SBloodColour kColours[3] = {{0x2000, 0, 0}, {0x9000, 0x9A80, 0xB100}, {0, 0, 0}};

// A world value x scale to the nearest integer, held inside the int range.
int32_t toFixed(float value, float scale) {
    const double v = std::nearbyint(static_cast<double>(value) * scale);
    // The negated test also catches NaN, which becomes INT_MIN. Converting a double outside the
    // int range would be undefined.
    if (!(v > INT_MIN)) return INT_MIN;
    if (v > INT_MAX) return INT_MAX;
    return static_cast<int32_t>(v);
}

// World positions with 8 fraction bits: 1.5 becomes 384.
void fixedPoint(const CVector& p, int32_t out[3]) {
    out[0] = toFixed(p.x, 256.0f);
    out[1] = toFixed(p.y, 256.0f);
    out[2] = toFixed(p.z, 256.0f);
}

// The shared quad polygon of the drops and decals (vertex slots 0..3) with its normal (16.16).
struct {
    // submit is given only this header's address, so the indices must follow it directly.
    SPolyRecord head;
    int32_t index[4];
} gQuad{};

// The normal stays in the shared quad until the next call, so code that draws with another
// orientation has to set it again.
void quadSetup(int32_t nx, int32_t ny, int32_t nz) {
    gQuad.head.opcode = 0;
    gQuad.head.count = 4;
    gQuad.head.normal[0] = nx;
    gQuad.head.normal[1] = ny;
    gQuad.head.normal[2] = nz;
    gQuad.head.distance = 0;
    for (int k = 0; k < 4; ++k)
        gQuad.index[k] = k;
}

// Treats factor as a 16.16 fraction: 0x8000 times 0x2000 gives 0x1000. The product is formed in 64
// bits because it can exceed 32.
int32_t multiply(int32_t colour, int32_t factor) {
    return static_cast<int32_t>((static_cast<int64_t>(colour) * factor) >> 16);
}

// The facing angles of the drops, set once per drawing.
int32_t gFacingAngles[3] = {0, 0, 0};

// Relies on renderParticles having set the quad, the texture and the facing angles.
void drawDrop(const CVector& position, float half, int cell, int kind) {
    // The texture is a 4 by 4 grid of 64-texel cells. Cell 6 is column 2, row 1, so it starts at
    // 128,64 and is sampled from 136,72 to 184,120; the margin of 8 keeps neighbouring cells out.
    const int32_t u0 = (cell & 3) * 64, v0 = (cell >> 2) * 64;
    const int32_t u[4] = {u0 + 8, u0 + 56, u0 + 56, u0 + 8}, v[4] = {v0 + 56, v0 + 56, v0 + 8, v0 + 8};
    fireQuadCorners(position, gFacingAngles, half, half, u, v);
    fireLightRun(position, 0, 1);
    const SBloodColour& c = bloodColour(kind);
    // Slot 0 holds the light fireLightRun has just worked out. The products must be taken before
    // fireVertexColours overwrites the slot, and they are, since arguments are evaluated before
    // the call.
    const SRenderVertex& lit = gRenderVertices[0];
    fireVertexColours(0, 4, multiply(lit.shade, c.red), multiply(lit.green, c.green),
                      multiply(lit.blue, c.blue), 0xFFFF);
    gFireRender.setShade(0xFFFF - fireFogAt(position));
    gFireRender.submit(kFireTranslucent, &gQuad.head);
}

// Writes slots 0..3 for a square of half-size s in the object's x-y plane (wall) or x-z plane (floor).
void decalCorners(float s, bool floor, const int32_t u[4], const int32_t v[4]) {
    const float cx[4] = {-s, s, s, -s}, cy[4] = {-s, -s, s, s};
    for (int k = 0; k < 4; ++k) {
        // For a floor the square's y turns into minus z. With s = 0.5, corner 0 is -128,-128,0 on
        // a wall and -128,0,128 on a floor.
        const int32_t corner[3] = {static_cast<int32_t>(cx[k] * 256),
                                   floor ? 0 : static_cast<int32_t>(cy[k] * 256),
                                   floor ? static_cast<int32_t>(-cy[k] * 256) : 0};
        SRenderVertex& vertex = gRenderVertices[k];
        // Uses the object position and transform in force, so the caller sets these first.
        transformObjectPoint(&vertex, corner);
        vertex.u = u[k] << 16;
        vertex.v = v[k] << 16;
    }
}

constexpr int32_t kDecalU[4] = {8, 248, 248, 8}, kDecalV[4] = {248, 248, 8, 8};

// Decals take the plain colour of their kind, without the lighting that drops get.
void kindColours(int kind) {
    const SBloodColour& c = bloodColour(kind);
    fireVertexColours(0, 4, c.red, c.green, c.blue, 0xFFFF);
}

// Draws a splat; answers whether it has reached its final look.
// trunc(value), held to +-1000 so that any age converts.
int frameOf(float value) {
    // NaN also ends up at -1000. The limits matter for loaded pools: an age of 1e9 times 8 would
    // not fit an int.
    if (!(value > -1000.0f)) return -1000;
    return value < 1000.0f ? static_cast<int>(value) : 1000;
}

bool drawSplat(const CBloodSplat& splat) {
    // Eight frames a second, starting at frame 4. A wall splat passes frame 15 at an age of 1.5
    // seconds; the age of 2 given to loaded splats yields 20, which is final and held to frame 15.
    const int raw = frameOf(8.0f * splat.age + 4.0f);
    // A floor splat has a single picture, so it is final from its first drawing.
    const bool final = splat.onWall ? raw > 15 : true;
    const int frame = raw < 0 ? 0 : raw > 15 ? 15 : raw;
    const int variant = splat.variant & 3;
    gRenderer->setObjectPosition(splat.position.x, splat.position.y, splat.position.z);
    if (splat.onWall) {
        gFireRender.selectTexture(&gWallSplatTextures[variant][frame]);
        gRenderer->pushTransform(splat.pitch, splat.heading, splat.bank, nullptr);
        quadSetup(0, 0, 0x10000);
    } else {
        gFireRender.selectTexture(&gFloorSplatTextures[variant]);
        gRenderer->pushTransform(0.0f, 0.0f, 0.0f, nullptr);
        quadSetup(0, 0x10000, 0);
    }
    decalCorners(0.5f, !splat.onWall, kDecalU, kDecalV);
    gFireRender.setShade(0x8000);
    kindColours(splat.kind);
    // Submitted inside the splat's turn: the facing test takes the eye in the turned frame, where the
    // quad's normal is given.
    gFireRender.submit(kFireTranslucent, &gQuad.head);
    gRenderer->popTransform();
    return final;
}

bool drawPool(const CBloodPool& pool) {
    // At an age of 3.625 this gives 29, the first value past the last frame. process stops the age
    // exactly there, so a lower cap would keep pools from becoming final.
    const int raw = frameOf(8.0f * pool.age);
    const bool final = raw > 28;
    const int frame = raw < 0 ? 0 : raw > 28 ? 28 : raw;
    gFireRender.selectTexture(&gPoolTextures[pool.variant & 3][frame]);
    gRenderer->setObjectPosition(pool.position.x, pool.position.y, pool.position.z);
    gRenderer->pushTransform(0.0f, 0.0f, 0.0f, nullptr);
    // The half-size of 1.333 is the same one findBloodAt tests; change both together.
    decalCorners(1.333f, true, kDecalU, kDecalV);
    // The pop may come before the submit: the corners are already transformed, and with zero
    // angles the normal is the same in both frames.
    gRenderer->popTransform();
    gFireRender.setShade(0xFFFF);
    kindColours(pool.kind);
    gFireRender.submit(kFireTranslucent, &gQuad.head);
    return final;
}

// The corners are stored in world space, so the object position is the origin and no turn is
// needed. A print does not animate, so it is final at once.
bool drawFootstep(const CFootstep& print) {
    gFireRender.selectTexture(&gFootstepTexture);
    gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < 4; ++k) {
        int32_t p[3];
        print.corners[k].toFixed(p);
        SRenderVertex& vertex = gRenderVertices[k];
        transformObjectPoint(&vertex, p);
        vertex.u = kDecalU[k] << 16;
        vertex.v = kDecalV[k] << 16;
    }
    gFireRender.setShade(print.shade);
    if (print.bloody)
        kindColours(print.kind);
    else
        fireVertexColours(0, 4, 0x7FF, 0x7FF, 0x7FF, 0xFFFF);
    gFireRender.submit(kFireTranslucent, &gQuad.head);
    return true;
}

// One table's decal pass (see CGore::renderDecals).
template <class Table, class Draw> void decalPass(Table& table, int all, int mark, Draw draw) {
    for (int i = 0; i < table.count; ++i) {
        auto& record = table.records[i];
        // With all set, each record is drawn and nothing is marked. Otherwise records already in
        // the backdrop are skipped, and the rest are drawn until they are marked.
        if (all) {
            draw(record);
        } else if (!record.inBackdrop) {
            // draw must stand first, since it has to run even when mark is 0. An animating record
            // answers false and is drawn again on the next pass; it is marked only once its look
            // no longer changes.
            if (draw(record) && mark) record.inBackdrop = 1;
        }
    }
}

// The record may be a reused one, so the fields of its former splat are all overwritten.
void startFloorSplat(CBloodSplat& splat, const CVector& point, int kind) {
    splat.onWall = 0;
    splat.position = point;
    splat.variant = randomInt(0, 3);
    splat.age = 0.0f;
    fixedPoint(point, splat.fixedPosition);
    splat.fixedNormal[0] = 0;
    splat.fixedNormal[1] = 0xFFFF;
    splat.fixedNormal[2] = 0;
    splat.pitch = splat.heading = splat.bank = 0.0f;
    splat.inBackdrop = 0;
    splat.kind = kind;
}

// Expects a normal of length 1, as its fixed-point copy is scaled by 65536.
void startWallSplat(CBloodSplat& splat, const CVector& point, const CVector& n, int kind) {
    splat.onWall = 1;
    splat.position = point;
    // These angles turn the quad's own normal, +z, towards n: for n = (1, 0, 0) the pitch is 0 and
    // the heading a quarter turn.
    splat.pitch = -std::atan2(n.y, std::sqrt(n.x * n.x + n.z * n.z));
    splat.heading = std::atan2(n.x, n.z);
    splat.bank = 0.0f;
    splat.variant = randomInt(0, 3);
    splat.age = 0.0f;
    fixedPoint(point, splat.fixedPosition);
    splat.fixedNormal[0] = toFixed(n.x, 65536.0f);
    splat.fixedNormal[1] = toFixed(n.y, 65536.0f);
    splat.fixedNormal[2] = toFixed(n.z, 65536.0f);
    splat.inBackdrop = 0;
    splat.kind = kind;
}

// ---- block reading ----

class CBlockReader {
  public:
    // Borrows both pointers, which must outlive the reader. error may be null; the messages are
    // then dropped.
    CBlockReader(CInStream* s, std::string* e) : stream(s), error(e) {}

    // The next line into `line`; false (with the error) at the end.
    bool next(const char* what) {
        const int n = readStreamLine(stream, line, sizeof line);
        if (n < 0) return fail(std::string("the ") + what + " line is missing");
        return true;
    }
    // Returns false so that a caller can report and give up in one statement.
    bool fail(const std::string& text) {
        if (error) *error = "Can't load gore block: " + text + ".";
        return false;
    }
    // Parses the line with the format; every conversion must take and nothing but spaces may follow.
    template <class... Args> bool parse(const char* what, const char* format, int expected, Args*... args) {
        if (!next(what)) return false;
        char full[64];
        // %n stores how many characters were read and is not counted in sscanf's result. If
        // matching stops early, used stays at -1. For "%d,%d" and the line "1,2 x", got is 2 and
        // used is 3, and the x is then refused.
        std::snprintf(full, sizeof full, "%s%%n", format);
        int used = -1;
        const int got = std::sscanf(line, full, args..., &used);
        if (got != expected || used < 0) return fail(std::string("the ") + what + " line does not read");
        for (const char* p = line + used; *p; ++p)
            if (*p != ' ' && *p != '\t') return fail(std::string("the ") + what + " line does not read");
        return true;
    }
    // Each value finite and at most `limit` in size (positions must fit the renderer's fixed point).
    bool finite(const char* what, std::initializer_list<float> values, float limit = 8.0e6f) {
        // sscanf accepts "nan" and "inf" for %f, so both are turned away here. The default limit
        // of 8.0e6 times 256 is 2.048e9, still inside the int range.
        for (float v : values) {
            if (!std::isfinite(v)) return fail(std::string("a number of the ") + what + " is not finite");
            if (std::fabs(v) > limit)
                return fail(std::string("a number of the ") + what + " is out of range");
        }
        return true;
    }

    char line[256] = {};

  private:
    CInStream* stream;
    std::string* error;
};

// The pool is written only after its three lines have been read and checked, in the order in which
// save prints them.
bool readPool(CBlockReader& in, CBloodPool& pool) {
    CVector p;
    if (!in.parse("pool position", "%f,%f,%f", 3, &p.x, &p.y, &p.z)) return false;
    if (!in.finite("pool position", {p.x, p.y, p.z})) return false;
    int backdrop = 0, kind = 0, variant = 0, fx = 0, fy = 0, fz = 0;
    float age = 0;
    if (!in.parse("pool kind", "%d,%d", 2, &backdrop, &kind)) return false;
    if (!in.parse("pool variant", "%d,%f,%d,%d,%d", 5, &variant, &age, &fx, &fy, &fz)) return false;
    if (!in.finite("pool age", {age}, 1.0e9f)) return false;
    // The kind needs no such check, as bloodColour maps unknown kinds to 0.
    if (variant < 0 || variant > 3) return in.fail("a pool variant is outside 0..3");
    pool.position = p;
    pool.inBackdrop = backdrop;
    pool.kind = kind;
    pool.variant = variant;
    pool.age = age;
    pool.fixedPosition[0] = fx;
    pool.fixedPosition[1] = fy;
    pool.fixedPosition[2] = fz;
    return true;
}

// Reads the four lines save prints for a splat. The angles stand as pitch, bank, heading, which is
// not the order used in most calls here.
bool readSplat(CBlockReader& in, CBloodSplat& splat) {
    CVector p;
    if (!in.parse("splat position", "%f,%f,%f", 3, &p.x, &p.y, &p.z)) return false;
    if (!in.finite("splat position", {p.x, p.y, p.z})) return false;
    int onWall = 0, kind = 0, backdrop = 0;
    if (!in.parse("splat kind", "%d,%d,%d", 3, &onWall, &kind, &backdrop)) return false;
    float pitch = 0, bank = 0, heading = 0;
    if (!in.parse("splat angles", "%f,%f,%f", 3, &pitch, &bank, &heading)) return false;
    if (!in.finite("splat angles", {pitch, bank, heading}, 1000.0f)) return false;
    // The variant, then three values of the fixed position and three of the fixed normal.
    int v[7] = {};
    if (!in.parse("splat variant", "%d,%d,%d,%d,%d,%d,%d", 7, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                  &v[6]))
        return false;
    if (v[0] < 0 || v[0] > 3) return in.fail("a splat variant is outside 0..3");
    splat.position = p;
    splat.onWall = onWall;
    splat.kind = kind;
    splat.inBackdrop = backdrop;
    splat.pitch = pitch;
    splat.bank = bank;
    splat.heading = heading;
    splat.variant = v[0];
    for (int k = 0; k < 3; ++k) {
        splat.fixedPosition[k] = v[1 + k];
        splat.fixedNormal[k] = v[4 + k];
    }
    // A loaded splat shows its final look: the block holds no age.
    splat.age = 2.0f;
    return true;
}

// Checks the count before it is used to index a table: 33 pools for a capacity of 32 is an error,
// not a cut list.
bool readCount(CBlockReader& in, const char* what, int capacity, int* count) {
    if (!in.parse(what, "%d", 1, count)) return false;
    if (*count < 0 || *count > capacity)
        return in.fail(std::string("the ") + what + " " + std::to_string(*count) + " is outside 0.." +
                       std::to_string(capacity));
    return true;
}

} // namespace

// A kind outside 1 and 2 gets the first colour, so no value can index past the table.
const SBloodColour& bloodColour(int kind) {
    return kColours[(kind == 1 || kind == 2) ? kind : 0];
}

// Its constructor resets the tables and drops, so it must stay below their definitions in this
// file.
CGore gGore;

void CBloodParticle::start(const CVector& point, const CVector* v, int bloodKind) {
    kind = bloodKind;
    // Picks one of the sixteen cells of the drop texture; the trail uses the same one.
    textureCell = randomInt(0, 15);
    init(point, v);
}

int CBloodParticle::hitSurface(const CVector& n) {
    // Surfaces within about 26 degrees of level count as floor. All others, ceilings included, get
    // a wall splat turned to their normal.
    if (n.y > 0.9f)
        gGore.addFloorSplat(position, kind);
    else
        gGore.addWallSplat(position, n, kind);
    return 1;
}

void CBloodParticle::render() {
    int32_t p[3];
    position.toFixed(p);
    gRenderer->setObjectPosition(0.0f, 0.0f, 0.0f);
    SRenderVertex centre;
    transformObjectPoint(&centre, p);
    // Only the centre is tested; when it is outside, the trail is skipped too.
    if (isOutside(centre)) return;
    drawDrop(position, 0.1f, textureCell, kind);
    // The trail is found by running the flight backwards in three shrinking steps of 0.0175,
    // 0.01225 and about 0.0086 seconds. The half-sizes shrink likewise: 0.07, 0.049 and 0.0343.
    float t = 0.025f, size = 1.0f;
    CVector v = velocity, at = position;
    for (int k = 0; k < 3; ++k) {
        t *= 0.7f;
        // The velocity is taken back before the position, so each step uses the earlier velocity.
        v -= acceleration * t;
        size *= 0.7f;
        at -= v * t;
        drawDrop(at, 0.1f * size, textureCell, kind);
    }
}

CGore::CGore() {
    reset();
}

// Old records stay in memory; a count of zero is enough to hide them, and a life of zero frees a
// drop.
void CGore::reset() {
    gBloodDropNext = 0;
    for (CBloodParticle& drop : gBloodDrops)
        drop.life = 0.0f;
    gBloodSplats.count = gBloodSplats.next = 0;
    gBloodPools.count = gBloodPools.next = 0;
    gFootsteps.count = gFootsteps.next = 0;
}

void CGore::loadTextures() {
    gFireRender.selectTexture(&gBloodDropTexture);
    for (int v = 0; v < 4; ++v) {
        gFireRender.selectTexture(&gFloorSplatTextures[v]);
        for (STextureHandle& t : gWallSplatTextures[v])
            gFireRender.selectTexture(&t);
        for (STextureHandle& t : gPoolTextures[v])
            gFireRender.selectTexture(&t);
    }
    gFireRender.selectTexture(&gFootstepTexture);
}

void CGore::process() {
    for (CBloodParticle& drop : gBloodDrops)
        if (drop.life > 0.0f) drop.process();
    const float dt = gGameState->frameTime;
    for (int i = 0; i < gBloodSplats.count; ++i) {
        float& age = gBloodSplats.records[i].age;
        // The cap lies past the 1.5 seconds a wall splat needs to become final, and keeps the age
        // from growing without end.
        age = std::min(age + dt, 2.0f);
    }
    for (int i = 0; i < gBloodPools.count; ++i) {
        float& age = gBloodPools.records[i].age;
        age = std::min(age + dt, 3.625f);
    }
}

void CGore::renderParticles() {
    // The flag only hides the blood. process does not look at it, so drops and ages move on
    // meanwhile.
    if (!gGameState->bloodFlag || gRenderer->isShadowMode()) return;
    if (gSet) gSet->setLightingFrame(nullptr, nullptr, nullptr, nullptr, nullptr);
    gRenderer->getCameraAnglesFixed(gFacingAngles);
    gFacingAngles[1] = 0; // the fixed order is pitch, bank, heading
    quadSetup(0, 0, 0);
    gFireRender.selectTexture(&gBloodDropTexture);
    for (CBloodParticle& drop : gBloodDrops)
        if (drop.life > 0.0f) drop.render();
}

void CGore::renderDecals(int all, int mark) {
    if (!gGameState->bloodFlag) return;
    quadSetup(0, 0, 0);
    decalPass(gBloodSplats, all, mark, drawSplat);
    // drawSplat leaves the normal of the last splat in the shared quad, while drawPool sets none,
    // so the upward normal has to be restored here.
    quadSetup(0, 0x10000, 0);
    decalPass(gBloodPools, all, mark, drawPool);
    quadSetup(0, 0x10000, 0);
    decalPass(gFootsteps, all, mark, drawFootstep);
}

void CGore::spawnBloodParticle(const CVector& point, const CVector* velocity, int kind) {
    if (kind == kBloodNone) return;
    CBloodParticle& drop = gBloodDrops[gBloodDropNext];
    gBloodDropNext = (gBloodDropNext + 1) % kBloodDrops;
    drop.start(point, velocity, kind);
}

// Without a velocity the drops all start with none. Otherwise each keeps the given speed but turns
// by up to 45 degrees either way in pitch and heading.
void CGore::sprayBlood(const CVector& point, const CVector* velocity, int count, int kind) {
    if (kind == kBloodNone) return;
    if (!velocity) {
        for (int i = 0; i < count; ++i)
            spawnBloodParticle(point, nullptr, kind);
        return;
    }
    const CVector& v = *velocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero velocity would divide by zero; the direction then becomes zero, and so do the drops'
    // velocities.
    const CVector d = speed > 0.0f ? v * (1.0f / speed) : CVector(0, 0, 0);
    const float pitch0 = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    const float heading0 = std::atan2(d.x, d.z);
    for (int i = 0; i < count; ++i) {
        const float pitch = pitch0 + randomFloat(-kPi / 4, kPi / 4);
        const float heading = heading0 + randomFloat(-kPi / 4, kPi / 4);
        // Reverses the angle formulas above: pitch 0 and heading 0 give (0, 0, 1), so a speed of 2
        // gives a drop moving at (0, 0, 2).
        const CVector direction(std::sin(heading) * std::cos(pitch), -std::sin(pitch),
                                std::cos(heading) * std::cos(pitch));
        const CVector drop = direction * speed;
        spawnBloodParticle(point, &drop, kind);
    }
}

void CGore::addBloodPool(const CVector& point, int kind) {
    if (kind == kBloodNone) return;
    CBloodPool& pool = gBloodPools.take();
    pool.variant = randomInt(0, 3);
    // The pool lies on the set's floor below the point, or at the point's own height when there is
    // no set.
    const float floor = gSet ? gSet->getFloorHeight(point, 0.0f) : point.y;
    // Lifted by 0.1 so that it does not share a plane with the floor: a floor at 2 puts the pool
    // at 2.1.
    pool.position = CVector(point.x, floor + 0.1f, point.z);
    pool.age = 0.0f;
    fixedPoint(pool.position, pool.fixedPosition);
    pool.kind = kind;
    pool.inBackdrop = 0;
}

void CGore::addFloorSplat(const CVector& point, int kind) {
    // Tested before take, so that no record is used up for nothing.
    if (kind == kBloodNone) return;
    startFloorSplat(gBloodSplats.take(), point, kind);
}

void CGore::addWallSplat(const CVector& point, const CVector& normal, int kind) {
    if (kind == kBloodNone) return;
    startWallSplat(gBloodSplats.take(), point, normal, kind);
}

// Lays a square of side 1, turned by the heading, onto the ground one corner at a time. Unlike the
// other calls it does not refuse kBloodNone, since prints without blood are kept too.
void CGore::addFootstep(const CVector& p, const CVector& orientation, int surfaceKind, int shade,
                        int bloodKind) {
    CFootstep& print = gFootsteps.take();
    const float s = 0.5f * std::sin(orientation.y), c = 0.5f * std::cos(orientation.y);
    static const float kEx[4] = {1, -1, -1, 1}, kEz[4] = {1, 1, -1, -1};
    for (int i = 0; i < 4; ++i) {
        const float x = p.x + s * kEz[i] - c * kEx[i];
        const float z = p.z + c * kEz[i] + s * kEx[i];
        CVector normal(0, 1, 0);
        int ground = 0;
        const float t =
            gWorldGrid.castSegment(CVector(x, p.y + 1.0f, z), CVector(x, p.y - 3.0f, z), &normal, &ground);
        // A corner over a hole lies at the point's own height rather than floating 5 units up.
        const float fraction = (t >= 0.0f && t <= 1.0f) ? t : 0.25f;
        // The ray runs from 1 above to 3 below, so a fraction of 0.25 is the point's own height.
        // The extra twelfth raises the print off the ground.
        print.corners[i] = CVector(x, p.y + 1.0f - 4.0f * fraction + 1.0f / 12.0f, z);
    }
    // A corner more than 0.5 away from corner 0 in height, as at a step, takes corner 0's height,
    // so the print is not stretched over the edge.
    for (int i = 1; i < 4; ++i)
        if (std::fabs(print.corners[i].y - print.corners[0].y) > 0.5f)
            print.corners[i].y = print.corners[0].y;
    print.inBackdrop = 0;
    print.shade = shade;
    print.bloody = surfaceKind == 11 ? 1 : 0;
    print.kind = bloodKind;
}

// Tests boxes, not distances, and takes pools before splats. The age plays no part: a new pool
// counts at full size. kind may be null and is left alone when nothing is found.
int CGore::findBloodAt(const CVector& point, int* kind) {
    for (int i = 0; i < gBloodPools.count; ++i) {
        const CBloodPool& pool = gBloodPools.records[i];
        const CVector d = point - pool.position;
        if (std::fabs(d.y) <= 0.5f && std::fabs(d.x) <= 1.333f && std::fabs(d.z) <= 1.333f) {
            if (kind) *kind = pool.kind;
            return 1;
        }
    }
    for (int i = 0; i < gBloodSplats.count; ++i) {
        const CBloodSplat& splat = gBloodSplats.records[i];
        if (splat.onWall) continue;
        const CVector d = point - splat.position;
        if (std::fabs(d.x) <= 0.5f && std::fabs(d.y) <= 0.5f && std::fabs(d.z) <= 0.5f) {
            if (kind) *kind = splat.kind;
            return 1;
        }
    }
    return 0;
}

CVantorActor* CGore::createFlies(const CVector& point, int gatherCount, float rate, const CVector* boxSize) {
    // The nothrow form returns null on failure, which is what the test below relies on; plain new
    // would throw.
    CFlies* flies = new (std::nothrow) CFlies;
    if (!flies) FATAL("Can't create flies!");
    flies->position = point;
    flies->setIndex = gMissionActors->currentSet;
    flies->count = 0;
    flies->gatherCount = gatherCount;
    // rate is per minute, so 30 gives 2 seconds. It must not be zero.
    flies->gatherTime = 60.0f / rate;
    if (boxSize) flies->boxSize = *boxSize;
    flies->setup();
    gMissionActors->makeUniqueActorName(flies);
    gMissionActors->addActor(flies);
    return flies;
}

CVantorActor* CGore::createFliesOnBody(CVantorActor* actor, int gatherCount, float rate,
                                       const CVector* boxSize) {
    CVantorActor* swarm = createFlies(actor->position, gatherCount, rate, boxSize);
    // createFlies puts the swarm in the current set, but the body may belong to another, so the
    // body's set replaces it.
    swarm->setIndex = actor->setIndex;
    // The cast is valid because createFlies makes a CFlies.
    static_cast<CFlies*>(swarm)->followActor = actor;
    return swarm;
}

// The line order and formats must match readPool, readSplat and load. Drops and footprints are not
// written.
int CGore::save(COutStream* stream) {
    bool ok = printStream(stream, "--- Gore ---\n") >= 0;
    // Once a write has failed the result stays false, although the later lines are still
    // attempted.
    auto put = [&](int result) { ok = ok && result >= 0; };
    put(printStream(stream, "%d\n", gBloodPools.count));
    for (int i = 0; i < gBloodPools.count; ++i) {
        const CBloodPool& p = gBloodPools.records[i];
        put(printStream(stream, "%f,%f,%f\n", p.position.x, p.position.y, p.position.z));
        put(printStream(stream, "%d,%d\n", p.inBackdrop, p.kind));
        put(printStream(stream, "%d,%f,%d,%d,%d\n", p.variant, p.age, p.fixedPosition[0], p.fixedPosition[1],
                        p.fixedPosition[2]));
    }
    put(printStream(stream, "%d\n", gBloodSplats.count));
    for (int i = 0; i < gBloodSplats.count; ++i) {
        const CBloodSplat& s = gBloodSplats.records[i];
        put(printStream(stream, "%f,%f,%f\n", s.position.x, s.position.y, s.position.z));
        put(printStream(stream, "%d,%d,%d\n", s.onWall, s.kind, s.inBackdrop));
        put(printStream(stream, "%f,%f,%f\n", s.pitch, s.bank, s.heading));
        put(printStream(stream, "%d,%d,%d,%d,%d,%d,%d\n", s.variant, s.fixedPosition[0], s.fixedPosition[1],
                        s.fixedPosition[2], s.fixedNormal[0], s.fixedNormal[1], s.fixedNormal[2]));
    }
    return ok ? 1 : 0;
}

int CGore::load(CInStream* stream, std::string* error) {
    reset();
    CBlockReader in(stream, error);
    skipStreamSpace(stream);
    // A heading line must be there, but its text is not compared.
    bool ok = in.next("heading");
    int pools = 0, splats = 0;
    ok = ok && readCount(in, "pool count", 32, &pools);
    for (int i = 0; ok && i < pools; ++i)
        ok = readPool(in, gBloodPools.records[i]);
    ok = ok && readCount(in, "splat count", 2000, &splats);
    for (int i = 0; ok && i < splats; ++i)
        ok = readSplat(in, gBloodSplats.records[i]);
    // The counts are still zero at this point, so half-read records do not show, and a failed load
    // leaves the gore empty.
    if (!ok) {
        reset();
        return 0;
    }
    gBloodPools.count = pools;
    // Recording goes on after the loaded records: 20 pools give slot 20, while a full table of 32
    // starts again at 0.
    gBloodPools.next = pools == 32 ? 0 : pools;
    gBloodSplats.count = splats;
    gBloodSplats.next = splats == 2000 ? 0 : splats;
    return 1;
}
