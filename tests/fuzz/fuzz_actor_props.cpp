// Fuzzes the actor property reader: the first byte picks the loaded format versions, the rest is the
// text of one actor block of a class that reads every kind of property. Bad blocks end in the reader's
// error, which the hook turns into an exception instead of ending the process; any other fatal error is
// an outcome too.
#include "core/actor/actor.h"
#include "core/actor/property_io.h"
#include "core/event/rule_list.h"
#include "core/math/quaternion.h"
#include "core/mission/mission.h"
#include "core/model/box.h"
#include "core/model/cloth.h"
#include "core/model/deformable_instance.h"
#include "core/model/keyframed_manager.h"
#include "support/stream/stream.h"
#include "tests/fuzz/fuzz_actor_blocks.h"

#include <cstdint>
#include <cstdio>

namespace {

class CFuzzProps : public CVantorActor {
    DECLARE_ACTOR_TYPE(CFuzzProps)
    int count = 0;
    float speed = 0;
    CVector velocity{0, 0, 0};
    CQuaternion rotation{0, 0, 0, 0};
    char label[16] = "";
    char greeting[40] = "";
    ActorRef target;
    CKeyFramedModelInstance model;
    CDeformableModelInstance body;
    CBox box;
    CClothList cloths;
    CRuleList rules;

    void archive() override {
        CVantorActor::archive();
        propInt(&count, "count");
        propFloat(&speed, "speed");
        if (loadedVersion >= 2) propVector(&velocity, "velocity");
        propQuaternion(&rotation, "rotation");
        propString(label, sizeof label, "label");
        propLocalizedString(greeting, sizeof greeting, "greeting");
        propActorRef(&target, "target");
        propKeyFramedModel(&model, "modelName");
        propDeformableModel(&body, "bodyModel");
        propMotionState(&body, "motion state");
        propPartStatus(&body, "partStatus");
        propSimBoxState(&box, "simBox");
        propClothList(&cloths, "clothList");
        propRuleList(&rules, "rules");
    }
};

IMPLEMENT_ACTOR_TYPE(CFuzzProps, CVantorActor, 2)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setUpActorBlockFuzzing();
        CVantorActor* known = createActor("CFuzzProps");
        std::snprintf(known->name, sizeof known->name, "Known");
        gSit.addActor(known);
        ready = true;
    }
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    CVantorActor::loadedVersion = 1 + data[0] % 8;
    CFuzzProps::loadedVersion = 1 + (data[0] >> 3) % 2;
    CFuzzProps actor;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    readActorBlocks([&] {
        actor.load(&in);
        // What was read must save again.
        COutStreamMemory out;
        if (actor.name[0]) actor.save(&out);
    });
    return 0;
}
