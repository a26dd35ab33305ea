// ActorRef: a reference to another actor that reads as none once that actor is freed; saved as the actor's
// quoted name. Every actor an actor keeps hold of across frames is kept in one of these. The table stands
// with the set so the world's own classes (the particle systems an actor carries) can hold their actor; a
// reference is made from an actor by the actor layer (core/actor/actor.cpp, which reads the actor's slot).
#pragma once

#include <cstddef>
#include <cstdint>

class CVantorActor;

// The table behind ActorRef: every live actor holds one slot, taken by its constructor and given back by
// its destructor, which also moves the slot's generation on. A reference remembers slot and generation, so
// it finds its actor while that lives and none afterwards, without ever reading the freed actor. Main
// thread only.
namespace actor_slots {
struct SSlot {
    CVantorActor* actor;
    uint32_t generation;
    uint32_t nextFree;
};
constexpr uint32_t kPageBits = 10;
constexpr uint32_t kPageSize = 1u << kPageBits;
constexpr uint32_t kMaxPages = 1024;
extern SSlot* gPages[kMaxPages];

// A slot for a new actor (never 0, which stands for none); fatal when a million actors live at once.
uint32_t take(CVantorActor* actor);
void release(uint32_t slot);
inline const SSlot& at(uint32_t slot) {
    return gPages[slot >> kPageBits][slot & (kPageSize - 1)];
}
// Calls visit(actor) for every live actor, in slot order.
template <class Visit> void forEachLive(Visit visit) {
    for (uint32_t page = 0; page < kMaxPages && gPages[page]; ++page)
        for (uint32_t i = 0; i < kPageSize; ++i)
            if (gPages[page][i].actor) visit(gPages[page][i].actor);
}
} // namespace actor_slots

// Holds an actor, none, or one of the marker values 0xFF000000..0xFFFFFFFF that some classes keep
// in reference fields (for example "never take a victim"). A marker is never an address: get() gives
// null for it, and only isMarker()/markerValue() see it.
class ActorRef {
  public:
    static constexpr uint32_t kFirstMarker = 0xFF000000u;

    ActorRef() = default;
    ActorRef(std::nullptr_t) {}
    // Defined with the actor (it reads the actor's slot).
    ActorRef(CVantorActor* actor);
    // A value below kFirstMarker is not a marker and gives an empty reference.
    static ActorRef marker(uint32_t value) {
        ActorRef ref;
        if (value >= kFirstMarker) ref.marker_ = value;
        return ref;
    }

    // The actor while it lives; null for none, a marker, or an actor freed since.
    CVantorActor* get() const {
        if (slot_ == 0) return nullptr;
        const actor_slots::SSlot& slot = actor_slots::at(slot_);
        return slot.generation == generation_ ? slot.actor : nullptr;
    }
    operator CVantorActor*() const { return get(); }
    CVantorActor* operator->() const { return get(); }
    bool isMarker() const { return marker_ != 0; }
    uint32_t markerValue() const { return marker_; }
    // It was given an actor that has been freed since (it reads as none).
    bool wasFreed() const { return slot_ != 0 && get() == nullptr; }
    // References compare by what they read: one whose actor was freed equals none.
    bool operator==(const ActorRef& other) const { return marker_ == other.marker_ && get() == other.get(); }
    // A marker equals neither an actor nor none.
    bool operator==(CVantorActor* actor) const { return marker_ == 0 && get() == actor; }
    bool operator==(std::nullptr_t) const { return marker_ == 0 && get() == nullptr; }

  private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    uint32_t marker_ = 0;
};

// An ActorRef that only ever holds a T (an actor class), and hands it out as one. Used where T is complete.
template <class T> class TActorRef {
  public:
    TActorRef() = default;
    TActorRef(std::nullptr_t) {}
    TActorRef(T* actor) : ref_(static_cast<CVantorActor*>(actor)) {}
    T* get() const { return static_cast<T*>(ref_.get()); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    bool wasFreed() const { return ref_.wasFreed(); }

  private:
    ActorRef ref_;
};
