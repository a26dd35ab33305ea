/*
 * Stands in for the engine behind the event code during tests. Constructing the context installs
 * it as the current one, and destroying it puts back the one before. Calls that change the world
 * mostly add a text line to a shared log, while queries look up a string key in tables the test
 * fills beforehand. Effects and queries are therefore largely unconnected: logging a state change
 * does not alter what a later query answers. Actors, warps and sound handles are the exceptions,
 * since they keep real state that later calls can see.
 */
#include "tests/core/event/recording_context.h"

#include <cstdarg>
#include <cstring>
#include <strings.h>

// Builds the records from the base end, so that a parent exists before its child needs it: for
// {"CHero", "CCharacter"}, CCharacter is made first under CVantorActor, then CHero under
// CCharacter. The record of the first name is returned, or null for an empty chain.
SActorType* CTestTypes::type(std::vector<std::string> chain) {
    SActorType* parent = &CVantorActor::actorType;
    SActorType* result = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // One record is kept per name, so two actors of the same class share a type pointer. A
        // name seen before keeps the parent it got the first time, whatever chain it appears in
        // now.
        auto& slot = records[*it];
        if (!slot) {
            slot = std::make_unique<SActorType>();
            std::snprintf(slot->name, sizeof slot->name, "%s", it->c_str());
            slot->parent = parent;
            slot->create = nullptr;
            slot->loadedVersion = nullptr;
            slot->currentVersion = 1;
            // Hashed from the stored name, after any cut to the size of the name field, so hash
            // and name agree.
            slot->hash = hashActorTypeName(slot->name);
        }
        parent = result = slot.get();
    }
    return result;
}

CRecordingContext::CRecordingContext() : previous(setEventContext(this)) {}

// Contexts must be destroyed in the reverse order of their creation, because each one reinstalls
// the pointer it saved. The comparison keeps a dying context from installing itself again.
CRecordingContext::~CRecordingContext() {
    setEventContext(previous == this ? nullptr : previous);
}

// The context owns the actor. The returned pointer stays valid while more actors are added,
// because the vector may move its unique_ptrs but not the actors they point to.
CTestActor* CRecordingContext::addActor(const char* name, std::vector<std::string> classChain, bool inSet) {
    actors.push_back(std::make_unique<CTestActor>(types.type(std::move(classChain))));
    CTestActor* actor = actors.back().get();
    std::snprintf(actor->name, sizeof actor->name, "%s", name);
    actor->setIndex = 0;
    if (inSet) setActors.push_back(actor);
    return actor;
}

// The hero also joins the mission and the current set. A second call moves the hero pointer to the
// new actor and leaves the earlier one in both lists.
CTestActor* CRecordingContext::addHero(const char* name) {
    hero = addActor(name, {"CHero", "CCharacter"});
    return hero;
}

// Uses find rather than operator[], so asking for a missing key does not insert it into the table.
int CRecordingContext::answer(const std::string& key) const {
    auto it = answers.find(key);
    return it == answers.end() ? 0 : it->second;
}

std::string CRecordingContext::logText() const {
    std::string text;
    for (const auto& line : log) {
        if (!text.empty()) text += "; ";
        text += line;
    }
    return text;
}

// Formats into a fixed buffer, so a log line is cut at 511 characters. Expected strings in tests
// must match the formatting exactly: %g prints 1.0f as "1" and 0.5f as "0.5".
void CRecordingContext::record(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log.emplace_back(line);
}

// Ignores case and returns the first match in order of adding, so with duplicate names the earlier
// actor wins. Actors passed to deleteActor are still found, as that call just logs.
CVantorActor* CRecordingContext::findMissionActor(const char* name) {
    for (auto& actor : actors)
        if (strcasecmp(actor->name, name) == 0) return actor.get();
    return nullptr;
}

// Searches the actors added with inSet true. Warping an actor changes its setIndex but not its
// membership here.
CVantorActor* CRecordingContext::findCurrentSetActor(const char* name) {
    for (CTestActor* actor : setActors)
        if (strcasecmp(actor->name, name) == 0) return actor;
    return nullptr;
}

// Gives -1 for a handle that was not issued or has been stopped, which keeps it apart from a sound
// at position 0.
double CRecordingContext::sfxPosition(SfxHandle handle) {
    auto it = sounds.find(handle);
    return it == sounds.end() ? -1.0 : it->second;
}

// Returns 0 and leaves the buffer untouched for an unknown handle. A stopped sound still has its
// name, because stopSfx erases the position entry alone. The size must be the buffer's real
// capacity and not negative.
int CRecordingContext::sfxSampleName(SfxHandle handle, char* name, int size) {
    auto it = samples.find(handle);
    if (it == samples.end()) return 0;
    std::snprintf(name, static_cast<size_t>(size), "%s", it->second.c_str());
    return 1;
}

// The new handle is not in the log line, so a test reads it from the return value. The position is
// logged with two decimals (1.5 becomes "1.50") but stored in full.
SfxHandle CRecordingContext::restartSample(const char* sampleName, double position) {
    record("restartSample %s %.2f", sampleName, position);
    SfxHandle handle = nextHandle++;
    sounds[handle] = position;
    samples[handle] = sampleName;
    return handle;
}

int CRecordingContext::soundChannelEnabled(int channel) {
    return answer("channelEnabled " + std::to_string(channel));
}

// Draws from the same handle counter as restartSample, so handles from the two do not collide. The
// stored position stays at 0 until a test edits the sounds table.
SfxHandle CRecordingContext::playSfx(const char* sound, int channel) {
    record("playSfx %s %d", sound, channel);
    SfxHandle handle = nextHandle++;
    sounds[handle] = 0.0;
    samples[handle] = sound;
    return handle;
}

void CRecordingContext::setSfxVolume(SfxHandle handle, float volume) {
    record("setSfxVolume %d %g", handle, static_cast<double>(volume));
}

// Just logs: even with stopAtEnd set, the handle remains in sounds and still reports a position.
void CRecordingContext::fadeSfx(SfxHandle handle, float volume, float seconds, int stopAtEnd) {
    record("fadeSfx %d %g %g %d", handle, static_cast<double>(volume), static_cast<double>(seconds),
           stopAtEnd);
}

// Erasing an unknown handle does nothing, but the call is logged all the same.
void CRecordingContext::stopSfx(SfxHandle handle) {
    record("stopSfx %d", handle);
    sounds.erase(handle);
}

void CRecordingContext::fadeAmbientSound(float volume, float seconds) {
    record("fadeAmbientSound %g %g", static_cast<double>(volume), static_cast<double>(seconds));
}

void CRecordingContext::deleteActor(CVantorActor* actor) {
    record("deleteActor %s", nameOf(actor));
}

// Logs the target values and then applies them to the actor, so later code sees the new place. The
// actor must not be null here, although nameOf would accept it.
void CRecordingContext::warpActor(CVantorActor* actor, int setIndex, const CVector& position,
                                  const CVector& orient) {
    record("warpActor %s %d (%g %g %g) (%g %g %g)", nameOf(actor), setIndex, static_cast<double>(position.x),
           static_cast<double>(position.y), static_cast<double>(position.z), static_cast<double>(orient.x),
           static_cast<double>(orient.y), static_cast<double>(orient.z));
    actor->setIndex = setIndex;
    actor->position = position;
    actor->orient = orient;
}

int CRecordingContext::deathState(CVantorActor* character) {
    return answer(std::string("deathState ") + nameOf(character));
}

void CRecordingContext::hurtCharacter(CVantorActor* character, int damageType, float amount) {
    record("hurtCharacter %s %d %g", nameOf(character), damageType, static_cast<double>(amount));
}

// The vector is optional; null is logged as "none" in its place, which lets a test tell it from a
// zero vector "(0 0 0)".
void CRecordingContext::killCharacter(CVantorActor* character, int deathType, const CVector* vector,
                                      float angle) {
    if (vector)
        record("killCharacter %s %d (%g %g %g) %.4f", nameOf(character), deathType,
               static_cast<double>(vector->x), static_cast<double>(vector->y), static_cast<double>(vector->z),
               static_cast<double>(angle));
    else
        record("killCharacter %s %d none %.4f", nameOf(character), deathType, static_cast<double>(angle));
}

// Works the other way round from most queries: a character has both hands unless the test adds a
// key such as "noHand Bob 1". The presence of the key decides, so even a value of 0 removes the
// hand.
int CRecordingContext::characterHasHand(CVantorActor* character, int hand) {
    return !answers.count(std::string("noHand ") + nameOf(character) + " " + std::to_string(hand));
}

// The text under "held Bob 1" is an actor name, resolved through findMissionActor. The result is
// null if the key is missing or no such actor was added. releaseHand and beginCarry do not change
// this entry.
CVantorActor* CRecordingContext::heldActor(CVantorActor* character, int hand) {
    auto it = texts.find(std::string("held ") + nameOf(character) + " " + std::to_string(hand));
    return it == texts.end() ? nullptr : findMissionActor(it->second.c_str());
}

void CRecordingContext::releaseHand(CVantorActor* character, int hand) {
    record("releaseHand %s %d", nameOf(character), hand);
}

void CRecordingContext::beginCarry(CVantorActor* character, CVantorActor* item, int hand,
                                   const CVector& offset, const CVector& orient) {
    record("beginCarry %s %s %d (%g %g %g) (%g %g %g)", nameOf(character), nameOf(item), hand,
           static_cast<double>(offset.x), static_cast<double>(offset.y), static_cast<double>(offset.z),
           static_cast<double>(orient.x), static_cast<double>(orient.y), static_cast<double>(orient.z));
}

// Falls back to an empty string, not null. The pointer refers into the texts table and holds until
// that entry is changed or removed.
const char* CRecordingContext::modelName(CVantorActor* character) {
    auto it = texts.find(std::string("modelName ") + nameOf(character));
    return it == texts.end() ? "" : it->second.c_str();
}

int CRecordingContext::modelHasState(CVantorActor* character, const char* state) {
    return answer(std::string("state ") + nameOf(character) + " " + state);
}

void CRecordingContext::setModelState(CVantorActor* character, const char* state) {
    record("setModelState %s %s", nameOf(character), state);
}

int CRecordingContext::modelHasMotion(CVantorActor* character, const char* motion) {
    return answer(std::string("motion ") + nameOf(character) + " " + motion);
}

void CRecordingContext::slamModelToMotion(CVantorActor* character, const char* motion) {
    record("slamModelToMotion %s %s", nameOf(character), motion);
}

int CRecordingContext::isTalking(CVantorActor* c) {
    return answer(std::string("isTalking ") + nameOf(c));
}
int CRecordingContext::reachedDest(CVantorActor* c) {
    return answer(std::string("reachedDest ") + nameOf(c));
}
int CRecordingContext::isVictim(CVantorActor* c) {
    return answer(std::string("isVictim ") + nameOf(c));
}

// Reads the key "bool Bob 3" for row 3. Values passed to setActorBool are logged and not written
// back, so a test must set the answer itself.
int CRecordingContext::getActorBool(CVantorActor* actor, int row) {
    return answer(std::string("bool ") + nameOf(actor) + " " + std::to_string(row));
}

void CRecordingContext::setActorBool(CVantorActor* actor, int row, int value) {
    record("setActorBool %s %d %d", nameOf(actor), row, value);
}

void CRecordingContext::setHeroGadget(CVantorActor* h, int gadget, int value) {
    record("setHeroGadget %s %d %d", nameOf(h), gadget, value);
}

int CRecordingContext::isWeaponDrawn(CVantorActor* h) {
    return answer(std::string("isWeaponDrawn ") + nameOf(h));
}
int CRecordingContext::gasMaskState(CVantorActor* h) {
    return answer(std::string("gasMask ") + nameOf(h));
}
int CRecordingContext::heroHasItem(const char* itemName) {
    return answer(std::string("hasItem ") + itemName);
}
// The mask goes into the key as a decimal number and is matched whole, not bit by bit: 0x10 looks
// up "hasKey 16".
int CRecordingContext::heroHasKey(int mask) {
    return answer("hasKey " + std::to_string(mask));
}

// The class expression is not evaluated; its exact text is part of the key.
int CRecordingContext::hasItemType(CVantorActor* h, const char* classExpression) {
    return answer(std::string("hasItemType ") + nameOf(h) + " " + classExpression);
}

void CRecordingContext::setDoorState(CVantorActor* door, int state) {
    record("setDoorState %s %d", nameOf(door), state);
}

void CRecordingContext::setLeverState(CVantorActor* lever, float position) {
    record("setLeverState %s %g", nameOf(lever), static_cast<double>(position));
}

int CRecordingContext::isGlassBroken(CVantorActor* glass) {
    return answer(std::string("broken ") + nameOf(glass));
}
int CRecordingContext::puzzleExists(const char* name) {
    return answer(std::string("puzzle ") + name);
}
void CRecordingContext::activatePuzzle(const char* name) {
    record("activatePuzzle %s", name);
}
int CRecordingContext::anyPuzzleOpen() {
    return answer("puzzleOpen");
}

// Returns -1 for a missing entry, where answer() would give 0, so that a test can set up an
// existing entry whose state is 0.
int CRecordingContext::fieldNotesEntryState(const char* entry) {
    auto it = answers.find(std::string("entry ") + entry);
    return it == answers.end() ? -1 : it->second;
}

void CRecordingContext::fieldNotesEnableEntry(const char* entry) {
    record("enableEntry %s", entry);
}
void CRecordingContext::fieldNotesCompleteTask(const char* entry) {
    record("completeTask %s", entry);
}

// Succeeds only if the "entry" answer for the map is exactly 5. Otherwise, and also for an unknown
// entry, it fills the error text, returns 0 and logs nothing, so an empty log shows the annotation
// was refused.
int CRecordingContext::fieldNotesEnableAnnotation(const char* map, const char* annotation, char* error,
                                                  int size) {
    if (answer(std::string("entry ") + map) != 5) {
        std::snprintf(error, static_cast<size_t>(size), "'%s' is not a map", map);
        return 0;
    }
    record("enableAnnotation %s %s", map, annotation);
    return 1;
}

void CRecordingContext::fieldNotesTurnToEntry(const char* entry) {
    record("turnToEntry %s", entry);
}
int CRecordingContext::fieldNotesOpen() {
    return answer("fieldNotesOpen");
}
void CRecordingContext::setFieldNotesOpen(int open) {
    record("setFieldNotesOpen %d", open);
}

void CRecordingContext::createExplosion(const CVector& point, float size, float second, float crater) {
    record("createExplosion (%g %g %g) %g %g %g", static_cast<double>(point.x), static_cast<double>(point.y),
           static_cast<double>(point.z), static_cast<double>(size), static_cast<double>(second),
           static_cast<double>(crater));
}

void CRecordingContext::resetGore() {
    record("resetGore");
}
void CRecordingContext::lightning() {
    record("lightning");
}
void CRecordingContext::setWeather(int mode) {
    record("setWeather %d", mode);
}
int CRecordingContext::cameraExists(const char* camera) {
    return answer(std::string("camera ") + camera);
}

// Null when the test sets no camera, unlike modelName, which gives an empty string.
const char* CRecordingContext::currentCameraName() {
    auto it = texts.find("currentCamera");
    return it == texts.end() ? nullptr : it->second.c_str();
}

const char* CRecordingContext::currentSetFileName() {
    auto it = texts.find("currentSet");
    return it == texts.end() ? nullptr : it->second.c_str();
}

void CRecordingContext::setCameraAmbient(const char* camera, float level) {
    record("setCameraAmbient %s %g", camera, static_cast<double>(level));
}

void CRecordingContext::setGroupAmbient(int group, float level) {
    record("setGroupAmbient %d %g", group, static_cast<double>(level));
}

// Uses two separate keys, "light X" for the state and "filters X" for the count. The count is
// written even when the light is missing, with 0 as its default.
int CRecordingContext::spotLight(const char* light, int* filterCount) {
    *filterCount = answer(std::string("filters ") + light);
    auto it = answers.find(std::string("light ") + light);
    return it == answers.end() ? eSpotLightMissing : it->second;
}

void CRecordingContext::advanceLightFilter(const char* light) {
    record("advanceLightFilter %s", light);
}

void CRecordingContext::setLightFilterFrame(const char* light, int frame) {
    record("setLightFilterFrame %s %d", light, frame);
}

int CRecordingContext::isLightOn(const char* light) {
    return answer(std::string("lightOn ") + light);
}

// Three fixed decimals keep normalized directions stable in expected text: 0.57735 is logged as
// "0.577".
void CRecordingContext::setSunlight(const CVector& d, float intensity) {
    record("setSunlight (%.3f %.3f %.3f) %g", static_cast<double>(d.x), static_cast<double>(d.y),
           static_cast<double>(d.z), static_cast<double>(intensity));
}

void CRecordingContext::shakeScreen(float a, float b, float c, float d) {
    record("shakeScreen %g %g %g %g", static_cast<double>(a), static_cast<double>(b), static_cast<double>(c),
           static_cast<double>(d));
}

void CRecordingContext::switchCamera(const char* camera, float seconds) {
    record("switchCamera %s %g", camera, static_cast<double>(seconds));
}

// The key joins directory and name with one backslash, as in "file art\a.bmp", and is
// case-sensitive. A missing file gives -1, so 0 can mean an empty file.
int CRecordingContext::fileSize(const char* directory, const char* name) {
    auto it = answers.find(std::string("file ") + directory + "\\" + name);
    return it == answers.end() ? -1 : it->second;
}

void CRecordingContext::queuePicture(const char* name, int width, int height, float seconds) {
    record("queuePicture %s %d %d %g", name, width, height, static_cast<double>(seconds));
}

int CRecordingContext::isFadeFinished() {
    return answer("fadeFinished");
}
int CRecordingContext::nudityEnabled() {
    return answer("nudity");
}

// With randoms {0.1, 0.9} the calls give 0.1, 0.9, then 0.5 from there on. The counter also rises
// on the fallback draws, so a test can check how many numbers the code consumed.
float CRecordingContext::randomUnit() {
    float value =
        randomDraws < static_cast<int>(randoms.size()) ? randoms[static_cast<size_t>(randomDraws)] : 0.5f;
    ++randomDraws;
    return value;
}
