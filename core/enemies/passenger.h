// CPassenger: a train passenger who turns into a werewolf on the script's word. It makes its werewolf at
// set-up but keeps it out of the mission; when the condition holds it plays its startled motion, then the
// transformation, during which its body morphs over two seconds into the werewolf's, hands the werewolf to
// the mission and leaves.
#pragma once

#include "core/character/npc.h"
#include "core/model/morph.h"

class CWerewolf;

class CPassenger : public CNPC {
    DECLARE_ACTOR_TYPE(CPassenger)

    char transformEvent[kCharacterTextSize] = "false";
    char wolfModelName[kActorNameSize] = "wolfbrn.dfm";
    char nameOfWolf[kActorNameSize] = "nameMePlease";
    char transformWav[kCharacterTextSize] = "";
    TActorRef<CWerewolf> werewolf;
    int ownsWerewolf = 0; // until handed to the mission
    CMorph morph;         // model 0 the passenger, model 1 the werewolf
    float morphTime = 0.0f;
    float wolfSize = 1.0f;

    CPassenger();
    ~CPassenger() override;

    void setup() override;
    void process(float dt) override;
    int render() override;
    void archive() override;

  private:
    void makeWerewolf();
};
