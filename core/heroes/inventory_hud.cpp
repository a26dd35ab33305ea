// The heads-up display of the local hero's inventory: the art, the boxes with counts, icons and
// descriptions, the health bar, the battery gauge, the hint and the compass, and the boxes' backdrops with
// the item models drawn in their viewports.
#include "core/actor/hero_inventory.h"
#include "core/actor/inventory.h"
#include "core/actor/inventory_display.h"
#include "core/actor/mission_actors.h"
#include "core/actor/weapon.h"
#include "core/base/game_state.h"
#include "core/character/hero.h"
#include "core/font/font_set.h"
#include "core/font/vfont.h"
#include "core/items/ammo.h"
#include "core/items/box_actor.h"
#include "core/items/filmreel.h"
#include "core/items/gun.h"
#include "core/items/light_gun.h"
#include "core/items/pickups.h"
#include "core/items/shotgun.h"
#include "core/items/tommy_gun.h"
#include "core/model/keyframed_model.h"
#include "core/set/hero_item_models.h"
#include "core/set/set.h"
#include "engine/2d/alpha_bitmap.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/renderer.h"
#include "support/message/message.h"
#include "wincore/display/frame_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Draws the local hero's inventory in two passes, which share gArt and the measurements from
// layoutFor. drawHud puts down the text, icons, bar, gauge, hint and compass, while drawItemModels
// puts down the backdrops and renders the models over them. Both passes first check hudShown, then
// call ensureArt, so the art fits the current frame height before anything is placed. The display
// timers decide what appears, and fadeAlpha turns their last second into a fade.
constexpr int kIconCount = 7;
constexpr int kTextColour = 248;
constexpr int kWrapLines = 10;
constexpr int kWrapLength = 256;

struct SInventoryArt {
    CAlphaBitmap invback, invback2, weapback, weapback2, battery, hbar1, hbar2, compassBackground;
    CAlphaBitmap icons[kIconCount];
    int loadedHeight = -1; // the frame height the art was loaded for; -1 before the first load
};

SInventoryArt gArt;
SLongTextureHandle gCompassArrow = {64, 0, "compass_arrow.raw"};
// The arrow's corners: slots clear of the models' vertices; its texels are colour-keyed.
constexpr int kArrowSlot = 19904;
constexpr int32_t kArrowMode = RM_TEXTURE | RM_TRANSLUCENT;

// Icon order in the table: the ammunition pictures.
const char* const kIconNames[kIconCount] = {"tommyclip24x24",     "bullet24x24",    "lithium24x24",
                                            "mercurybullet24x24", "shotshell24x24", "silverbullet24x24",
                                            "holybullet24x24"};
// These index gArt.icons, which loadArt fills in the order of kIconNames, so the two lists must
// change together.
enum { eTommyClip, eBullet, eLithium, eMercury, eShotShell, eSilver, eHoly };

// A corner of the arrow on screen (pixels) with its texel.
struct SArrowCorner {
    float x, y, u, v;
};

// Keeps the part of the polygon on the inner side of one edge of the box (axis 0: x, 1: y; keep below
// the limit when `below`), putting new corners where edges cross it.
std::vector<SArrowCorner> clipArrow(const std::vector<SArrowCorner>& in, int axis, float limit, bool below) {
    // Walks the edges a to b, the last one wrapping to the first corner. A corner inside is kept,
    // and an edge that crosses the limit adds a corner there. An empty polygon gives an empty
    // result.
    std::vector<SArrowCorner> out;
    auto along = [axis](const SArrowCorner& p) { return axis == 0 ? p.x : p.y; };
    auto inside = [&](const SArrowCorner& p) { return below ? along(p) <= limit : along(p) >= limit; };
    for (size_t i = 0; i < in.size(); ++i) {
        const SArrowCorner& a = in[i];
        const SArrowCorner& b = in[(i + 1) % in.size()];
        if (inside(a)) out.push_back(a);
        if (inside(a) != inside(b)) {
            // The two ends lie on different sides, so the divisor can't be zero. With a.x 10, b.x
            // 30 and limit 15, t is 0.25, and a u running from 0 to 255 becomes 63.75.
            const float t = (limit - along(a)) / (along(b) - along(a));
            out.push_back(
                {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t});
        }
    }
    return out;
}

// The arrow texture on a quad of the box's size centred on it, turned in the screen plane by the angle
// (radians, clockwise on screen as the heading grows) and cut at the box's edges, as a view of the box's
// size would show it.
void drawCompassArrow(int x, int y, int width, int height, float angle) {
    const float cx = static_cast<float>(x) + width * 0.5f, cy = static_cast<float>(y) + height * 0.5f;
    const float c = std::cos(angle), s = std::sin(angle);
    static const float kCorner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    static const float kU[4] = {0, 255, 255, 0}, kV[4] = {0, 0, 255, 255};
    std::vector<SArrowCorner> corners;
    for (int k = 0; k < 4; ++k) {
        const float dx = kCorner[k][0] * width, dy = kCorner[k][1] * height;
        // Screen y grows downwards, so this rotation turns clockwise. In a 64 pixel box at a
        // quarter turn, the top left corner (-32, -32) goes to (32, -32), the top right.
        corners.push_back({cx + dx * c - dy * s, cy + dx * s + dy * c, kU[k], kV[k]});
    }
    // The box, inside the frame.
    const float left = static_cast<float>(std::max(x, 0));
    const float top = static_cast<float>(std::max(y, 0));
    // The limits are the last pixels inside, hence the - 1: a 64 pixel box at x 2 runs from 2 to
    // 65.
    const float right = static_cast<float>(std::min(x + width, FrameBuffer.width) - 1);
    const float bottom = static_cast<float>(std::min(y + height, FrameBuffer.height) - 1);
    corners = clipArrow(corners, 0, left, false);
    corners = clipArrow(corners, 0, right, true);
    corners = clipArrow(corners, 1, top, false);
    corners = clipArrow(corners, 1, bottom, true);
    // Fewer than three corners means that no area of the arrow is left in the box.
    if (corners.size() < 3) return;
    // Each of the four cuts can add at most one corner to a convex polygon, so a quad ends with
    // eight at most.
    int slots[8];
    const int count = static_cast<int>(std::min<size_t>(corners.size(), 8));
    for (int k = 0; k < count; ++k) {
        SRenderVertex& v = gRenderVertices[kArrowSlot + k];
        v = SRenderVertex{};
        v.z = 256; // one unit ahead: the screen plane
        v.inverseZ = 0x7FFFFFFF / v.z;
        // Positions and texels are stored as 16.16 fixed point: 12.5 pixels becomes 819200.
        v.screenX = static_cast<int32_t>(corners[k].x * 65536.0f);
        v.screenY = static_cast<int32_t>(corners[k].y * 65536.0f);
        v.u = static_cast<int32_t>(corners[k].u * 65536.0f);
        v.v = static_cast<int32_t>(corners[k].v * 65536.0f);
        v.shade = v.green = v.blue = 0xFFFF;
        slots[k] = kArrowSlot + k;
    }
    CVR::texture(&gCompassArrow);
    const int clipping = gRenderer->clipping;
    gRenderer->setClipping(0); // cut to the box above
    drawTexturedSlots(count, slots, nullptr, kArrowMode);
    gRenderer->setClipping(clipping);
}

// Full strength until the last second, then proportional: 0.5 gives 32767. A box started at 5
// seconds therefore holds for four and fades in the fifth. The value must not be negative, and the
// callers test their timers for that.
uint32_t fadeAlpha(float seconds) {
    return seconds >= 1.0f ? 65535u : static_cast<uint32_t>(seconds * 65535.0f);
}

// The ammunition icon of a weapon, or null.
CAlphaBitmap* ammoIcon(CWeapon* weapon) {
    // Shotguns and the tommy gun have one picture whatever their ammoType; only for a CGun does
    // ammoType choose. A type without a picture gives null, and the box then shows just the count.
    if (isActorOfClassName(weapon, "CShotgun | CElephantGun") == 1) return &gArt.icons[eShotShell];
    if (isActorOfClassName(weapon, "CTommyGun") == 1) return &gArt.icons[eTommyClip];
    if (isActorOfClassName(weapon, "CGun") != 1) return nullptr;
    switch (weapon->ammoType) {
    case 0:
        return &gArt.icons[eBullet];
    case 1:
        return &gArt.icons[eHoly];
    case 3:
        return &gArt.icons[eLithium];
    case 7:
        return &gArt.icons[eMercury];
    case 8:
        return &gArt.icons[eSilver];
    default:
        return nullptr;
    }
}

struct SHudLayout {
    int width, height; // frame
    int boxWidth, boxHeight;
    bool small;
    // May be null. lineHeight is then 0, and the code that prints text tests for it first.
    CBitFont* font;
    int lineHeight;
};

// The description text of a large box, wrapped and drawn line by line from the box's top left.
void drawDescription(const SHudLayout& l, const char* text, int margin, int textArea) {
    if (!l.font) return;
    static char lines[kWrapLines * kWrapLength];
    const int count = l.font->wrapText(text, lines, kWrapLines, kWrapLength, l.boxWidth - textArea);
    for (int i = 0; i < count; ++i)
        l.font->print(l.width - l.boxWidth + margin, l.height - l.boxHeight + margin + i * l.lineHeight,
                      kTextColour, 0, lines + i * kWrapLength);
}

void drawCount(const SHudLayout& l, const char* text, int margin) {
    // Melee weapons and items without a count arrive here with an empty text.
    if (!l.font || !text[0]) return;
    l.font->print(l.width - margin - l.font->textWidth(text), l.height - margin - l.lineHeight, kTextColour,
                  0, text);
}

} // namespace

void CInventory::loadArt() {
    // Must come first, since the backdrops below are loaded at the sizes it reads.
    loadInventoryDictionaryAndSizes();
    const SInventorySizes& s = inventorySizes();
    gArt.invback.load("invback", s.width, s.height);
    // The second backdrop of each pair is the square one for the compact box, with the box height
    // as its side.
    gArt.invback2.load("invback2", s.height, s.height);
    gArt.weapback.load("weapback", s.width, s.height);
    gArt.weapback2.load("weapback2", s.height, s.height);
    gArt.battery.load("battery", 16, 32);
    gArt.hbar1.load("hbar1", 27, 64);
    gArt.hbar2.load("hbar2", 27, 64);
    for (int i = 0; i < kIconCount; ++i)
        gArt.icons[i].load(kIconNames[i], 24, 24);
    gArt.compassBackground.load("compass_background", 64, 64);
    gArt.loadedHeight = gGameState->gamePIXY;
    // The wide backdrops stay at full size because only the large display uses them, and layoutFor
    // doesn't halve its boxes even on a low frame. The battery also keeps one size at every
    // height.
    if (gGameState->gamePIXY < 384) {
        for (CAlphaBitmap* b :
             {&gArt.invback2, &gArt.weapback2, &gArt.hbar1, &gArt.hbar2, &gArt.compassBackground})
            b->shrink(2, 2);
        for (CAlphaBitmap& icon : gArt.icons)
            icon.shrink(2, 2);
    }
    CVR::texture(&gCompassArrow);
}

void CInventory::freeArt() {
    for (CAlphaBitmap* b : {&gArt.invback, &gArt.invback2, &gArt.weapback, &gArt.weapback2, &gArt.battery,
                            &gArt.hbar1, &gArt.hbar2, &gArt.compassBackground})
        b->freeMemory();
    for (CAlphaBitmap& icon : gArt.icons)
        icon.freeMemory();
    // No frame height equals -1, so the next ensureArt loads everything again.
    gArt.loadedHeight = -1;
}

namespace {
bool hudShown(const CInventory& inventory) {
    // The hero is tested before the comparison, so a missing hero can't match a missing local
    // hero. Past this check the callers use hero without testing it again.
    return gGameState->letterboxMode == 0 && inventory.hero && inventory.hero == localHero();
}

SHudLayout layoutFor(const CInventory& inventory) {
    SHudLayout l;
    l.width = FrameBuffer.width;
    l.height = FrameBuffer.height;
    // Only a low frame with the compact display counts as small: 320 x 200 does, 640 x 480
    // doesn't. Turning hudLarge on brings back full boxes and gDebugFont even at 200 lines.
    l.small = l.height < 384 && !inventory.hudLarge;
    l.boxWidth = inventorySizes().width;
    l.boxHeight = inventorySizes().height;
    if (l.small) l.boxWidth /= 2, l.boxHeight /= 2;
    l.font = l.small ? gMicroFont : gDebugFont;
    l.lineHeight = l.font ? l.font->charCellHeight('X') : 0;
    return l;
}
} // namespace

namespace {
// The art again when the frame height changed since it was loaded.
void ensureArt() {
    if (FrameBuffer.height == gArt.loadedHeight) return;
    const int kept = gGameState->gamePIXY;
    // loadArt takes the height from gamePIXY, so the real frame height is lent to it for the call
    // and the old value put back afterwards.
    gGameState->gamePIXY = FrameBuffer.height;
    CInventory::loadArt();
    gGameState->gamePIXY = kept;
}
} // namespace

void CInventory::drawHud() {
    if (!hudShown(*this)) return;
    ensureArt();
    const SHudLayout l = layoutFor(*this);
    char text[600];

    CWeapon* weapon = getCurrentWeapon();
    if (weaponBoxTime > 0.0f && weapon) {
        const int margin = l.small ? 8 : 16, textArea = l.small ? 40 : 112, inset = l.small ? 18 : 36;
        // Weapons of these groups get no icon and no count; text stays empty.
        const bool melee = weaponFitsGroup(weapon, 3) || weaponFitsGroup(weapon, 6);
        text[0] = 0;
        // Tested before the ammunition branch, so a light gun shows its charge and no bullets: a
        // fraction of 0.75 prints as 75%.
        if (CLightGun* light = static_cast<CLightGun*>(asActorOfType(weapon, CLightGun::actorType.hash))) {
            std::snprintf(text, sizeof text, "%d%%", static_cast<int>(light->chargeFraction * 100.0f));
        } else if (!melee) {
            if (CAlphaBitmap* icon = ammoIcon(weapon)) icon->draw(l.width - inset, l.height - inset, 65535);
            // The longer wording appears only in the compact display, while the timer set by
            // showWeaponBox(1) runs.
            if (ammoTextTime > 0.0f && !hudLarge)
                std::snprintf(text, sizeof text, "Bullets %d", weapon->ammoCount);
            else
                std::snprintf(text, sizeof text, "%d", weapon->ammoCount);
        }
        // Has to happen before the description is built, because both use the same text buffer.
        drawCount(l, text, margin);
        if (hudLarge) {
            if (weaponFitsGroup(weapon, 0) || weaponFitsGroup(weapon, 1))
                std::snprintf(text, sizeof text, "%s\n\n%s %s%s", getItemName(weapon),
                              getItemDescription(weapon), scratchAmmo ? getItemName(scratchAmmo) : "",
                              translateMessage(" are loaded."));
            else
                std::snprintf(text, sizeof text, "%s\n\n%s", getItemName(weapon), getItemDescription(weapon));
            drawDescription(l, text, margin, textArea);
        }
    }

    CVantorActor* item = currentItem[owner];
    if (itemBoxTime > 0.0f && item) {
        const int margin = l.small ? 8 : 16, textArea = l.small ? 40 : 112;
        text[0] = 0;
        if (CHealthItem* health = static_cast<CHealthItem*>(asActorOfType(item, CHealthItem::actorType.hash)))
            std::snprintf(text, sizeof text, "%d x%3.0f%%", health->useCount,
                          static_cast<double>(health->hpRestored));
        else if (CAmmo* ammo = static_cast<CAmmo*>(asActorOfType(item, CAmmo::actorType.hash)))
            std::snprintf(text, sizeof text, "%d x 6", ammo->ammoCount);
        else if (isActorOfTypeHash(item, CFilmReel::actorType.hash))
            std::snprintf(text, sizeof text, "%s", getItemName(item));
        drawCount(l, text, margin);
        if (hudLarge) {
            std::snprintf(text, sizeof text, "%s\n\n%s", getItemName(item), getItemDescription(item));
            drawDescription(l, text, margin, textArea);
        }
    }

    if (gGameState->heroActionFlag || gGameState->headView) {
        // The charge fills from the bottom, 27 pixels at 100. At 50 on a 480 line frame it spans
        // 461 to 474. The fill goes down first and the battery picture is drawn over it.
        fillRect(6, l.height - 6 - static_cast<int>(27.0f * battery / 100.0f), 16, l.height - 6, 2);
        gArt.battery.draw(4, l.height - 36, 65535);
    }

    if (itemBoxTime > 0.0f || healthBoxTime > 0.0f) {
        // Either timer brings up the bar, and the one with more time left sets the fade.
        const uint32_t alpha = fadeAlpha(itemBoxTime > healthBoxTime ? itemBoxTime : healthBoxTime);
        float h = hero->hitPoints * 0.01f;
        h = h < 0.0f ? 0.0f : h > 1.0f ? 1.0f : h;
        // The limit of 384 matches the one in loadArt, so the placing agrees with the halved or
        // full bar art.
        const int barWidth = l.height < 384 ? 13 : 27, barHeight = l.height < 384 ? 31 : 63;
        // Counts the rows of hbar1 to leave out at the top: with 75 hit points and a height of 63,
        // row is 15 and the picture is drawn from there down. hbar2 then covers the whole height.
        // Hit points outside 0 to 100 are clamped above, so the row stays within the bar.
        const int row = static_cast<int>(static_cast<float>(barHeight) * (1.0f - h));
        gArt.hbar1.drawRect(l.width - barWidth - 4, row + 4, 0, row, gArt.hbar1.width - 1,
                            gArt.hbar1.height - 1, alpha / 2);
        gArt.hbar2.draw(l.width - barWidth - 4, 4, alpha / 2);
    }

    if (hintTime > 0.0f && l.font && !(l.font == gMicroFont && gUseOSFonts)) {
        static char lines[kWrapLines * kWrapLength];
        const int boxHeight = l.height < 384 ? inventorySizes().height / 2 : inventorySizes().height;
        // The hint stops short of the right edge by the height of a box plus 4 pixels, which
        // leaves room for the compact box in that corner.
        const int count = l.font->wrapText(hintText, lines, kWrapLines, kWrapLength, l.width - boxHeight - 4);
        setShadeLevel(static_cast<int32_t>(fadeAlpha(hintTime)));
        // The block is stacked up from the bottom edge: of three lines, the first sits three line
        // heights above the margin and the last one.
        for (int i = 0; i < count; ++i)
            l.font->print(4, l.height - 4 - (count - i) * l.lineHeight, kTextColour, 0,
                          lines + i * kWrapLength);
        // Shade is shared drawing state; left as it was, later text would be faded too.
        setShadeLevel(0xFFFF);
    }

    if (compassOn) {
        // Taken from the loaded picture, so the arrow follows the background when loadArt has
        // halved it.
        const int h = gArt.compassBackground.height;
        gArt.compassBackground.draw(2, l.height - h - 2, 65535);
        const int camera = gSet->currentCamera;
        // An index outside the set's cameras counts as heading 0. The arrow turns by the hero's
        // heading less the camera's, so it stands unturned when the two agree.
        const float cameraHeading =
            camera >= 0 && camera < gSet->cameraCount ? gSet->cameras[camera].angles.y : 0.0f;
        drawCompassArrow(2, l.height - h - 2, gArt.compassBackground.width, h,
                         hero->orient.y - cameraHeading);
    }
}

namespace {

// Melee models that are built lying down: turned to face the viewer.
struct SMeleeTurn {
    // Compared with the instance's model name without regard to case. The angles are radians and
    // are added to the item's own turn.
    const char* model;
    float pitch, heading, bank;
};
constexpr float kPi = 3.14159265f;
const SMeleeTurn kMeleeTurns[] = {{"axe1.kfm", -kPi / 2, 0.0f, -kPi},
                                  {"ax2.kfm", -kPi / 4, 0.0f, -kPi / 2},
                                  {"melee.kfm", -kPi / 4, 0.0f, -kPi},
                                  {"cross1.kfm", 0.0f, kPi, 0.0f}};

// Draws the item's model in a square viewport (x, y, side) over whatever the frame holds: centred on its
// box, seen from twice its largest half-extent (four times for guns and keys), lit from a direction that
// circles with the mission time; opaque above alpha 64999, else translucent at alpha.
void drawItemModel(CVantorActor* item, CKeyFramedModelInstance* instance, int x, int y, int side,
                   float heading, uint32_t alpha) {
    // The model has to be loaded before its polygon count and box can be read.
    if (!instance->modelPtr) instance->preCache();
    const CKeyFramedModel* model = instance->getModelPtr();
    // Returns before any view state is saved, so there is nothing to undo.
    if (model->polyCount <= 0) return;
    // For a box from (-10, 0, -5) to (10, 40, 5) the centre is (0, 20, 0) and the half size (10,
    // 20, 5). The extent is then 20, and the distance 40, or 80 for a gun or key.
    const CVector centre = (model->boundingBox.min + model->boundingBox.max) * 0.5f;
    const CVector half = (model->boundingBox.max - model->boundingBox.min) * 0.5f;
    float extent = half.x > half.y ? half.x : half.y;
    if (half.z > extent) extent = half.z;
    const bool farther =
        asActorOfType(item, CGun::actorType.hash) || asActorOfType(item, CKeyActor::actorType.hash);
    const float distance = extent * (farther ? 4.0f : 2.0f);

    float pitch = 0.0f, bank = 0.0f;
    if (auto* box = static_cast<CBoxActor*>(asActorOfType(item, CBoxActor::actorType.hash))) {
        // Each box carries its own viewing angles, added to the heading the caller gave.
        pitch += box->camOrient.x;
        heading += box->camOrient.y;
        bank += box->camOrient.z;
    }
    if (asActorOfType(item, CKeyActor::actorType.hash)) pitch += kPi / 2;
    for (const SMeleeTurn& turn : kMeleeTurns)
        if (strcasecmp(instance->getModelName(), turn.model) == 0) {
            pitch += turn.pitch;
            heading += turn.heading;
            bank += turn.bank;
        }

    SViewState saved;
    gRenderer->saveViewState(saved);
    gRenderer->setViewport(x, y, side, side);
    // Depth left by the set would otherwise hide parts of the model. The bounds are inclusive: a
    // side of 80 at x 552 clears 552 to 631.
    clearZBox(x, x + side - 1, y, y + side - 1);
    // A camera of its own at the origin looking along z, whatever the set's camera left.
    gRenderer->setCameraPositionFixed(0, 0, 0);
    gRenderer->setCameraAnglesFixed(0, 0, 0);
    for (int32_t& t : gFixedView.t)
        t = 0;
    gRenderer->setFieldOfView(36.0f);
    // The mission time serves as an angle in radians, so the light goes round once in about 6.28
    // units of it. Its y part stays fixed, and the vector is scaled to length 1 below.
    const float turn = gGameState->missionTime;
    const CVector light(std::cos(turn), -0.5f, std::sin(turn));
    gRenderer->setLightDirection(light * (1.0f / light.length()));
    const float place[3] = {0.0f, 0.0f, distance};
    const float toCentre[3] = {-centre.x, -centre.y, -centre.z};
    // The inner transform, pushed second, moves the box's centre to the origin, and this outer one
    // then turns it and sets it at the viewing distance. In the other order the model would swing
    // about its own origin and not its middle.
    gRenderer->pushTransform(pitch, heading, bank, place);
    gRenderer->pushTransform(0.0f, 0.0f, 0.0f, toCentre);
    int32_t mode = -1;
    // A timer with a second or more left gives 65535 and takes the opaque path. At 0.99 seconds
    // alpha is 64879, and the model starts to blend.
    if (alpha <= 64999) {
        gRenderer->setShade(static_cast<int32_t>(alpha));
        mode = 0x267;
    }
    // Lit by the set in world space, not in the frame of whatever object the set drew last.
    gSet->setLightingFrame(nullptr, nullptr, nullptr, nullptr, nullptr);
    instance->draw(0.0f, mode);
    // From here on the shared renderer state is put back: full shade, one pop for each push, then
    // the viewport and the saved view.
    gRenderer->setShade(0xFFFF);
    gRenderer->popTransform();
    gRenderer->popTransform();
    gRenderer->restoreViewport();
    gRenderer->restoreViewState(saved);
}

} // namespace

void CInventory::drawItemModels() {
    if (!hudShown(*this)) return;
    ensureArt();
    const SHudLayout l = layoutFor(*this);
    // The model viewports are placed in 640 x 480 coordinates on larger frames.
    const int w = l.width > 640 ? 640 : l.width, h = l.width > 640 ? 480 : l.height;
    CWeapon* weapon = getCurrentWeapon();
    if (weaponBoxTime > 0.0f && weapon) {
        // The same alpha fades backdrop and model together, with the backdrop at two thirds of it,
        // 43690 at most. The backdrop must go first, as the model is drawn over what the frame
        // holds.
        const uint32_t alpha = fadeAlpha(weaponBoxTime);
        if (hudLarge)
            gArt.weapback.draw(l.width - l.boxWidth, l.height - l.boxHeight, alpha * 2 / 3);
        else
            gArt.weapback2.draw(l.width - l.boxHeight, l.height - l.boxHeight, alpha * 2 / 3);
        // The offset exceeds the side by the gap to the frame's edge. On 640 x 480 the viewport is
        // at (552, 392) with 8 pixels to spare; on a small 320 x 200 frame it is at (276, 156)
        // with 4.
        const int side = l.small ? 40 : 80, offset = l.small ? 44 : 88;
        drawItemModel(weapon, getModel(weapon), w - offset, h - offset, side, kPi / 2, alpha);
    }
    CVantorActor* item = currentItem[owner];
    if (itemBoxTime > 0.0f && item) {
        const uint32_t alpha = fadeAlpha(itemBoxTime);
        if (hudLarge)
            gArt.invback.draw(l.width - l.boxWidth, l.height - l.boxHeight, alpha * 2 / 3);
        else
            gArt.invback2.draw(l.width - l.boxHeight, l.height - l.boxHeight, alpha * 2 / 3);
        // Items get a smaller viewport than weapons and a wider gap, 16 pixels or 8 when small.
        const int side = l.small ? 32 : 64, offset = l.small ? 40 : 80;
        drawItemModel(item, getModel(item), w - offset, h - offset, side, 0.0f, alpha);
    }
}

namespace {
// The set's frame draws the local hero's item models over the fade.
void drawLocalItemModels() {
    // With no local inventory the set's frame draws no item models.
    if (CInventory* inventory = localInventory()) inventory->drawItemModels();
}
// The variable exists only so that its initializer runs at program start and hands the callback to
// the set. The comma expression drops the call's result and yields true.
[[maybe_unused]] const bool gHeroItemModelsLent = (setHeroItemModelsDraw(drawLocalItemModels), true);
} // namespace
