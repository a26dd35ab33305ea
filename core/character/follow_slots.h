// The follow-slot table: up to 16 followers of one character with their bearing and distance to it,
// measured again on a timer. Followers that follow someone else are pruned at the next measurement.
#pragma once

#include "core/math/vector.h"
#include "core/set/actor_ref.h"

class CCharacter;

constexpr int kMaxFollowSlots = 16;

struct SFollowSlotStruct {
    TActorRef<CCharacter> follower;
    float spacing = 0.0f;        // the follower's distance from the owner
    CVector offset{0, 0, 0};     // owner toward follower on the ground plane, spacing long
    CVector place{0, 0, 0};      // owner position + offset
    float bearing = 0.0f;        // heading of the offset direction
    float spanAngle = 0.0f;      // angle the follower's body covers as seen from the owner
    float followerRadius = 0.0f; // the follower's radius, unscaled
    int spare[3] = {};
    SFollowSlotStruct* next = nullptr; // the following slot; set on every slot but the last at each update
};

struct SFollowSlotTable {
    CCharacter* owner = nullptr;
    SFollowSlotStruct slots[kMaxFollowSlots];
    int count = 0;
    float timer = 0.5f;
    float interval = 0.5f;
    float defaultSpacing = 3.0f; // for the table's users; the table does not read it

    // 2 when added (and measured), -1 with no owner or a full table.
    int addFollower(CCharacter* follower, float spacing);
    // The slot holding that follower, or null.
    SFollowSlotStruct* findSlot(const CCharacter* follower);
    void setInterval(float seconds) { interval = seconds; }
    // Counts the timer down; when it runs out, drops the followers whose followee is no longer the owner
    // and measures the others.
    void update(float dt);
    // The first slot for the debug display; null when empty.
    SFollowSlotStruct* firstSlot() { return count > 0 ? &slots[0] : nullptr; }
    void measure(SFollowSlotStruct& slot) const;
};
