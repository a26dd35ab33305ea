// The game's script context: the game object, the sound layer, the mission, the set's cameras, lights and
// director, the heroes and their inventory, the characters' walks, talk timers, models and doors, the
// settings file and the toolkit's boxes.
#include "core/actor/hero_inventory.h"
#include "core/actor/inventory.h"
#include "core/character/basic_enemy.h"
#include "core/character/character.h"
#include "core/character/hero.h"
#include "core/character/trigger.h"
#include "core/game/game.h"
#include "core/items/body_part.h"
#include "core/items/platform.h"
#include "core/journal/field_notes.h"
#include "core/mission/mission.h"
#include "core/script/script_context.h"
#include "core/set/set.h"
#include "core/sound/sound.h"
#include "engine/ini/ini.h"
#include "engine/ini/settings.h"
#include "engine/toolkit/edittool.h"
#include "sound/sndmain.h"

#include <cstdio>
#include <iterator>

namespace {

// Script speech plays on its own sound channel, apart from the "cue" sounds on channel 1.
constexpr int kSpeechChannel = 2;

// Where a call needs a narrower type than the generic actor pointer it is given, the method asks a
// helper such as asCharacter, asHero or heroInventory and does nothing, or returns a neutral
// value, on a null result. A script that names the wrong kind of actor therefore has no effect
// instead of causing a bad cast. New methods should keep to this pattern.
class CGameScriptContext final : public CScriptContext {
  public:
    // The text goes in as an argument of "%s" and not as the format, so a percent sign in a
    // script's message is shown as it is.
    void errorBox(const char* text) override { CEditorTools::showError("%s", text); }
    void warningBox(const char* text) override { CEditorTools::showWarning("%s", text); }
    void messageBox(const char* text) override { CEditorTools::showMessage("%s", text); }
    // There is a single message slot: a new text replaces the old one together with its time, and
    // a text longer than gGame.message is cut to fit.
    void screenMessage(const char* text, float seconds) override {
        std::snprintf(gGame.message, sizeof gGame.message, "%s", text);
        gGame.messageTime = seconds;
    }
    void clearPlayerControls() override { gGame.clearControls(); }
    // The message table carries no language number of its own: every table reads as language 0.
    int messageLanguage() override { return 0; }
    double sfxLength(const char* sound) override { return gSound.getSfxLength(sound); }
    SfxHandle playSpeech(const char* sound) override {
        // The channel is an option for the next sound, so it has to be set after the push and
        // before the play. The handle waits in a local because the pop comes after the play.
        pushSfxOptions();
        setNextSfxChannel(kSpeechChannel);
        SfxHandle handle = gSound.playSfx2D(nullptr, sound);
        popSfxOptions(0);
        return handle;
    }
    void setAmbientSound(const char* sound) override { gSound.setAmbientSound(sound); }
    void beginFadeIn() override { gGame.startTransitionOpen(); }
    void beginFadeOut() override { gGame.startTransitionClose(); }
    int isTransitionDone() override { return gGame.isScreenTransitionDone(); }
    // Only copies the configured values, so fadeDuration and fadeFrom must be set before. A call
    // during a running fade begins it again from its first value with the full time left.
    void startAlphaFade() override {
        gGame.fadeActive = 1;
        gGame.fadeRemaining = gGame.fadeDuration;
        gGame.fadeAmount = gGame.fadeFrom;
    }
    // The amount goes back to 0 at once instead of staying where the fade had got to. The duration
    // and the start value are kept, so startAlphaFade can run the same fade again.
    void stopAlphaFade() override {
        gGame.fadeActive = 0;
        gGame.fadeAmount = 0.0f;
    }
    void cancelCameraHold() override {
        // The camera and light calls can come while no set exists, hence the test of gSet in each
        // of them.
        if (gSet) gSet->cancelCameraHold();
    }
    void enableCamera(const char* camera, int enabled) override {
        // The camera is looked up by name on each call; nothing is cached here that could outlive
        // a change of set.
        if (gSet) gSet->enableCamera(gSet->findCamera(camera), enabled);
    }
    void enableCameraGroup(int group, int enabled) override {
        if (gSet) gSet->enableCameraGroup(group, enabled);
    }
    int setCameraGroup(const char* pattern, int group) override {
        // Without a set the result is 0, the same as a count or flag of nothing changed.
        return gSet ? gSet->setCameraGroup(pattern, group) : 0;
    }
    void setHeadView(int on) override { gGame.setHeadView(on); }
    void setHeadView2(int on) override { gGame.setHeadView2(on); }
    // The value is the new frame's time; its shift is 0.
    void addLightFilter(const char* light, const char* file, float value) override {
        // findSpotLight also hands back the engine's light through this pointer. Only the returned
        // record is needed here, since the filter is added to that; a null record, or no set, adds
        // nothing.
        CVantorLight* engineLight = nullptr;
        if (C3DSLight* record = gSet ? gSet->findSpotLight(light, &engineLight) : nullptr)
            record->addFilter(file, value, 0);
    }
    // Only stores the name. CVantorMission::run looks at it once gGame.run has returned, so the
    // current mission plays on until then, the last call wins, and an empty name ends the chain.
    void chainToMission(const char* mission) override { gSit.chainToMission(mission); }
    int missionSetCount() override { return gSit.setCount; }
    // The index must lie from 0 to missionSetCount() - 1 and must not be the current set's; either
    // mistake is fatal in the mission.
    void changeSetName(int index, const char* fileName) override { gSit.changeSetName(index, fileName); }
    void setEndPicture(const char* name) override { gSit.setEndPicture(name); }
    int loadFieldNotes(const char* fileName) override { return gFieldNotes.load(fileName) ? 1 : 0; }
    void setFieldNotesImageSuffix(const char* suffix) override { gFieldNotes.setImageSuffix(suffix); }
    int getIniInt(const char* key, int defaultValue) override {
        CIniFile ini(kSettingsFileName, "Game");
        // The value starts as the default and getInt receives it by reference, so whenever getInt
        // leaves it untouched the script gets defaultValue back.
        int value = defaultValue;
        ini.getInt(key, value);
        return value;
    }
    void setIniInt(const char* key, int value) override {
        CIniFile ini(kSettingsFileName, "Game");
        ini.setInt(key, value);
    }
    void setTalkTimer(CVantorActor* character, float seconds) override {
        // Overwrites the timer, so a second call replaces the time still left and does not add to
        // it.
        if (CCharacter* c = asCharacter(character)) c->talkTimer = seconds;
    }
    void walkTo(CVantorActor* character, CVantorActor* target, float stop, float far) override {
        if (CCharacter* c = asCharacter(character)) c->walkTo(target, stop, far);
    }
    void setWalkTimeout(CVantorActor* character, float seconds) override {
        if (CCharacter* c = asCharacter(character)) c->setWalkTimeout(seconds);
    }
    void turnToFace(CVantorActor* character, CVantorActor* target) override {
        if (CCharacter* c = asCharacter(character)) c->turnToFace(target);
    }
    void lookAt(CVantorActor* character, CVantorActor* target) override {
        if (CCharacter* c = asCharacter(character)) c->setLookAtTarget(target);
    }
    int setGesture(CVantorActor* character, const char* gesture) override {
        CCharacter* c = asCharacter(character);
        // An actor that is not a character answers 0.
        return c ? c->setGesture(gesture) : 0;
    }
    void setEyes(CVantorActor* character, int left, int right, float seconds) override {
        if (CCharacter* c = asCharacter(character)) {
            // Eye 0 is the left one and eye 1 the right one. Both get the same time, but each has
            // its own frame.
            c->setEyes(0, left, seconds);
            c->setEyes(1, right, seconds);
        }
    }
    void setMouth(CVantorActor* character, int frame, float seconds) override {
        if (CCharacter* c = asCharacter(character)) c->setMouth(frame, seconds);
    }
    void setPhantomEyes(CVantorActor* character, int active, float sizeFrom, float sizeTo, float seconds,
                        float red, float green, float blue) override {
        if (CCharacter* c = asCharacter(character))
            c->setPhantomEyes(active, sizeFrom, sizeTo, seconds, red, green, blue);
    }
    void setCharacterModel(CVantorActor* character, const char* model, const char* cloth) override {
        if (CCharacter* c = asCharacter(character)) c->setCharacterModel(model, cloth);
    }
    int modelPartIndex(CVantorActor* character, const char* part) override {
        CCharacter* c = asCharacter(character);
        // hasModel is tested before the model pointer is followed. The answer for no character or
        // no model is -1, because 0 is a valid part index; callers must compare with 0 and not
        // test for nonzero.
        return c && c->hasModel() ? c->modelInstance.getModelPtr()->findPart(part, 0) : -1;
    }
    // One body part at the character takes every named part with its attachments.
    void dismember(CVantorActor* character, unsigned partMask, const CVector* throwVelocity) override {
        CCharacter* c = asCharacter(character);
        if (!c || !c->hasModel()) return;
        // Made once, before the loop, at the character's own position and orientation and with its
        // blood kind. This happens even when the mask is 0.
        CBodyPart* bodyPart = createBodyPart(c->position, c->orient, throwVelocity, c, 0, 0, c->bloodKind);
        // Bit n of the mask stands for model part n: a mask of 5 moves parts 0 and 2. Bits from
        // kModelPartCount upwards are ignored.
        for (int part = 0; part < kModelPartCount; ++part)
            if (partMask & (1u << part)) c->moveAttachmentsToBodyPart(bodyPart, part, 0);
        // The mesh is set up last, when all the chosen parts have been moved over.
        if (bodyPart) bodyPart->setupMesh();
    }
    void setDoorToOpen(CVantorActor* character, CVantorActor* door) override {
        if (CCharacter* c = asCharacter(character)) c->setDoorToOpen(door);
    }
    int isDoorDone(CVantorActor* character) override {
        CCharacter* c = asCharacter(character);
        // An actor that is not a character counts as done, so a script waiting for the door does
        // not wait forever on it.
        return c ? c->isDoorDone() : 1;
    }
    CVantorActor* triggerActor(CVantorActor* trigger) override {
        // The type hash is compared before the cast, which is what makes the static_cast below
        // valid. Null can mean either that the actor is no trigger or that the trigger holds no
        // actor.
        CVantorActor* t = asActorOfType(trigger, CTrigger::actorType.hash);
        return t ? static_cast<CTrigger*>(t)->triggeringActor : nullptr;
    }
    void setHealthBarMode(CVantorActor* character, int mode) override {
        if (CCharacter* c = asCharacter(character)) c->healthBarMode = mode;
    }
    void setHealthFraction(CVantorActor* character, float fraction) override {
        // The fraction is of the character's own maximum: 0.5 with a maximum of 80 gives 40. It is
        // not limited to the range 0 to 1 here.
        if (CCharacter* c = asCharacter(character)) c->hitPoints = c->maxHitPoints * fraction;
    }
    void addItemToInventory(CVantorActor* hero, CVantorActor* item) override {
        // Both the inventory and the item must exist; a failed lookup passed on by a script adds
        // nothing.
        if (CInventory* inventory = heroInventory(hero); inventory && item) inventory->addItem(item, 0);
    }
    CVantorActor* findInventoryItem(CVantorActor* hero, const char* itemName) override {
        CInventory* inventory = heroInventory(hero);
        return inventory ? inventory->findItemByName(itemName) : nullptr;
    }
    void removeInventoryItem(CVantorActor* hero, CVantorActor* item, int deleteIt) override {
        removeItemFromHero(hero, item, deleteIt);
    }
    void removeAllItems(CVantorActor* hero) override {
        if (CInventory* inventory = heroInventory(hero)) inventory->reset();
    }
    void removeKeys(int mask) override {
        // Takes no hero, unlike the calls around it: the keys come out of the local inventory,
        // whichever actor the script is dealing with.
        if (CInventory* inventory = localInventory()) inventory->removeKeys(mask);
    }
    CVantorActor* currentWeapon(CVantorActor* hero) override {
        CInventory* inventory = heroInventory(hero);
        // The current weapon is kept per owner, so the inventory's own owner number picks the
        // entry. currentItem below works the same way.
        return inventory ? inventory->currentWeapon[inventory->owner] : nullptr;
    }
    int weaponCount(CVantorActor* hero) override { return inventoryWeaponCount(heroInventory(hero)); }
    void nextWeapon(CVantorActor* hero) override {
        if (CInventory* inventory = heroInventory(hero)) inventory->nextWeapon(nullptr, 5, 1);
    }
    CVantorActor* currentItem(CVantorActor* hero) override {
        CInventory* inventory = heroInventory(hero);
        return inventory ? inventory->currentItem[inventory->owner] : nullptr;
    }
    int itemCount(CVantorActor* hero) override { return inventoryItemCount(heroInventory(hero)); }
    void nextItem(CVantorActor* hero) override {
        if (CInventory* inventory = heroInventory(hero)) inventory->nextItem(1);
    }
    void setInventoryIndex(int index) override {
        // Acts on the local hero only, and does nothing while there is none.
        if (CHero* hero = localHero()) hero->setInventoryIndex(index);
    }
    void setWeaponDrawn(CVantorActor* hero, int drawn) override {
        if (CHero* h = asHero(hero)) h->setWeaponDrawn(drawn);
    }
    // The buttons in the script's order: walk, backup, run, fire, useItem, light, draw, jump, drop. The
    // record has no jump flag of its own: "jump" is its eighth int, the one no control scheme writes.
    void setHeroButton(CVantorActor* hero, int button, int value) override {
        CHero* h = asHero(hero);
        if (!h) return;
        SPlayerControls& c = h->controls;
        // The table maps the script's button number to a field: button 3 writes fire and button 7
        // writes reserved. Its order is part of the script interface, so a new button may only go
        // at the end.
        int32_t* const flags[] = {&c.forward, &c.back, &c.run,      &c.fire, &c.useItem,
                                  &c.light,   &c.draw, &c.reserved, &c.drop};
        // The bound comes from the table's size and follows it when it grows. Other numbers are
        // ignored, and the value is stored as given, not reduced to 0 or 1.
        if (button >= 0 && button < static_cast<int>(std::size(flags))) *flags[button] = value;
    }
    void setHeroTask(CVantorActor* hero, int task) override {
        if (CHero* h = asHero(hero)) h->setHeroTask(task);
    }
    void setVictim(CVantorActor* enemy, CVantorActor* victim, int disable) override {
        // A nonzero disable wins over the victim argument, which is then not looked at.
        if (CEnemy* e = asEnemy(enemy)) e->setVictim(disable ? noVictim() : ActorRef(victim));
    }
    void setAIState(CVantorActor* enemy, const char* state) override {
        if (CBasicEnemy* e = asBasicEnemy(enemy)) e->requestAIState(state);
    }
    void setAnimation(CVantorActor* enemy, const char* state) override {
        CBasicEnemy* e = asBasicEnemy(enemy);
        if (!e) return;
        // The state name is looked up in the motion list of this enemy's own model, so one name
        // can give different numbers for different enemies. Without a model or a motion list the
        // enemy gets -1.
        const CMotionList* motions = e->hasModel() ? e->modelInstance.getMotionList() : nullptr;
        e->setAnimation(motions ? motions->findState(state, 0) : -1);
    }
    void resetInitialPos(CVantorActor* enemy) override {
        if (CBasicEnemy* e = asBasicEnemy(enemy)) e->resetInitialPos();
    }
    void setEnemyFade(CVantorActor* enemy, float from, float to, float seconds) override {
        if (CBasicEnemy* e = asBasicEnemy(enemy)) e->setFade(from, to, seconds);
    }
    void startEnemyFade(CVantorActor* enemy) override {
        if (CBasicEnemy* e = asBasicEnemy(enemy)) e->startFade();
    }
    void attachToPlatform(CVantorActor* actor, CVantorActor* platform) override {
        // Only the platform's type is checked; the actor to attach may be of any type and is
        // passed on as it is.
        if (CVantorActor* p = asActorOfType(platform, CPlatform::actorType.hash))
            static_cast<CPlatform*>(p)->attachActor(actor);
    }
    void movePlatform(CVantorActor* platform, float position, float rate) override {
        if (CVantorActor* p = asActorOfType(platform, CPlatform::actorType.hash))
            static_cast<CPlatform*>(p)->moveTo(position, rate);
    }
    void startParticles(CVantorActor* actor, int index, int restart) override {
        // The particle calls work on the base actor, so a null test is enough and no type is
        // checked.
        if (actor) actor->startParticleSystem(index, restart);
    }
    void stopParticles(CVantorActor* actor, int index, int fadeOut) override {
        if (actor) actor->stopParticleSystem(index, fadeOut);
    }
    void setParticleFade(CVantorActor* actor, int index, float from, float to, float seconds) override {
        if (actor) actor->setParticleSystemFade(index, from, to, seconds);
    }
};

// Must stay above the next line: globals of one source file are constructed in the order they are
// written, so the object exists before its address is lent.
CGameScriptContext gGameScriptContext;
// The variable exists only for its initializer. The comma expression lends the context during
// static initialization and then yields true.
[[maybe_unused]] const bool gGameScriptContextLent = (lendGameScriptContext(&gGameScriptContext), true);

} // namespace
