/*
 * Keeps the followers of one character in a packed array and works out where each stands around
 * it. addFollower measures a new entry at once; update later prunes and measures again on its
 * timer and rebuilds the next links. Pruning shifts entries down, so a pointer from findSlot may
 * hold another follower after an update.
 */
#include "core/character/follow_slots.h"

#include "core/character/character.h"

#include <algorithm>
#include <cmath>

int SFollowSlotTable::addFollower(CCharacter* follower, float spacing) {
    if (!owner || count >= kMaxFollowSlots) return -1;
    SFollowSlotStruct& slot = slots[count];
    slot = SFollowSlotStruct{};
    slot.follower = follower;
    slot.spacing = spacing;
    measure(slot);
    ++count;
    return 2;
}

SFollowSlotStruct* SFollowSlotTable::findSlot(const CCharacter* follower) {
    for (int i = 0; i < count; ++i)
        if (slots[i].follower == follower) return &slots[i];
    return nullptr;
}

void SFollowSlotTable::update(float dt) {
    timer -= dt;
    if (timer > 0.0f) return;
    timer = interval;
    if (!owner || count == 0) return;
    int i = 0;
    while (i < count) {
        if (!slots[i].follower || slots[i].follower->followee != owner) {
            for (int k = i; k + 1 < count; ++k)
                slots[k] = slots[k + 1];
            --count;
            slots[count] = SFollowSlotStruct{};
            // i stays put after a removal, because the entry shifted into its place has not been
            // checked yet.
            continue;
        }
        measure(slots[i]);
        ++i;
    }
    for (int k = 0; k < count; ++k)
        slots[k].next = k + 1 < count ? &slots[k + 1] : nullptr;
}

void SFollowSlotTable::measure(SFollowSlotStruct& slot) const {
    if (!slot.follower) return;
    CVector d = slot.follower->position - owner->position;
    d.y = 0.0f;
    const float len = d.length();
    d = len > 0.0f ? d * (1.0f / len) : CVector(0, 0, 0);
    slot.offset = d * slot.spacing;
    slot.place = owner->position + slot.offset;
    slot.bearing = directionToAngles(d).y;
    slot.followerRadius = slot.follower->radius;
    // Inside the follower's radius (or on a zero offset) the body covers the whole view: the sine is
    // clamped to 1 so the angle is pi rather than NaN.
    const float offsetLength = slot.offset.length();
    const float ratio =
        offsetLength > 0.0f ? std::clamp(slot.followerRadius / offsetLength, -1.0f, 1.0f) : 1.0f;
    // Half the angle is the arcsine of radius over offset length: radius 0.9 at length 3 gives
    // 0.3, so about 0.61 radians in all.
    slot.spanAngle = 2.0f * std::asin(ratio);
}
