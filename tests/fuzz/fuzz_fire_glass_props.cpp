// Fuzzes the flame, glass pane, crate and flame can property blocks: the first byte picks the class and
// its loaded version; the rest is one actor block. A block that reads saves, reads back and saves the
// same text again; then the actor is set up, runs a few frames, is drawn (the drawing calls go nowhere;
// models are not drawn),
// and is shattered, blown up or lit. Property and fatal errors are outcomes.
#include "core/actor/property_io.h"
#include "core/event/event_list.h"
#include "core/items/crate.h"
#include "core/items/flame.h"
#include "core/items/flame_can.h"
#include "core/items/glass.h"
#include "core/items/prop_draw.h"
#include "core/mission/mission.h"
#include "engine/fixed/fixed_view.h"
#include "support/stream/stream.h"
#include "tests/fixtures/kfm_writer.h"
#include "tests/fixtures/switch_models.h"
#include "tests/fuzz/fuzz_actor_blocks.h"
#include "tests/fuzz/fuzz_files.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

CVantorActor* makeActor(int kind) {
    switch (kind) {
    case 0:
        return new CFlame;
    case 1:
        return new CGlass;
    case 2:
        return new CCrate;
    default:
        return new CFlameCan;
    }
}

void setVersion(int kind, int pick) {
    switch (kind) {
    case 0:
        CFlame::loadedVersion = 1 + pick % 7;
        break;
    case 1:
        CGlass::loadedVersion = 1 + pick % 6;
        break;
    case 2:
        CCrate::loadedVersion = 1 + pick % 2;
        break;
    default:
        CFlameCan::loadedVersion = 1;
        break;
    }
}

// Drawing goes nowhere: the props' own work (transforms, visibility, the meshes) still runs.
void drawNothing() {
    gPropDraw = {
        [](STextureHandle*) {},
        [](const SPolyRecord*) { return 0; },
        [](const SPolyRecord*, int32_t) { return 0; },
        [](const SFaceRecord*) { return 0; },
        [](const SFaceRecord*, int32_t) { return 0; },
        [](const SFaceRecord*) { return 0; },
        [](int) {},
        [](int32_t) {},
    };
}

void exercise(CVantorActor* actor, int kind) {
    actor->setup();
    for (int frame = 0; frame < 4; ++frame) {
        gEventList.process();
        actor->process(1.0f / 30.0f);
    }
    // The crate's and can's models are the model layer's to draw (and fuzz): the can is taken as seen.
    if (kind <= 1) actor->render();
    if (kind == 3) static_cast<CFlameCan*>(actor)->visible = 1;
    actor->renderSecondPass();
    actor->renderToBackground(1);
    if (kind == 1) {
        CGlass* glass = static_cast<CGlass*>(actor);
        SLaserBeamParams beam;
        beam.localHit = actor->position;
        glass->getParticleResponse(&beam);
        glass->isBreakable();
        glass->shatter(actor->position);
        glass->renderToBackground(0);
        glass->drawPane();
        glass->getParticleResponse(&beam);
    } else if (kind == 2) {
        static_cast<CCrate*>(actor)->explode();
    } else if (kind == 3) {
        CFlameCan* can = static_cast<CFlameCan*>(actor);
        can->ignite();
        can->timeToExplode = 0.0f;
        can->process(1.0f / 30.0f);
        can->renderSecondPass();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpActorBlockFuzzingOnce([] {
        initSinCosTables();
        drawNothing();
        static const CFuzzFolder* tree = new CFuzzFolder();
        tree->write("models/question.kfm",
                    fixture::writeKfm(fixture::framedBoxesKfm({{{{-1, 0, -1}, {1, 2, 1}}}}, "x")));
    });
    if (size < 1) return 0;
    const int kind = data[0] % 4;
    setLoadedVersionsToCurrent();
    setVersion(kind, data[0] / 4);
    const OwnedActor actor = readSaveRunKind(kind, makeActor, data + 1, size - 1, [&](CVantorActor* read) {
        read->wasCreated = 1;
        exercise(read, kind);
    });
    gSit.deleteCount = 0;
    return 0;
}
