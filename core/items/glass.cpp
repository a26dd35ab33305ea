/*
 * Builds a pane as a grid of textured cells, then draws it, breaks it and answers beams that hit
 * it. setup() fills the vertex and face tables that drawMesh() and drawPane() use, so it must run
 * before either. shatter() sets the shattered flag once and passes the pane's quad to breakQuad(),
 * which turns it into particles; from then on both live passes skip the pane. Background panes
 * skip those passes from the start and are drawn through renderToBackground(), while a broken
 * mirror is still drawn by drawPane().
 */
#include "core/items/glass.h"

#include "core/actor/property_io.h"
#include "core/base/fatal.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/fire/fire_render.h"
#include "core/items/prop_draw.h"
#include "core/math/random.h"
#include "core/set/set.h"
#include "engine/2d/buffer_ops.h"
#include "engine/raster/texture_cache.h"
#include "engine/render/renderer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

IMPLEMENT_ACTOR_TYPE(CGlass, CVantorActor, 6)

namespace {

void setTextureName(STextureHandle* handle, const char* name) {
    std::snprintf(handle->name, sizeof handle->name, "%s", name);
    // The hint is reset with the name so that nothing kept for the former texture goes with the
    // new one.
    handle->hint = 0;
}

bool isNone(const char* text) {
    return strcasecmp(text, "none") == 0;
}

// Cells along a side: one per two units and one more, 1..4; a size from a file that is negative or not
// finite gives one cell.
int cellsAlong(float size) {
    // A side of 4 units gives 3 cells, and 6 units or more gives 4. The limits are compared as
    // floats before the cast, because converting an out-of-range float to int is undefined; the
    // negated test also catches NaN.
    const float cells = size * 0.5f + 1.0f;
    if (!(cells >= 1.0f)) return 1;
    return cells >= static_cast<float>(kGlassMaxCells) ? kGlassMaxCells : static_cast<int>(cells);
}

// A texture name from a file, as a text property.
void propTextureName(STextureHandle* handle, const char* description) {
    // The property works on a terminated copy. The handle is rewritten only if the name changed,
    // so an unchanged one keeps its hint.
    char name[sizeof handle->name];
    std::memcpy(name, handle->name, sizeof name);
    name[sizeof name - 1] = 0;
    propString(name, sizeof name, description);
    if (std::strcmp(name, handle->name) != 0) setTextureName(handle, name);
}

} // namespace

CGlass* asGlass(CVantorActor* actor) {
    // Walks from the actor's own class up through its parents; a null actor skips the loop and
    // gives null.
    for (const SActorType* t = actor ? actor->getActorType() : nullptr; t; t = t->parent)
        if (t == &CGlass::actorType) return static_cast<CGlass*>(actor);
    return nullptr;
}

CGlass::CGlass() {
    setTextureName(&glassTexture, "HEADLITE.RAW");
    setTextureName(&brokenTexture, "7YEARS.RAW");
}

void CGlass::setup() {
    CVantorActor::setup();
    gPropDraw.selectTexture(&glassTexture);
    const float width = glassSize.x, height = glassSize.y;
    cellsX = cellsAlong(width);
    cellsY = cellsAlong(height);
    // Neighbouring cells share vertices, so each side has one more than its cells: 4 by 4 cells
    // need 25 vertices and 16 faces, exactly the table sizes.
    vertexCount = (cellsX + 1) * (cellsY + 1);
    faceCount = cellsX * cellsY;
    // The caps keep within both tables; the check stays for a change of the caps.
    if (vertexCount > kGlassMaxVertices || faceCount > kGlassMaxFaces)
        FATAL("CGlass::setup - Too many verticies(%d) or faces(%d)!", vertexCount, faceCount);
    for (int i = 0; i <= cellsY; ++i)
        for (int j = 0; j <= cellsX; ++j) {
            const int n = i * (cellsX + 1) + j;
            vertices[n] = CVector(-width * 0.5f + static_cast<float>(j) * width / static_cast<float>(cellsX),
                                  static_cast<float>(i) * height / static_cast<float>(cellsY), 0.0f);
            // Texture coordinates run from 2 to 254, keeping off the texture's edge: with 4 cells,
            // column 1 gets 63 + 2 = 65. v runs the other way, 254 at the base and 2 at the top.
            vertexU[n] =
                (static_cast<int32_t>(static_cast<float>(j) / static_cast<float>(cellsX) * 252.0f) + 2) << 16;
            vertexV[n] =
                (static_cast<int32_t>(static_cast<float>(cellsY - i) / static_cast<float>(cellsY) * 252.0f) +
                 2)
                << 16;
        }
    for (int r = 0; r < cellsY; ++r)
        for (int c = 0; c < cellsX; ++c) {
            SGlassFace& face = faces[r * cellsX + c];
            const int k = r * (cellsX + 1) + c;
            // The corners go round the cell, not row by row: with 3 cells across, cell 0 uses
            // vertices 0, 1, 5, 4.
            const int corner[4] = {k, k + 1, k + cellsX + 2, k + cellsX + 1};
            face.head.opcode = 0;
            face.head.count = 4;
            for (int q = 0; q < 4; ++q)
                face.corners[q] = {corner[q], vertexU[corner[q]], vertexV[corner[q]]};
        }
    if (mirrorFlag) {
        CVector c[4];
        cornersInWorld(c, false);
        mirror.setCorners(c[0], c[1], c[2], c[3]);
    }
    // An opacity of exactly 65000 still sets the flag, so render() leaves that pane to the second
    // pass and draws those from 65001 up.
    drawSecondPass = opacity <= 65000 ? 1 : 0;
    // "none" becomes an empty string, so one test covers both; without an event, process() has
    // nothing to wait for.
    if (isNone(breakEvent)) breakEvent[0] = 0;
    if (!breakEvent[0]) dontProcess = 1;
    backgroundDirty = 0;
    // The partner replaces the broken texture only while that still has its default name, so a
    // texture chosen in the file is kept. For example, factwin.raw gets factwinx.raw.
    if (backgroundFlag && std::strcmp(brokenTexture.name, "7YEARS.RAW") == 0) {
        static const char* const kPartners[][2] = {{"factwin.raw", "factwinx.raw"},
                                                   {"dockwin.raw", "dockwinx.raw"},
                                                   {"windo10.raw", "windo10x.raw"},
                                                   {"windo11.raw", "windo11x.raw"}};
        for (const auto& pair : kPartners)
            if (strcasecmp(glassTexture.name, pair[0]) == 0) setTextureName(&brokenTexture, pair[1]);
    }
}

// The mirror's origin and corners (shardOrder false), or the shards' corner order, in the world.
void CGlass::cornersInWorld(CVector out[4], bool shardOrder) const {
    const float w = glassSize.x * 0.5f, h = glassSize.y;
    // Both orders go round the pane, from the +x corner at the base, but in opposite directions.
    // The u and v lists in shatter() follow the shard order, so the two must be changed together.
    const CVector mirrorOrder[4] = {{w, 0, 0}, {-w, 0, 0}, {-w, h, 0}, {w, h, 0}};
    const CVector shards[4] = {{w, 0, 0}, {w, h, 0}, {-w, h, 0}, {-w, 0, 0}};
    // localToWorldDir() turns a direction only, so the position is added afterwards.
    for (int k = 0; k < 4; ++k)
        out[k] = localToWorldDir(shardOrder ? shards[k] : mirrorOrder[k]) + position;
}

void CGlass::process(float) {
    if (shattered) {
        dontProcess = 1;
        return;
    }
    if (gEventList.testCondition(breakEvent)) shatter(position);
}

// Background drawing asks for textured faces, which skip the set's lighting; the live passes use
// translucent faces lit by the set. The vertices are converted and rotated before any face is
// drawn, since faces refer to them by index.
int CGlass::drawMesh(int32_t shadeLevel, bool texturedFaces, STextureHandle* texture) {
    pushTransform();
    const int visible = getLocalBox().isVisible(false) ? 1 : 0;
    if (visible) {
        gPropDraw.selectTexture(texture);
        for (int n = 0; n < vertexCount; ++n)
            vertices[n].toFixed(fixedVertices[n]);
        if (gSet) gSet->rotateVerticies(vertexCount, fixedVertices);
        gPropDraw.setShade(shadeLevel);
        if (!texturedFaces && gSet)
            gSet->lightVerticies(vertexCount, faceCount, faces, fixedVertices, 4, nullptr);
        for (int f = 0; f < faceCount; ++f) {
            if (texturedFaces)
                gPropDraw.texturedFace(&faces[f].head, 0xC1);
            else
                gPropDraw.translucentFace(&faces[f].head);
        }
    }
    popTransform();
    return visible;
}

int CGlass::render() {
    if (backgroundFlag || drawSecondPass || opacity < 65000 || shattered || gRenderer->isShadowMode())
        return 0;
    // The product is taken in 64 bits: 65535 times an opacity of 65535 does not fit in 32.
    return drawMesh(static_cast<int32_t>(int64_t{0xFFFF - fireFogAt(position)} * opacity / 65536), false,
                    &glassTexture);
}

int CGlass::renderSecondPass() {
    if (backgroundFlag || opacity == 0 || shattered || gRenderer->isShadowMode()) return 0;
    // The shade level is the opacity reduced by fire fog: an opacity of 0x8000 without fog gives
    // 32767.
    return drawMesh(static_cast<int32_t>(int64_t{0xFFFF - fireFogAt(position)} * opacity / 65536), false,
                    &glassTexture);
}

void CGlass::renderToBackground(int flag) {
    if (backgroundFlag) {
        // A call with flag 0 draws only when shatter() has marked the pane dirty; any other flag
        // redraws it regardless.
        if (!flag && !backgroundDirty) return;
        backgroundDirty = 0;
        drawMesh(0xFFFF, true, shattered ? &brokenTexture : &glassTexture);
        return;
    }
    if (flag && shattered && mirrorFlag) drawPane();
}

void CGlass::drawPane() {
    pushTransform();
    if (getLocalBox().isVisible(false)) {
        const int shadow = gRenderer->isShadowMode();
        // Shadow mode is lifted just for the texture selection and put back at once.
        if (shadow) gRenderer->setShadowMode(0);
        gPropDraw.selectTexture(&brokenTexture);
        if (shadow) gRenderer->setShadowMode(1);
        for (int n = 0; n < vertexCount; ++n) {
            vertices[n].toFixed(fixedVertices[n]);
            // Vertex n goes into render slot n because the face corners hold these same indices.
            // Full shade in all three channels leaves the set's lighting out.
            SRenderVertex& vertex = gRenderVertices[n];
            transformObjectPoint(&vertex, fixedVertices[n]);
            vertex.shade = vertex.green = vertex.blue = 0xFFFF;
        }
        gPropDraw.setShade(opacity);
        for (int f = 0; f < faceCount; ++f)
            gPropDraw.cutoutFace(&faces[f].head);
    }
    popTransform();
}

CBoundingBox3D CGlass::getLocalBox() {
    return {{-glassSize.x * 0.5f, -0.1f, -glassSize.z * 0.5f},
            {glassSize.x * 0.5f, glassSize.y + 0.1f, glassSize.z * 0.5f}};
}

// A broken mirror keeps its box; other panes let things through once shattered, and the query
// itself then sets collisionOff.
CollisionType CGlass::getCollisionInfo(SCollisionInfo*) {
    if (!shattered || mirrorFlag) return eCollisionBox;
    collisionOff = 1;
    return eCollisionNone;
}

void CGlass::getParticleResponse(SLaserBeamParams* beam) {
    CVantorActor::getParticleResponse(beam);
    if (!mirrorFlag) {
        // The share let through is what the opacity leaves: 0x8000 gives 0.5.
        beam->passThrough = 1.0f - static_cast<float>(opacity) / 65536.0f;
        return;
    }
    if (!shattered) {
        beam->reflection = 1.0f;
        return;
    }
    // Called for its effect on gTextureSide and gTexturePixels, which are read below.
    const uint8_t* pixels = selectTexture(&brokenTexture);
    (void)pixels;
    const int side = gTextureSide;
    if (side <= 0 || !gTexturePixels) return;
    // A hit point that is not finite reads texel 0.
    const auto texel = [side](float value) {
        const float scaled = value * static_cast<float>(side);
        if (!(scaled >= 0.0f)) return 0;
        return scaled >= static_cast<float>(side - 1) ? side - 1 : static_cast<int>(scaled);
    };
    // Local x runs from minus to plus half the width, so adding 0.5 brings it to 0..1: x = 1 on a
    // pane 4 wide is 0.75, texel 48 of 64. v is turned over because y rises from the base; y = 0
    // gives 64, limited to 63.
    const int u = texel(beam->localHit.x / glassSize.x + 0.5f);
    const int v = texel(1.0f - beam->localHit.y / glassSize.y);
    const size_t index = static_cast<size_t>(v) * static_cast<size_t>(side) + static_cast<size_t>(u);
    const bool clear = gTextureTrueColor ? reinterpret_cast<const uint32_t*>(gTexturePixels)[index] == 0
                                         : gTexturePixels[index] == 0;
    // A zero texel is a clear spot of the cracked texture and reflects fully; elsewhere the base
    // class's response stands.
    if (clear) beam->reflection = 1.0f;
}

int CGlass::isBreakable() {
    if (!breakableCondition[0] || isNone(breakableCondition)) return 0;
    return gEventList.testCondition(breakableCondition) ? 1 : 0;
}

void CGlass::shatter(const CVector&) {
    if (shattered) return;
    shattered = 1;
    // This comes before the texture is selected, so that a mirror's shards are cut from the
    // cracked texture and are opaque.
    if (mirrorFlag) {
        opacity = 0xFFFF;
        setTextureName(&glassTexture, "7YEARS.RAW");
        if (gSet) gSet->requestCameraRefresh();
    }
    gPropDraw.selectTexture(&glassTexture);
    selectTexture(&glassTexture);
    // The inset depends on gTextureSide, which the selectTexture() call just above has set for
    // this texture.
    const int32_t low = (gTextureSide == 64 ? 8 : 2) << 16, high = (gTextureSide == 64 ? 248 : 254) << 16;
    CVector corners[4];
    cornersInWorld(corners, true);
    const int32_t u[4] = {low, low, high, high}, v[4] = {high, low, low, high};
    breakQuad(corners, u, v, 0);
    playSfx("glass-1.wav@2.0");
    if (backgroundFlag) {
        if (gSet) gSet->markActorMoved(this);
        // Makes the next renderToBackground(0) draw the broken texture over the whole one.
        backgroundDirty = 1;
    }
}

// Splits the quad into four until depth 3, where each of the 64 pieces has an even chance of
// stopping, and ends at depth 4. Starting from depth 0 this gives between 128 and 512 triangles.
int CGlass::breakQuad(const CVector corners[4], const int32_t u[4], const int32_t v[4], int depth) {
    if (depth >= 4 || (depth == 3 && randomChance(0.5f))) {
        SLongTextureHandle texture;
        std::snprintf(texture.name, sizeof texture.name, "%s", glassTexture.name);
        const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& t : tris) {
            const CVector c[3] = {corners[t[0]], corners[t[1]], corners[t[2]]};
            const int32_t tu[3] = {u[t[0]], u[t[1]], u[t[2]]}, tv[3] = {v[t[0]], v[t[1]], v[t[2]]};
            spawnGlassParticle(c, tu, tv, &texture, opacity);
        }
        return 2;
    }
    // Edge midpoints 0-1, 1-2, 2-3, 3-0 and the centre.
    CVector mid[4], centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
    int32_t mu[4], mv[4];
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        mid[k] = (corners[k] + corners[n]) * 0.5f;
        mu[k] = static_cast<int32_t>((int64_t{u[k]} + u[n]) / 2);
        mv[k] = static_cast<int32_t>((int64_t{v[k]} + v[n]) / 2);
    }
    const int32_t cu = static_cast<int32_t>((int64_t{u[0]} + u[1] + u[2] + u[3]) / 4);
    const int32_t cv = static_cast<int32_t>((int64_t{v[0]} + v[1] + v[2] + v[3]) / 4);
    int shards = 0;
    for (int k = 0; k < 4; ++k) {
        const int p = (k + 3) % 4; // the midpoint before corner k
        // Each quarter goes round the same way as its parent: for corner 0 it is the corner,
        // midpoint 0-1, the centre and midpoint 3-0. Its u and v must be listed in the same order.
        const CVector q[4] = {corners[k], mid[k], centre, mid[p]};
        const int32_t qu[4] = {u[k], mu[k], cu, mu[p]}, qv[4] = {v[k], mv[k], cv, mv[p]};
        shards += breakQuad(q, qu, qv, depth + 1);
    }
    return shards;
}

void CGlass::archive() {
    CVantorActor::archive();
    const int version = loadedVersion;
    propVector(&glassSize, "glassSize");
    propTextureName(&glassTexture, "glassTexture");
    // A file too old to hold a property leaves the member as it is. The mesh is not stored, as
    // setup() rebuilds it from glassSize.
    if (version >= 2) propInt(&opacity, "opacity");
    if (version >= 3) {
        propInt(&shattered, "shattered");
        propString(breakEvent, sizeof breakEvent, "breakEvent");
    }
    if (version >= 4) propInt(&mirrorFlag, "mirrorFlag");
    if (version >= 5) propString(breakableCondition, sizeof breakableCondition, "breakableCondition");
    if (version >= 6) {
        propInt(&backgroundFlag, "backgroundFlag");
        propTextureName(&brokenTexture, "brokenTexture");
    }
}
