// The game's event context: every operation goes to the subsystem that owns it (the mission, the set, the
// sound layer, characters, heroes and their inventory, props, puzzles, effects, gGame, the file layer).
#include "core/actor/actor.h"
#include "core/actor/hero_inventory.h"
#include "core/actor/inventory.h"
#include "core/actor/mission_actors.h"
#include "core/base/console.h"
#include "core/base/game_state.h"
#include "core/camera/light_buffer.h"
#include "core/character/character.h"
#include "core/character/enemy.h"
#include "core/character/hero.h"
#include "core/event/event_context.h"
#include "core/items/box_actor.h"
#include "core/items/door.h"
#include "core/items/glass.h"
#include "core/items/lever.h"
#include "core/journal/field_notes.h"
#include "core/math/random.h"
#include "core/math/xform.h"
#include "core/actor/chain.h"
#include "core/net/net_game.h"
#include "core/puzzle/puzzle.h"
#include "core/script/script.h"
#include "core/set/effects.h"
#include "core/set/set.h"
#include "core/set/weather.h"
#include "core/sound/sound.h"
#include "engine/file/file.h"
#include "sound/sndmain.h"

#include <cstdio>
#include <string>

namespace {

// The set's spot light of that name (case ignored) and its engine light; null without a set.
C3DSLight* findSpotLight(const char* name, CVantorLight** engineLight) {
    *engineLight = nullptr;
    // The out pointer is cleared before the lookup, so callers can test it even when no set is
    // loaded.
    return gSet ? gSet->findSpotLight(name, engineLight) : nullptr;
}

// The current set's camera of that name; -1 without a set or such a camera.
int findCamera(const char* name) {
    return gSet ? gSet->findCamera(name) : -1;
}

constexpr uint32_t kBoxActorHash = hashActorTypeName("CBoxActor");

// The boolean actor variables' fields: row 0 spectralFlag, row 1 invulnerableFlag of a character.
int* actorBoolField(CVantorActor* actor, int row) {
    // Returns the field's address so that getActorBool and setActorBool share one mapping of rows.
    // Null, for a non-character or an unknown row, reads as 0 and makes a write do nothing.
    CCharacter* character = asCharacter(actor);
    if (!character) return nullptr;
    if (row == 0) return &character->spectralFlag;
    if (row == 1) return &character->invulnerableFlag;
    return nullptr;
}

// The motion list of a character's body; null for another actor or a character without one.
CMotionList* motionsOf(CVantorActor* actor) {
    // hasModel is asked before the model instance is touched. A non-null result therefore also
    // proves that the actor is a character with a body, which the callers below rely on.
    CCharacter* character = asCharacter(actor);
    return character && character->hasModel() ? character->modelInstance.getMotionList() : nullptr;
}

// Adapter between script events and the game's globals; it adds no fields, so one shared instance
// is enough. Operations on characters, heroes, doors or levers check the actor's type first, and
// for the wrong type a query gives a neutral answer and a command does nothing.
class CGameEventContext final : public CEventContext {
  public:
    CVantorActor* findMissionActor(const char* name) override { return gMissionActors->findActor(name); }
    CVantorActor* findCurrentSetActor(const char* name) override {
        return gSet ? gSet->findSetActor(name) : nullptr;
    }
    // The leading :: picks the free function; without it the method would call itself forever.
    // fadeSfx and randomUnit need it for the same reason.
    CVantorActor* localHero() override { return ::localHero(); }
    int isNetworkGame() override { return gNetGame.isNetworkGame(); }
    void printConsole(const char* text) override {
        if (gConsole) gConsole->printf("%s\n", text);
    }

    // In seconds, the same unit that restartSample takes, so a position read here can be handed
    // back to resume a sample there.
    double sfxPosition(SfxHandle handle) override { return getSfxPlaybackPos(handle, kSfxPosSeconds); }
    int sfxSampleName(SfxHandle handle, char* name, int size) override {
        SampleInfo info;
        // A size of zero or less is refused before the cast to size_t, which would turn a negative
        // value into a huge one. On failure the name buffer is left untouched; a name that is too
        // long is cut to fit.
        if (size <= 0 || !getSfxSampleInfo(handle, &info)) return 0;
        std::snprintf(name, size_t(size), "%s", info.name);
        return 1;
    }
    SfxHandle restartSample(const char* sampleName, double position) override {
        // The setNext calls affect the sound started after them, so they sit between push and pop.
        // startSfx is an argument of popSfxOptions and so runs first, while the options still
        // hold; the pop then restores the caller's options and hands the result back.
        pushSfxOptions();
        setNextSfxStartPos(position, kSfxPosSeconds);
        setNextSfxFlagBits(kSfxFlagFlat);
        return popSfxOptions(startSfx(sampleName));
    }
    int soundChannelEnabled(int channel) override { return isSfxChannelEnabled(channel); }
    SfxHandle playSfx(const char* sound, int channel) override {
        // Same pattern as restartSample: the channel is chosen only for this sound, and the sound
        // must start before the options are popped. No actor is given, since the sound is played
        // in 2D.
        pushSfxOptions();
        setNextSfxChannel(channel);
        return popSfxOptions(gSound.playSfx2D(nullptr, sound));
    }
    void setSfxVolume(SfxHandle handle, float volume) override { setSfxVol(handle, volume); }
    void fadeSfx(SfxHandle handle, float volume, float seconds, int stopAtEnd) override {
        ::fadeSfx(handle, volume, seconds, stopAtEnd);
    }
    void stopSfx(SfxHandle handle) override { killSfx(handle); }
    void fadeAmbientSound(float volume, float seconds) override { gSound.fadeAmbientSound(volume, seconds); }

    void deleteActor(CVantorActor* actor) override {
        // The actor is only marked here, not freed, so the pointer is still good for the sound
        // calls below. The actor must not be null.
        actor->wasCreated = 2;
        // Boxes and chains have sounds of their own to silence at once. The type test comes before
        // each cast, and other actors are only marked.
        if (isActorOfTypeHash(actor, kBoxActorHash))
            static_cast<CBoxActor*>(actor)->stopSounds();
        else if (CVantorActor* chain = asActorOfType(actor, CChain::actorType.hash))
            static_cast<CChain*>(chain)->stopSound();
    }
    void warpActor(CVantorActor* actor, int setIndex, const CVector& position,
                   const CVector& orient) override {
        // Must be tested before setIndex is overwritten below. setup also comes before the new
        // position is stored, so anything it places cannot overwrite the warp's target.
        if (actor->setIndex != setIndex) actor->setup();
        // Both sides of a grab are ended before the move, so the character neither drags a partner
        // along nor stays held by one left behind.
        if (CCharacter* character = asCharacter(actor)) {
            character->stopGettingGrabbed();
            character->stopGrabbing();
        }
        actor->setIndex = setIndex;
        actor->setPositionAndOrient(position, orient);
        // Queued after the move because it reads the position and set back from the actor. Only
        // the local hero's warp is queued; other actors just change place.
        if (actor == localHero()) gMissionActors->queueHeroWarp(actor->position, actor->setIndex);
        // The script's focus has jumped even though the focus actor is still the same one, so the
        // change is flagged by hand.
        if (actor == gScript.focusActor) gScript.focusChanged = 1;
    }
    int deathState(CVantorActor* character) override {
        // 0 is also the answer for an actor that is not a character.
        CCharacter* c = asCharacter(character);
        return c ? c->getDeathState() : 0;
    }
    void hurtCharacter(CVantorActor* character, int damageType, float amount) override {
        if (CCharacter* c = asCharacter(character)) c->hurt(damageType, amount);
    }
    void killCharacter(CVantorActor* character, int deathType, const CVector* vector, float angle) override {
        if (CCharacter* c = asCharacter(character)) c->kill(deathType, vector, angle);
    }
    // A hand the character can carry with: one that follows a bone.
    int characterHasHand(CVantorActor* character, int hand) override {
        CCharacter* c = asCharacter(character);
        // The range is tested before the array is indexed, so any hand number may be passed.
        return c && hand >= 0 && hand < kCharacterHands && c->hands[hand].bone >= 0;
    }
    CVantorActor* heldActor(CVantorActor* character, int hand) override {
        CCharacter* c = asCharacter(character);
        // Unlike characterHasHand this does not ask for a bone; it only looks at what the slot
        // refers to. A bad hand number or a non-character gives null.
        return c && hand >= 0 && hand < kCharacterHands ? c->hands[hand].actor.get() : nullptr;
    }
    void releaseHand(CVantorActor* character, int hand) override {
        if (CCharacter* c = asCharacter(character)) c->releaseHand(hand, nullptr);
    }
    // The item goes into the hand at once, posed at the offset and angles relative to the hand's bone.
    void beginCarry(CVantorActor* character, CVantorActor* item, int hand, const CVector& offset,
                    const CVector& orient) override {
        CCharacter* c = asCharacter(character);
        // A character without that hand is left alone, and the item is not touched either.
        if (!c || !characterHasHand(character, hand)) return;
        CXForm target;
        xformFromAngles(target, offset, orient);
        c->pickupObjectNow(hand, item, 0.0f, &target);
    }
    const char* modelName(CVantorActor* character) override {
        CCharacter* c = asCharacter(character);
        // An empty string, not null, for an actor that is not a character, so the result can be
        // compared or printed without a test.
        return c ? c->modelName() : "";
    }
    int modelHasState(CVantorActor* character, const char* state) override {
        CMotionList* motions = motionsOf(character);
        // A negative index means the state is not in the list; index 0 is a valid state, hence the
        // test against 0 and not for truth.
        return motions && motions->findState(state, 0) >= 0;
    }
    void setModelState(CVantorActor* character, const char* state) override {
        // motionsOf serves as the guard here: when it is non-null, asCharacter cannot return null.
        if (motionsOf(character)) asCharacter(character)->modelInstance.setDesiredStateByName(state, 1);
    }
    int modelHasMotion(CVantorActor* character, const char* motion) override {
        CMotionList* motions = motionsOf(character);
        return motions && motions->findMotion(motion, 0) >= 0;
    }
    // The motion at frame 0, then its state as the desired one, the transition picked at once.
    void slamModelToMotion(CVantorActor* character, const char* motion) override {
        CMotionList* motions = motionsOf(character);
        if (!motions) return;
        const int number = motions->findMotion(motion, 0);
        // An unknown motion leaves the body as it was. The test must come before number is used as
        // an index below.
        if (number < 0) return;
        CDeformableModelInstance& body = asCharacter(character)->modelInstance;
        body.setMotion(number, 0.0f);
        // The desired state is taken from the motion itself, so the body does not head for the
        // state it wanted before the slam.
        body.setDesiredState(motions->motions[number].state, 1);
    }
    int isTalking(CVantorActor* character) override {
        CCharacter* c = asCharacter(character);
        // Talking lasts as long as the timer is above zero, so exactly 0 already counts as silent.
        return c && c->talkTimer > 0.0f;
    }
    int reachedDest(CVantorActor* character) override {
        CCharacter* c = asCharacter(character);
        return c ? c->hasReachedDest() : 0;
    }
    int isVictim(CVantorActor* character) override { return isVictimOfAnEnemy(character); }
    int getActorBool(CVantorActor* actor, int row) override {
        const int* field = actorBoolField(actor, row);
        return field ? *field : 0;
    }
    void setActorBool(CVantorActor* actor, int row, int value) override {
        if (int* field = actorBoolField(actor, row)) *field = value;
    }

    void setHeroGadget(CVantorActor* hero, int gadget, int value) override {
        // Gadget 0 is the compass and any other number selects spsOn. The value is stored as
        // given.
        if (CInventory* inventory = heroInventory(hero))
            (gadget == 0 ? inventory->compassOn : inventory->spsOn) = value;
    }
    int isWeaponDrawn(CVantorActor* hero) override {
        CHero* h = asHero(hero);
        return h ? h->isWeaponDrawn() : 0;
    }
    // 2 while the gas mask last selected in the hero's inventory is worn, else 0.
    int gasMaskState(CVantorActor* hero) override {
        // The actor must be a hero before its inventory is asked for. Without a hero, an inventory
        // or a worn mask the answer is 0.
        CInventory* inventory = asHero(hero) ? heroInventory(hero) : nullptr;
        return inventory && inventory->getWornMask() ? 2 : 0;
    }
    int heroHasItem(const char* itemName) override {
        // Asks the local player's inventory, as heroHasKey does, and so takes no actor.
        // hasItemType below works on whichever hero is passed.
        CInventory* inventory = localInventory();
        return inventory && inventory->findItemByName(itemName) ? 1 : 0;
    }
    int heroHasKey(int mask) override {
        CInventory* inventory = localInventory();
        return inventory ? inventory->useKey(mask, 0) : 0;
    }
    int hasItemType(CVantorActor* hero, const char* classExpression) override {
        CInventory* inventory = heroInventory(hero);
        return inventory ? inventory->hasItemOfClass(classExpression) : 0;
    }

    void setDoorState(CVantorActor* door, int state) override {
        // The hash test makes the cast valid; an actor that is not a door is ignored.
        if (CVantorActor* d = asActorOfType(door, CDoor::actorType.hash))
            static_cast<CDoor*>(d)->setDoorState(state);
    }
    void setLeverState(CVantorActor* lever, float position) override {
        if (CVantorActor* l = asActorOfType(lever, CLever::actorType.hash))
            static_cast<CLever*>(l)->setParam(position);
    }
    int isGlassBroken(CVantorActor* actor) override {
        CGlass* glass = asGlass(actor);
        // An actor that is not glass counts as unbroken, so the answer 0 does not prove that the
        // actor is glass.
        return glass && glass->shattered ? 1 : 0;
    }
    // Case is ignored in the lookup, and a null name is simply not found.
    int puzzleExists(const char* name) override { return findPuzzle(name) != nullptr; }
    // The result is dropped. An unknown name changes nothing, because the lookup comes before the
    // open screen is closed; a known one replaces the open screen, even if it is the same one.
    void activatePuzzle(const char* name) override { openPuzzleByName(name); }
    int anyPuzzleOpen() override { return CPuzzle::active() != nullptr; }

    int fieldNotesEntryState(const char* entry) override { return gFieldNotes.getEntryState(entry); }
    void fieldNotesEnableEntry(const char* entry) override { gFieldNotes.enableEntry(entry); }
    void fieldNotesCompleteTask(const char* entry) override { gFieldNotes.completeTask(entry); }
    int fieldNotesEnableAnnotation(const char* map, const char* annotation, char* error, int size) override {
        std::string text;
        // The error buffer is written only on failure, so callers must look at the result before
        // reading it. size must be the buffer's real capacity; a longer message is cut to fit.
        if (gFieldNotes.enableAnnotation(map, annotation, text)) return 1;
        std::snprintf(error, static_cast<size_t>(size), "%s", text.c_str());
        return 0;
    }
    void fieldNotesTurnToEntry(const char* entry) override { gFieldNotes.turnToEntry(entry); }
    int fieldNotesOpen() override { return gFieldNotes.open; }
    // Any non-zero value is stored as 1, so fieldNotesOpen reports 0 or 1 after a call here.
    void setFieldNotesOpen(int open) override { gFieldNotes.open = open != 0; }

    void createExplosion(const CVector& point, float size, float second, float crater) override {
        effects().createExplosion(point, size, second, crater);
    }
    void resetGore() override {
        effects().resetBlood();
        effects().resetFire();
    }
    void lightning() override { gWeather.lightningStrike(0.1f, 1); }
    void setWeather(int mode) override { gWeather.setWeatherMode(mode); }

    int cameraExists(const char* camera) override { return findCamera(camera) >= 0; }
    const char* currentCameraName() override {
        // Null covers both no set and a current camera outside the list. The name is not copied,
        // so it should not be kept beyond the set's lifetime.
        if (!gSet || gSet->currentCamera < 0 || gSet->currentCamera >= gSet->cameraCount) return nullptr;
        return gSet->cameras[gSet->currentCamera].name;
    }
    const char* currentSetFileName() override {
        // Same rule as for the camera name: an index outside the list gives null, and the caller
        // gets the mission's own string rather than a copy.
        if (gMissionActors->currentSet < 0 || gMissionActors->currentSet >= gMissionActors->setCount)
            return nullptr;
        return gMissionActors->setNames[gMissionActors->currentSet];
    }
    void setCameraAmbient(const char* camera, float level) override {
        if (gSet) gSet->setCameraAmbient(gSet->findCamera(camera), level);
    }
    void setGroupAmbient(int group, float level) override {
        if (gSet) gSet->setGroupAmbient(group, level);
    }
    int spotLight(const char* light, int* filterCount) override {
        CVantorLight* engineLight = nullptr;
        const C3DSLight* record = findSpotLight(light, &engineLight);
        *filterCount = record ? record->filterCount : 0;
        // A light's record and its engine light are separate, so there are three answers: no
        // record, a record with an engine light, and a record without one. The filter count is
        // filled in for all three, 0 when the record is missing.
        if (!record) return eSpotLightMissing;
        return engineLight ? eSpotLightPresent : eSpotLightNoEngineLight;
    }
    void advanceLightFilter(const char* light) override {
        CVantorLight* engineLight = nullptr;
        // Needs only the record; the engine light may still be null when it is passed on.
        if (C3DSLight* record = findSpotLight(light, &engineLight)) record->advanceFilter(engineLight);
    }
    void setLightFilterFrame(const char* light, int frame) override {
        CVantorLight* engineLight = nullptr;
        if (C3DSLight* record = findSpotLight(light, &engineLight))
            record->setFilterFrame(frame, engineLight);
    }
    int isLightOn(const char* light) override {
        CVantorLight* engineLight = nullptr;
        findSpotLight(light, &engineLight);
        // No test of the record is needed, since the pointer stays null when nothing was found. A
        // light without an engine light counts as off.
        return engineLight && engineLight->on ? 1 : 0;
    }
    void setSunlight(const CVector& direction, float intensity) override {
        if (gSet) gSet->setSunlight(direction.x, direction.y, direction.z, intensity);
    }
    void shakeScreen(float a, float b, float c, float d) override {
        if (gSet) gSet->shakeScreen(a, b, c, d);
    }
    // A camera the set lacks holds the current one for that time.
    void switchCamera(const char* camera, float seconds) override {
        if (!gSet) return;
        const int index = gSet->findCamera(camera);
        // With camera 3 current and an unknown name, this switches to camera 3 for the given
        // seconds.
        gSet->switchCamera(index >= 0 ? index : gSet->currentCamera, seconds);
    }

    int fileSize(const char* directory, const char* name) override { return getFileSize(directory, name); }
    void queuePicture(const char* name, int width, int height, float seconds) override {
        // There is one pending slot, so a second request before the first is used replaces it. A
        // name longer than the field is cut.
        std::snprintf(gGameState->pendingPicture, sizeof gGameState->pendingPicture, "%s", name);
        gGameState->pictureWidth = width;
        gGameState->pictureHeight = height;
        gGameState->pictureTime = seconds; // 0: no time limit
    }
    // Finished means no fade is running or its time is used up: an active fade with 0.5 left gives
    // 0, and one at 0 gives 1 even while still marked active.
    int isFadeFinished() override { return !gGameState->fadeActive || gGameState->fadeRemaining <= 0.0f; }
    int nudityEnabled() override { return gGameState->nudityFlag; }
    float randomUnit() override { return ::randomUnit(); }
};

CGameEventContext gGameContext;
// Lends the context during static initialization, before main runs. It must stay below
// gGameContext, since objects in one file are built in order of definition. The comma expression
// only turns the call into a value for the constant, which nothing reads.
[[maybe_unused]] const bool gGameContextLent = (lendGameEventContext(&gGameContext), true);

} // namespace

// Returns the same object that was lent above, so both routes reach one context.
CEventContext* gameEventContext() {
    return &gGameContext;
}
