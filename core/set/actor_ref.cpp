#include "core/set/actor_ref.h"

#include "core/base/fatal.h"

namespace actor_slots {

constinit SSlot* gPages[kMaxPages] = {};

namespace {
constinit uint32_t gFreeList = 0;  // the first free slot; 0 when every slot made so far is taken
constinit uint32_t gSlotsMade = 1; // slot 0 stands for none and is never handed out

SSlot& slotAt(uint32_t slot) {
    return gPages[slot >> kPageBits][slot & (kPageSize - 1)];
}
} // namespace

uint32_t take(CVantorActor* actor) {
    uint32_t slot = gFreeList;
    if (slot != 0) {
        gFreeList = slotAt(slot).nextFree;
    } else {
        slot = gSlotsMade;
        const uint32_t page = slot >> kPageBits;
        if (page >= kMaxPages) FATAL("Too many actors alive at once (%u)", slot);
        if (!gPages[page]) gPages[page] = new SSlot[kPageSize]();
        ++gSlotsMade;
    }
    SSlot& s = slotAt(slot);
    s.actor = actor;
    s.nextFree = 0;
    return slot;
}

void release(uint32_t slot) {
    SSlot& s = slotAt(slot);
    s.actor = nullptr;
    ++s.generation; // every reference taken while the actor lived now reads as none
    s.nextFree = gFreeList;
    gFreeList = slot;
}

} // namespace actor_slots
