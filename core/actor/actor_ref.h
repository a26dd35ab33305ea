// ActorRef: a property that refers to another actor, saved as that actor's quoted name.
#pragma once

#include <cstddef>
#include <cstdint>

class CVantorActor;

// Holds an actor, none, or one of the marker values 0xFF000000..0xFFFFFFFF that some classes keep
// in reference fields (for example "never take a victim"). A marker is never an address: get() gives
// null for it, and only isMarker()/markerValue() see it.
class ActorRef {
  public:
    static constexpr uint32_t kFirstMarker = 0xFF000000u;

    ActorRef() = default;
    ActorRef(CVantorActor* actor) : actor_(actor) {}
    // A value below kFirstMarker is not a marker and gives an empty reference.
    static ActorRef marker(uint32_t value) {
        ActorRef ref;
        if (value >= kFirstMarker) ref.marker_ = value;
        return ref;
    }

    CVantorActor* get() const { return actor_; }
    operator CVantorActor*() const { return actor_; }
    CVantorActor* operator->() const { return actor_; }
    bool isMarker() const { return marker_ != 0; }
    uint32_t markerValue() const { return marker_; }
    bool operator==(const ActorRef&) const = default;
    // A marker equals neither an actor nor none.
    bool operator==(CVantorActor* actor) const { return marker_ == 0 && actor_ == actor; }
    bool operator==(std::nullptr_t) const { return marker_ == 0 && actor_ == nullptr; }

  private:
    CVantorActor* actor_ = nullptr;
    uint32_t marker_ = 0;
};
