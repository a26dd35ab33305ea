// CMineCar: a platform that throws sparks from its wheels while it moves.
#pragma once

#include "core/items/platform.h"

class CMineCar : public CPlatform {
    DECLARE_ACTOR_TYPE(CMineCar)
    float sparkTimer = 0.0f; // seconds to the next spark

    void setup() override;
    // The platform's frame, then ten sparks a second while moving; the timer keeps its remainder, so the
    // count does not depend on the frame rate.
    void process(float dt) override;

  protected:
    virtual void throwSpark();
};
