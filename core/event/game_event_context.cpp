// The game's event context: what exists is done for real (the mission's actors, the actor base, the
// registry, the characters' bodies, walks and talk timers, gGame, the file layer, the console); every other
// operation goes through its seam.
#include "core/actor/actor.h"
#include "core/actor/hero_inventory.h"
#include "core/actor/inventory.h"
#include "core/base/console.h"
#include "core/camera/light_buffer.h"
#include "core/character/character.h"
#include "core/character/enemy.h"
#include "core/event/event_context.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/items/box_actor.h"
#include "core/items/door.h"
#include "core/items/lever.h"
#include "core/gore/gore.h"
#include "core/journal/field_notes.h"
#include "core/math/random.h"
#include "core/mission/mission.h"
#include "core/script/script.h"
#include "core/seams/event_seams.h"
#include "core/seams/hero_seams.h"
#include "core/set/set.h"
#include "core/set/weather.h"
#include "engine/file/file.h"

#include <cstdio>
#include <string>
#include <strings.h>

namespace {

// The engine light of the set's spot light of that name (case ignored); null without one.
CVantorLight* spotEngineLight(const char* name) {
    // With no set loaded there are no light records to walk, so the lookup ends as if the name
    // were not found.
    if (!gSet) return nullptr;
    // Two counters run side by side: i walks every light record, while spot counts only records of
    // type 0, because masterSpotList is indexed by spot number and not by record number. With
    // record types 0, 1, 0, the third record has i = 2 but takes masterSpotList[1].
    for (int i = 0, spot = 0; i < gSet->lightCount; ++i) {
        const C3DSLight& record = gSet->lights[i];
        if (record.type != 0) continue;
        // A spot numbered kMaxSpotLights or higher has no slot in the list, so it gives null even
        // when its name matches. The counter must advance for each type 0 record, matching or not,
        // or later names would get the wrong engine light.
        CVantorLight* light = spot < kMaxSpotLights ? gSet->masterSpotList[spot] : nullptr;
        ++spot;
        if (strcasecmp(record.name, name) == 0) return light;
    }
    return nullptr;
}

// Type hashes worked out at compile time, for the type tests in deleteActor and warpActor.
constexpr uint32_t kCharacterHash = hashActorTypeName("CCharacter");
constexpr uint32_t kBoxActorHash = hashActorTypeName("CBoxActor");
constexpr uint32_t kChainHash = hashActorTypeName("CChain");

// The motion list of a character's body; null for another actor or a character without one.
CMotionList* motionsOf(CVantorActor* actor) {
    // The actor type is tested first, then the model, so modelInstance is touched only on a
    // character that has a body. The model methods below rely on this: a non-null list means that
    // asCharacter on the same actor is non-null too.
    CCharacter* character = asCharacter(actor);
    return character && character->hasModel() ? character->modelInstance.getMotionList() : nullptr;
}

// The context holds no data of its own; its methods work on globals, on the actor passed in or
// through a seam. Where a method converts the actor to a specific type, a mismatch becomes a zero,
// an empty string or no action. deleteActor and warpActor instead use the actor directly, so they
// need a non-null pointer.
class CGameEventContext final : public CEventContext {
  public:
    CVantorActor* findMissionActor(const char* name) override { return gSit.findActor(name); }
    CVantorActor* findCurrentSetActor(const char* name) override { return seamEventSetFindActor(name); }
    // The leading :: picks the free function; without it the method would call itself without end.
    CVantorActor* localHero() override { return ::localHero(); }
    int isNetworkGame() override { return seamEventNetworkGame(); }
    void printConsole(const char* text) override {
        // The text goes in as an argument and not as the format, so a percent sign in it is
        // printed literally.
        if (gConsole) gConsole->printf("%s\n", text);
    }

    double sfxPosition(SfxHandle handle) override { return seamEventSfxPosition(handle); }
    int sfxSampleName(SfxHandle handle, char* name, int size) override {
        return seamEventSfxSampleName(handle, name, size);
    }
    SfxHandle restartSample(const char* sampleName, double position) override {
        return seamEventRestartSample(sampleName, position);
    }
    int soundChannelEnabled(int channel) override { return seamEventSoundChannelEnabled(channel); }
    SfxHandle playSfx(const char* sound, int channel) override { return seamEventPlaySfx(sound, channel); }
    void setSfxVolume(SfxHandle handle, float volume) override { seamEventSetSfxVolume(handle, volume); }
    void fadeSfx(SfxHandle handle, float volume, float seconds, int stopAtEnd) override {
        seamEventFadeSfx(handle, volume, seconds, stopAtEnd);
    }
    void stopSfx(SfxHandle handle) override { seamEventStopSfx(handle); }
    void fadeAmbientSound(float volume, float seconds) override {
        seamEventFadeAmbientSound(volume, seconds);
    }

    // Deletion here only marks the actor and silences it; the object is not freed, so the pointer
    // can still be used for the sound calls that follow the mark. Actors that are neither boxes
    // nor chains just get the mark.
    void deleteActor(CVantorActor* actor) override {
        actor->wasCreated = 2;
        if (isActorOfTypeHash(actor, kBoxActorHash))
            static_cast<CBoxActor*>(actor)->stopSounds();
        else if (isActorOfTypeHash(actor, kChainHash))
            seamEventStopActorSound(actor);
    }
    void warpActor(CVantorActor* actor, int setIndex, const CVector& position,
                   const CVector& orient) override {
        // This comparison needs the actor's old set index, so it must come before the assignment
        // below. A warp within the same set skips setup.
        if (actor->setIndex != setIndex) actor->setup();
        // Grabs are released while the character is still at its old place, before the new
        // position is written.
        if (isActorOfTypeHash(actor, kCharacterHash)) seamEventReleaseGrabs(actor);
        actor->setIndex = setIndex;
        actor->setPositionAndOrient(position, orient);
        // The hero's extra warp step and the focus flag come last, when the set index and position
        // already hold their new values.
        if (actor == localHero()) seamEventMissionWarpHero(actor);
        if (actor == gScript.focusActor) gScript.focusChanged = 1;
    }
    int deathState(CVantorActor* character) override { return seamEventDeathState(character); }
    void hurtCharacter(CVantorActor* character, int damageType, float amount) override {
        seamEventHurtCharacter(character, damageType, amount);
    }
    void killCharacter(CVantorActor* character, int deathType, const CVector* vector, float angle) override {
        seamEventKillCharacter(character, deathType, vector, angle);
    }
    int characterHasHand(CVantorActor* character, int hand) override {
        return seamEventCharacterHasHand(character, hand);
    }
    CVantorActor* heldActor(CVantorActor* character, int hand) override {
        return seamEventHeldActor(character, hand);
    }
    void releaseHand(CVantorActor* character, int hand) override { seamEventReleaseHand(character, hand); }
    void beginCarry(CVantorActor* character, CVantorActor* item, int hand, const CVector& offset,
                    const CVector& orient) override {
        seamEventBeginCarry(character, item, hand, offset, orient);
    }
    const char* modelName(CVantorActor* character) override {
        CCharacter* c = asCharacter(character);
        return c ? c->modelName() : "";
    }
    int modelHasState(CVantorActor* character, const char* state) override {
        CMotionList* motions = motionsOf(character);
        // The search gives an index, and 0 is a valid one, so the test is for zero or more rather
        // than for non-zero.
        return motions && motions->findState(state, 0) >= 0;
    }
    void setModelState(CVantorActor* character, const char* state) override {
        // The list serves only as a check that there is a body; the state name is resolved by the
        // model instance itself.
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
        // A negative number means the motion is unknown. Leaving here keeps the body as it was and
        // keeps the number from being used as an array index below.
        if (number < 0) return;
        CDeformableModelInstance& body = asCharacter(character)->modelInstance;
        body.setMotion(number, 0.0f);
        body.setDesiredState(motions->motions[number].state, 1);
    }
    int isTalking(CVantorActor* character) override {
        CCharacter* c = asCharacter(character);
        return c && c->talkTimer > 0.0f;
    }
    int reachedDest(CVantorActor* character) override {
        CCharacter* c = asCharacter(character);
        return c ? c->hasReachedDest() : 0;
    }
    int isVictim(CVantorActor* character) override { return isVictimOfAnEnemy(character); }
    int getActorBool(CVantorActor* actor, int row) override { return seamEventGetActorBool(actor, row); }
    void setActorBool(CVantorActor* actor, int row, int value) override {
        seamEventSetActorBool(actor, row, value);
    }

    void setHeroGadget(CVantorActor* hero, int gadget, int value) override {
        // The conditional picks a field, not a value, and the assignment writes to it: gadget 0
        // sets compassOn, and any other number sets spsOn. Without an inventory nothing is
        // written.
        if (CInventory* inventory = heroInventory(hero))
            (gadget == 0 ? inventory->compassOn : inventory->spsOn) = value;
    }
    int isWeaponDrawn(CVantorActor* hero) override {
        auto* h = static_cast<CHero*>(asActorOfType(hero, CHero::actorType.hash));
        return h ? h->isWeaponDrawn() : 0;
    }
    int gasMaskState(CVantorActor* hero) override { return seamEventGasMaskState(hero); }
    int heroHasItem(const char* itemName) override {
        // This query and heroHasKey look at the local inventory, whereas hasItemType uses the
        // inventory of the hero passed in.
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
        // The type test guards the static cast, so an actor that is not a door is ignored.
        // setLeverState follows the same pattern.
        if (CVantorActor* d = asActorOfType(door, CDoor::actorType.hash))
            static_cast<CDoor*>(d)->setDoorState(state);
    }
    void setLeverState(CVantorActor* lever, float position) override {
        if (CVantorActor* l = asActorOfType(lever, CLever::actorType.hash))
            static_cast<CLever*>(l)->setParam(position);
    }
    int isGlassBroken(CVantorActor* glass) override { return seamEventIsGlassBroken(glass); }
    int puzzleExists(const char* name) override { return seamEventPuzzleExists(name); }
    void activatePuzzle(const char* name) override { seamEventActivatePuzzle(name); }
    int anyPuzzleOpen() override { return seamEventAnyPuzzleOpen(); }

    int fieldNotesEntryState(const char* entry) override { return gFieldNotes.getEntryState(entry); }
    void fieldNotesEnableEntry(const char* entry) override { gFieldNotes.enableEntry(entry); }
    void fieldNotesCompleteTask(const char* entry) override { gFieldNotes.completeTask(entry); }
    int fieldNotesEnableAnnotation(const char* map, const char* annotation, char* error, int size) override {
        // The error buffer is written only on failure; on success the caller's buffer keeps its
        // old content. Longer text is cut to fit with its terminator: a size of 8 leaves room for
        // 7 characters.
        std::string text;
        if (gFieldNotes.enableAnnotation(map, annotation, text)) return 1;
        std::snprintf(error, static_cast<size_t>(size), "%s", text.c_str());
        return 0;
    }
    void fieldNotesTurnToEntry(const char* entry) override { gFieldNotes.turnToEntry(entry); }
    int fieldNotesOpen() override { return gFieldNotes.open; }
    void setFieldNotesOpen(int open) override { gFieldNotes.open = open != 0; }

    void createExplosion(const CVector& point, float size, float second, float crater) override {
        ::createExplosion(point, size, second, crater);
    }
    // Gore and fire are cleared together, so a caller asking for a gore reset also loses the
    // current fire state.
    void resetGore() override {
        gGore.reset();
        gFire.reset();
    }
    void lightning() override { gWeather.lightningStrike(0.1f, 1); }
    void setWeather(int mode) override { gWeather.setWeatherMode(mode); }

    int cameraExists(const char* camera) override { return seamEventCameraExists(camera); }
    const char* currentCameraName() override { return seamEventCurrentCameraName(); }
    const char* currentSetFileName() override { return seamEventCurrentSetFileName(); }
    void setCameraAmbient(const char* camera, float level) override {
        seamEventSetCameraAmbient(camera, level);
    }
    void setGroupAmbient(int group, float level) override { seamEventSetGroupAmbient(group, level); }
    int spotLight(const char* light, int* filterCount) override {
        return seamEventSpotLight(light, filterCount);
    }
    void advanceLightFilter(const char* light) override { seamEventAdvanceLightFilter(light); }
    void setLightFilterFrame(const char* light, int frame) override {
        seamEventSetLightFilterFrame(light, frame);
    }
    int isLightOn(const char* light) override {
        // An unknown name, a spot without an engine light and a light that is off all give 0, so
        // the caller can't tell them apart.
        const CVantorLight* engineLight = spotEngineLight(light);
        return engineLight && engineLight->on ? 1 : 0;
    }
    void setSunlight(const CVector& direction, float intensity) override {
        seamEventSetSunlight(direction, intensity);
    }
    void shakeScreen(float a, float b, float c, float d) override {
        if (gSet) gSet->shakeScreen(a, b, c, d);
    }
    void switchCamera(const char* camera, float seconds) override { seamEventSwitchCamera(camera, seconds); }

    int fileSize(const char* directory, const char* name) override { return getFileSize(directory, name); }
    void queuePicture(const char* name, int width, int height, float seconds) override {
        // The name is copied, so the caller's string need not outlive the call. A name too long
        // for the buffer is cut but stays terminated.
        std::snprintf(gGame.pendingPicture, sizeof gGame.pendingPicture, "%s", name);
        gGame.pictureWidth = width;
        gGame.pictureHeight = height;
        gGame.pictureTime = seconds; // 0: no time limit
    }
    // No active fade counts as finished. An active one with 0.5 remaining gives 0, and it gives 1
    // once the remainder reaches zero or less.
    int isFadeFinished() override { return !gGame.fadeActive || gGame.fadeRemaining <= 0.0f; }
    int nudityEnabled() override { return gGame.nudityFlag; }
    float randomUnit() override { return ::randomUnit(); }
};

CGameEventContext gGameContext;
// The current context starts as the game's own, so eventContext has a valid answer before anyone
// installs another.
CEventContext* gContext = &gGameContext;

} // namespace

// Gives the game's context even while another one is installed.
CEventContext* gameEventContext() {
    return &gGameContext;
}

// The result is never null, because setEventContext turns a null into the game's context.
CEventContext* eventContext() {
    return gContext;
}

// Installs a context and hands back the one it replaced, so a caller can restore it later by
// passing that pointer in again. Only the pointer is kept: the caller still owns the object and
// must keep it alive while it is installed. Passing null returns to the game's context.
CEventContext* setEventContext(CEventContext* context) {
    CEventContext* previous = gContext;
    gContext = context ? context : &gGameContext;
    return previous;
}
