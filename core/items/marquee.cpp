/*
 * Moves a cycle position along with time and draws a glowing sprite at each course key that the
 * position makes lit. setup loads the course and measures a box around its keys, and process
 * advances param, from which isBulbLit works out each bulb afresh, so no per-bulb state is kept.
 * render draws nothing itself: it stores in visible whether the box is in view, and
 * renderSecondPass relies on that value, so render has to run first. The sprites are built in the
 * shared gRenderVertices array and drawn through the function table gMarqueeRender.
 */
#include "core/items/marquee.h"

#include "core/actor/property_io.h"
#include "core/base/console.h"
#include "core/fire/fire.h"
#include "core/model/keyframed_model.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/fixed/render_vertex.h"
#include "engine/render/renderer.h"

#include <cmath>

IMPLEMENT_ACTOR_TYPE(CMarquee, CVantorActor, 1)

namespace {

void selectSpark() {
    CVR::texture(&gSparkTextures[0]); // "SPARK.RAW"
}
void additive(int on) {
    gRenderer->setAdditive(on);
}
void shade(int32_t level) {
    gRenderer->setShade(level);
}
int poly(const SPolyRecord* record, int32_t mode) {
    return gRenderer->texturedPoly(record, mode);
}
const SMarqueeRenderHooks kDefaultHooks = {selectSpark, additive, shade, poly};

// Texel coordinates of the sprite's corners: the inner part of the texture, 16.16.
constexpr int32_t kTexelLow = 8 << 16, kTexelHigh = 248 << 16;

// A corner of the sprite about the projected centre, moved by (sx, sy) half sizes on the screen. Its camera
// point is moved to match, so the clipper treats a corner past the window's edge like any other vertex.
void spriteCorner(const SRenderVertex& centre, int sx, int sy, SRenderVertex& out) {
    // The copy gives the corner the centre's depth. Only the position, the clip result and the
    // texel coordinates are changed below.
    out = centre;
    const int64_t z = centre.z;
    // A scale of zero would divide by zero, so the camera point then keeps the centre's x. The
    // product is formed in 64 bits because kBulbHalfSize is 524288, which overflows 32 bits once z
    // reaches 4096.
    if (ClipWindow.xScale)
        out.x = static_cast<int32_t>(centre.x + sx * (int64_t{kBulbHalfSize} * z / ClipWindow.xScale));
    if (ClipWindow.yScale)
        out.y = static_cast<int32_t>(centre.y + sy * (int64_t{kBulbHalfSize} * z / ClipWindow.yScale));
    uint32_t clip = 0;
    // The view holds the points with x and y between -z and z. A corner exactly on an edge counts
    // as inside.
    if (out.x > out.z) clip |= kClipOutside | kClipRight;
    if (static_cast<int64_t>(out.x) < -z) clip |= kClipOutside | kClipLeft;
    if (out.y > out.z) clip |= kClipOutside | kClipBottom;
    if (static_cast<int64_t>(out.y) < -z) clip |= kClipOutside | kClipTop;
    if (clip) {
        // screenX has two uses: it carries the clip flags for a corner outside the view and a
        // 16.16 pixel position for one inside.
        out.screenX = static_cast<int32_t>(clip);
    } else {
        out.screenX = centre.screenX + sx * kBulbHalfSize;
        out.screenY = centre.screenY + sy * kBulbHalfSize;
    }
    out.u = sx < 0 ? kTexelLow : kTexelHigh;
    out.v = sy < 0 ? kTexelLow : kTexelHigh;
}

} // namespace

// A changeable copy of the defaults. The constant table stays as it was, so the defaults can be
// put back after a replacement.
SMarqueeRenderHooks gMarqueeRender = kDefaultHooks;

const SMarqueeRenderHooks& defaultMarqueeRenderHooks() {
    return kDefaultHooks;
}

CMarquee::CMarquee() {
    // The set draws its second pass: the bulbs are translucent.
    drawSecondPass = 1;
}

int CMarquee::isRunning() const {
    // The negated comparison also catches NaN. process divides by totalTime only after this test
    // has passed.
    if (!(totalTime > 0.0f)) return 0;
    return type != 0 || phase >= 1;
}

void CMarquee::setup() {
    CVantorActor::setup();
    course.load(courseName);
    // The box starts inside out, so the first key replaces both corners. A course without keys
    // leaves it that way.
    bounds.min = CVector(9999.9f, 9999.9f, 9999.9f);
    bounds.max = CVector(-9999.9f, -9999.9f, -9999.9f);
    for (int i = 0; i < course.keyCount; ++i) {
        CVector p, a;
        course.getFrame(static_cast<float>(i), &p, &a);
        bounds.min =
            CVector(std::fmin(bounds.min.x, p.x), std::fmin(bounds.min.y, p.y), std::fmin(bounds.min.z, p.z));
        bounds.max =
            CVector(std::fmax(bounds.max.x, p.x), std::fmax(bounds.max.y, p.y), std::fmax(bounds.max.z, p.z));
    }
    // The cycle starts from zero here, whatever param held before.
    param = 0.0f;
    if (type == 0 && phase < 1)
        gConsole->printf("CMarquee::setup - %s: phase %d leaves every bulb lit\n", name, phase);
    if (!(totalTime > 0.0f))
        gConsole->printf("CMarquee::setup - %s: totalTime %g holds the bulbs still\n", name, totalTime);
}

// The two types use totalTime differently. Type 1 runs through the whole row in that time: 20 keys
// in 10 seconds is 2 bulbs a second. Type 0 moves one step in that time, so its pattern repeats
// after phase steps, 30 seconds for phase 3 and totalTime 10.
void CMarquee::process(float dt) {
    if (!isRunning()) return;
    if (type == 1) {
        const float keys = static_cast<float>(course.keyCount);
        param += dt * keys / totalTime;
        if (param > keys) param -= keys;
    } else if (type == 0) {
        param += dt / totalTime;
        if (param > static_cast<float>(phase)) param -= static_cast<float>(phase);
    }
}

// With type 1 and param 2.5, n is 2 and bulbs 0 and 1 are lit. With type 0, phase 3 and param 1.7,
// n is 1 and bulbs 2, 5, 8 are dark; at n = 2 the dark ones are 1, 4, 7, so the gaps move towards
// lower keys.
int CMarquee::isBulbLit(int i) const {
    // The position may come from a file: any value picks some bulbs and never overflows.
    const int64_t n = saturateToInt(param);
    if (type == 1) return i < n;
    // phase is tested first because the remainder cannot be taken by zero.
    if (type == 0) return phase < 1 || (n + i) % phase != 0;
    return 0;
}

int CMarquee::render() {
    // Leaving before visible is written keeps the answer of the last ordinary pass.
    if (gRenderer->isShadowMode()) return 0;
    pushTransform();
    visible = bounds.isVisible(false) ? 1 : 0;
    popTransform();
    return visible;
}

int CMarquee::renderSecondPass() {
    if (!visible || gRenderer->isShadowMode()) return 0;
    gMarqueeRender.selectSpark();
    gMarqueeRender.setAdditive(1);
    gMarqueeRender.setShade(0xFFFF);
    // The renderer gets only the address of head, so the four indices have to follow it directly
    // in memory.
    struct {
        SPolyRecord head;
        int32_t index[4];
    } quad{};
    quad.head.count = 4;
    const int first = 0; // the centre, then the corners
    for (int k = 0; k < 4; ++k)
        quad.index[k] = first + 1 + k;
    // Each lit bulb reuses the same five vertices, so its quad is drawn before the next one is
    // built.
    for (int i = 0; i < course.keyCount; ++i) {
        if (!isBulbLit(i)) continue;
        CVector local, angles;
        course.getFrame(static_cast<float>(i), &local, &angles);
        const CVector world = localToWorld(local);
        const int32_t point[3] = {static_cast<int32_t>(world.x * 256.0f),
                                  static_cast<int32_t>(world.y * 256.0f),
                                  static_cast<int32_t>(world.z * 256.0f)};
        SRenderVertex& centre = gRenderVertices[first];
        if (transformWorldPoint(&centre, point)) continue; // outside the view
        // The corners go round the square in order; another order could make the quad cross
        // itself.
        const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k)
            spriteCorner(centre, corners[k][0], corners[k][1], gRenderVertices[first + 1 + k]);
        gMarqueeRender.texturedPoly(&quad.head, kBulbRenderMode);
    }
    // The blending switch belongs to the shared renderer, so it is turned off again for whatever
    // is drawn next.
    gMarqueeRender.setAdditive(0);
    return 1;
}

void CMarquee::archive() {
    CVantorActor::archive();
    propString(courseName, sizeof courseName, "courseName");
    propFloat(&totalTime, "totalTime");
    propFloat(&param, "param");
    propInt(&phase, "phase");
    propInt(&type, "type");
}
