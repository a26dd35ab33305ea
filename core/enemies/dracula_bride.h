// CDraculaBride: a vampire bride who waits in or beside her coffin until a script event lets her rise,
// then hunts the hero: runs at him and bites, walks up and bites or claws, breaks off now and then, and
// dissolves into mist to re-form where he stood. Her whispers drift from her head toward the camera. She
// has no mirror image; a stake through the heart or lithium burns her, and her burning body bursts into
// parts that fade away over 5 s.
#pragma once

#include "core/character/enemy.h"
#include "sound/sfx_handle.h"

// One whispered voice: a sound following a point that drifts along a spline from the bride's head toward
// the camera. Six exist for all brides together.
struct SFreaky {
    SfxHandle sound = 0;
    CVector position{0, 0, 0};
    CVector velocity{0, 0, 0};
    float t = 0.0f;
    CVector points[4];
    ActorRef owner;
};

// Whether sound output is on, and whether a whisper still plays; tests replace them.
extern int (*gBrideSoundOutputOn)();
extern int (*gBrideVoicePlaying)(SfxHandle handle);

class CDraculaBride : public CEnemy {
    DECLARE_ACTOR_TYPE(CDraculaBride)
    static constexpr int kMaxParts = 30;
    static constexpr int kVoiceSlots = 6;
    static constexpr float kFadeSeconds = 5.0f;
    enum EPart { eLArm, eL4Arm, eRArm, eR4Arm, eLShin, eRShin, eTorso, eWaist, eHead };
    static constexpr int kParts = 9;
    enum EBone { bHead, bLHand, bRHand, bLUpperArm, bRUpperArm, bSpine, bSpine1, bSpine2 };
    static constexpr int kBones = 8;

    int parts[kParts] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    char riseEvent[100] = "";
    int freakyVoiceNumber = 1;
    int mistState = 0; // 0 solid, 1 dissolving, 2 gone, 3 re-forming
    float vanishTimer = 0.0f;
    float voiceTimer = 0.0f;
    float calmTimer = 0.0f;
    CVector newPos{0, 0, 0};
    int struck = 0;
    int partCount = 0;
    ActorRef partList[kMaxParts];
    int exploded = 0;
    float fadeTimer = 0.0f;
    SfxHandle hurtSound = 0;
    static int bones[kBones];
    static SFreaky voices[kVoiceSlots];

    CDraculaBride();
    // A bride that goes leaves her voice slots.
    ~CDraculaBride() override;
    // The model of her pair that "nudityFlag" asks for, the bones and parts (fatal when missing), fresh
    // voice and calm timers.
    void setup() override;
    void process(float dt) override;
    int render() override;
    CollisionType getCollisionInfo(SCollisionInfo* info) override;
    int getTargetPoints(CVector* out) override;
    // "partCount" outside 0..30 is the property reader's error.
    void archive() override;
    int takeHit(SDamageInfo* damage) override;
    int getDeathState() override;

    // A whisper of the pattern ("%d" takes freakyVoiceNumber) at the volume from the first free slot.
    void playVoice(const char* pattern, float volume);
    // Moves this bride's whispers along their splines; slots whose sound ended are freed.
    void updateVoices(float dt);
    // The burning body bursts into fading parts (signal 666).
    void burst();
    // The model name her pair gives for the nudity setting ("x" models when it is off).
    static void chooseModelVariant(char* name, int size, int nudity);

  private:
    void aiStep(int state, float dt);
    void voice();
    void bite(int bone);
    void hunt(int state, float dt);
    bool partOn(int part) const { return isPartOn(parts[part]); }
};
