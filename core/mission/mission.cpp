/*
 * Keeps the running mission: a linked list of actors, the names of its sets and the heroes, and
 * the flow that loads, plays and chains missions. A start goes through load, createHeros and
 * prepareRun in that order, and then run. During play, process drops deleted actors, decides which
 * actors of the current set are active, hands them to gSet and carries out a pending warp. At the
 * end of a mission, run takes the local hero out of the list, clears the rest and puts the hero
 * into the next mission if one was chained.
 */
#include "core/mission/mission.h"

#include "core/actor/actor.h"
#include "core/actor/actor_type.h"
#include "core/actor/property_io.h"
#include "core/base/catching_fatal.h"
#include "core/base/fatal.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/game/game.h"
#include "core/game/game_fonts.h"
#include "core/game/player_controls.h"
#include "core/gore/gore.h"
#include "core/journal/field_notes.h"
#include "core/math/random.h"
#include "core/mission/hero_placeholder.h"
#include "core/mission/saved_game.h"
#include "core/model/deformable_model.h"
#include "core/model/keyframed_manager.h"
#include "core/model/skeleton.h"
#include "core/net/net_game.h"
#include "core/script/script.h"
#include "core/set/loading_indicator.h"
#include "core/set/set.h"
#include "core/set/set_lighting.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/file/file.h"
#include "engine/raster/texture_cache.h"
#include "engine/toolkit/edittool.h"
#include "engine/toolkit/strlist.h"
#include "support/stream/stream.h"
#include "wincore/display/frame_buffer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

CVantorMission gSit;
// The layers below the flow reach the mission's actors from here on.
[[maybe_unused]] static const bool gMissionActorsLent = (gMissionActors = &gSit, true);
// The lobby of a network game loads the mission it agreed on with these steps.
[[maybe_unused]] static const bool gLobbyMissionStepsLent = [] {
    // The same three steps as a local game, always with flushed caches. When the heroes or the run
    // cannot be prepared, the mission is cleared so that no half-prepared one stays behind.
    gLobbyMissionSteps = [](CNetGame& game) {
        gSit.load(game.missionName, 0);
        if (gSit.createHeros(nullptr) && gSit.prepareRun()) return true;
        gSit.clear();
        return false;
    };
    return true;
}();
// Empty means that no mission follows. run empties it before each game and reads it afterwards.
char chainMissionName[100];
char endPictureName[100] = "test_logo";
char gJoinServerAddress[101] = "127.0.0.1";

// The position in this table is the hero class number held by gGame.heroNumber and the network
// players, so the order must not change. The last entry is also the fallback of heroClassIndex.
const char* const kHeroClassTable[10] = {"CLucinda", "CMirela",    "CDrifter",   "CQuill",   "CVizier",
                                         "CBoxcar",  "CMillstone", "CCommodore", "CMordant", "CRook"};

namespace {

// The actors of the mission being read, in the order of the file's name list. Only the first
// loadedActorCount entries count, and that number returns to 0 when the read is over.
CVantorActor* gLoaded[kMaxLoadedActors];

// The set's actor list becomes these actors; the set rebuilds its collision list and its class lists.
void publishSetActors(CVantorActor* const* actors, int count) {
    // The count is not checked here: the two list builders stop at kMaxSetActors before they
    // publish, and clearActors publishes 0.
    gSet->setActors.count = count;
    for (int i = 0; i < count; ++i)
        gSet->setActors.actors[i] = actors[i];
    gSet->buildCollisionActorList();
    gSet->buildActorClassLists();
}

// Bounded reads of the mission text: every field has its width, and a row that is cut or too long is
// fatal, naming the row.
class CMissionReader {
  public:
    explicit CMissionReader(CInStream* stream) : in(stream) {}

    // The text of a comment line is not compared with anything, but the line must be there, as the
    // format is read by position.
    void skipComment(const char* row) {
        if (skipStreamLines(in, 1) != 1) cut(row);
    }
    int readInt(const char* row) {
        int value = 0;
        if (scanStream(in, "%d", &value) != 1) cut(row);
        // Takes the rest of the row. Otherwise the next skipComment would use up that remainder
        // and leave the real comment to be read as data.
        endLine();
        return value;
    }
    // One word without blanks into size characters (terminator included).
    void readWord(char* out, int size, const char* row) {
        skipBlanks(row);
        int length = 0;
        int c = in->peek();
        while (c >= 0 && !std::isspace(c)) {
            // One place is kept for the terminator: with a size of 64 a word of 63 characters fits
            // and the 64th is fatal. The blank after the word is only peeked at and stays in the
            // stream.
            if (length >= size - 1)
                FATAL("CVantorMission::load - %s too long (max %d characters)", row, size - 1);
            out[length++] = static_cast<char>(in->get());
            c = in->peek();
        }
        out[length] = 0;
        if (length == 0) cut(row);
    }
    // A text between double quotes on the current line.
    void readQuoted(char* out, int size, const char* row) {
        skipBlanks(row);
        if (in->get() != '"') cut(row);
        int length = 0;
        // There is no escape character, so a name can hold blanks but no double quote. An empty
        // pair of quotes gives an empty name.
        for (;;) {
            int c = in->get();
            if (c < 0 || c == '\n') cut(row);
            if (c == '"') break;
            if (length >= size - 1)
                FATAL("CVantorMission::load - %s too long (max %d characters)", row, size - 1);
            out[length++] = static_cast<char>(c);
        }
        out[length] = 0;
    }
    // Stops at the first character that is not a blank and takes one newline at most, so neither a
    // following value nor a following empty line is lost.
    void endLine() {
        int c = in->peek();
        while (c == ' ' || c == '\t' || c == '\r') {
            in->get();
            c = in->peek();
        }
        if (c == '\n') in->get();
    }
    // Marked as not returning, so the readers can call it in the middle of a check and go on as if
    // the value were good.
    [[noreturn]] void cut(const char* row) { FATAL("CVantorMission::load - file ends inside the %s", row); }

    CInStream* in;

  private:
    // Newlines count as blanks too, so a word may stand on a later row. The end of the file is
    // fatal here and never gives an empty word.
    void skipBlanks(const char* row) {
        int c = in->peek();
        while (c >= 0 && std::isspace(c)) {
            in->get();
            c = in->peek();
        }
        if (c < 0) cut(row);
    }
};

} // namespace

// Drops the list pointers without destroying any actor, so it is for a mission that holds none;
// use clear for one in use. A value of -1 in warpSet, setUpSet and currentSet means no set.
void CVantorMission::init() {
    firstActor = lastActor = nullptr;
    warpSet = -1;
    warpPosition = CVector();
    rootName[0] = 0;
    chainMissionName[0] = 0;
    std::strcpy(endPictureName, "test_logo");
    setUpSet = -1;
    missionVersion = -1;
    deleteCount = 0;
    currentSet = -1;
}

void CVantorMission::shutDown() {
    clear();
}

// Leaves chainMissionName alone on purpose: run calls this first and only then looks at whether
// another mission follows.
void CVantorMission::clear() {
    clearActors();
    setCount = 0;
    rootName[0] = 0;
    hasInventoryActors = 0;
}

void CVantorMission::clearActors() {
    while (firstActor) {
        CVantorActor* actor = firstActor;
        // The actor is unlinked completely before it is destroyed, so the list is whole at each
        // step and no neighbour points at freed memory.
        firstActor = actor->nextInMission;
        if (firstActor) firstActor->prevInMission = nullptr;
        actor->nextInMission = actor->prevInMission = nullptr;
        destroyActor(actor);
    }
    lastActor = nullptr;
    setActorCount = activeActorCount = 0;
    // The set still holds pointers to the actors just destroyed; publishing an empty list removes
    // them and rebuilds its derived lists.
    publishSetActors(setActors, 0);
    heroCount = 0;
    setUpSet = -1;
    gSet->resetActorVolumes();
    // The frame's light lists point at lights the actors just destroyed held.
    gSetLights.clearFrameLights();
    deleteCount = 0;
}

void CVantorMission::load(const char* fileName, int keepCaches) {
    CInStreamFile stream;
    // The name is checked before the stream is opened, so a name that is not a plain data name
    // never reaches the file system. Either failure is fatal.
    if (!isPlainDataName(fileName) || !stream.openInDir("world", fileName))
        FATAL("CVantorMission::load - Unable to open file");
    gLevelIndicator.step("Loading mission", 0);
    load(&stream, keepCaches);
    stream.close();
    // Only this overload, which loads by file name, offers to repair a mission without a hero
    // marker. Loading from a stream skips that.
    ensureHeroPlaceholder();
}

// Without refusal any error in the text is fatal. With it, the error's message is stored there and
// the result is 0, and the caller has to clear the actors read so far.
int CVantorMission::load(CInStream* stream, int keepCaches, std::string* refusal) {
    clear();
    // Light states read from a saved game belong to the game being loaded: a mission read drops any still
    // waiting (a saved game refused after reading them), and a saved game reads its own after its mission.
    gSavedLightStates = SSavedLightStates{};
    // Comes after clear, when no actor of the old mission can still be using the cached textures,
    // models and skeletons.
    if (!keepCaches) flushCaches();
    if (!refusal) {
        readText(stream);
        return 1;
    }
    std::string message;
    if (runCatchingFatal([&] { readText(stream); }, message)) return 1;
    // The reader stopped part way: what it held is dropped; the caller clears the actors.
    resetPropertyIo();
    // These members only have meaning during a read, and a read that stopped part way leaves them
    // set.
    loadedActorCount = 0;
    nextInventoryActor = nullptr;
    hasInventoryActors = 0;
    *refusal = message;
    return 0;
}

// Reads the parts strictly in file order: versions, root name, sets, actor type versions, counts,
// names, actor data and gore. The actors are all created and named before the first one reads its
// data, so the whole list exists by then.
void CVantorMission::readText(CInStream* stream) {
    CMissionReader r(stream);
    r.skipComment("version comment");
    int actorVersion = 0;
    if (scanStream(stream, "%d,%d", &missionVersion, &actorVersion) != 2) r.cut("version row");
    r.endLine();
    // Versions from 2 up to kMissionVersion are read. The type table exists from version 3, the
    // inventory count from 6 and the gore data from 7, while versions below 4 have two more lines
    // after the actor data.
    if (missionVersion > kMissionVersion)
        FATAL("Invalid mission version number: %d, current version is %d.  (You probably have an old .exe)",
              missionVersion, kMissionVersion);
    if (actorVersion < kMissionActorVersion)
        FATAL("This mission uses actor format version %d, which we don't support anymore!", actorVersion);
    if (missionVersion < 2) FATAL("No name in mission");

    r.skipComment("root name comment");
    r.readWord(rootName, sizeof rootName, "root name");
    r.endLine();
    r.skipComment("set list comment");
    int sets = r.readInt("set count");
    if (sets < 0 || sets > kMaxMissionSets)
        FATAL("CVantorMission::load - too many sets (%d, max %d)", sets, kMaxMissionSets);
    for (int i = 0; i < sets; ++i) {
        r.readWord(setNames[i], kMissionNameSize, "set name");
        r.endLine();
    }
    // Set only after all the names are read, so an error among them leaves the count at the 0 that
    // clear gave it.
    setCount = sets;

    // Comes before the type table: a type the file does not list, and every type in a version 2
    // file, must not keep the version of an earlier load.
    setLoadedVersionsToOne();
    if (missionVersion > 2) {
        r.skipComment("actor type comment");
        int types = r.readInt("actor type count");
        if (types < 0 || types > kMaxActorTypes)
            FATAL("CVantorMission::load - bad actor type count (%d, max %d)", types, kMaxActorTypes);
        for (int i = 0; i < types; ++i) {
            char className[64] = "corrupt!";
            r.readWord(className, sizeof className, "actor type name");
            int version = r.readInt("actor type version");
            SActorType* type = findActorType(className);
            // A type unknown to the program may be listed as long as no actor uses it; its row is
            // read and passed over.
            if (!type) continue;
            if (version > type->currentVersion)
                FATAL("Actor type %s is saved in mission in format version %d, but the latest version this "
                      ".EXE "
                      "supports is %d!",
                      className, version, type->currentVersion);
            *type->loadedVersion = version;
        }
    }

    r.skipComment("actor count comment");
    int actorCount = r.readInt("actor count");
    int inventoryCount = 0;
    hasInventoryActors = 0;
    if (missionVersion >= 6) {
        r.skipComment("inventory count comment");
        inventoryCount = r.readInt("inventory actor count");
        hasInventoryActors = 1;
    }
    if (actorCount < 0 || actorCount > kMaxLoadedActors)
        FATAL("CVantorMission::load - bad actor count (%d, max %d)", actorCount, kMaxLoadedActors);
    // Written as a subtraction so that two large counts cannot overflow when added; actorCount is
    // already known to be in range here.
    if (inventoryCount < 0 || inventoryCount > kMaxLoadedActors - actorCount)
        FATAL("CVantorMission::load - bad inventory actor count (%d)", inventoryCount);
    r.skipComment("actor name list comment");
    nextInventoryActor = nullptr;
    loadedActorCount = 0;

    // One list holds both groups: the mission's own actors first, then the items that heroes
    // carry.
    for (int i = 0; i < actorCount + inventoryCount; ++i) {
        if (loadedActorCount >= kMaxLoadedActors) FATAL("Too many actors");
        char className[64];
        char actorName[kActorNameSize];
        r.readWord(className, sizeof className, "actor class name");
        r.readQuoted(actorName, sizeof actorName, "actor name");
        r.endLine();
        CVantorActor* actor = createActor(className);
        std::strcpy(actor->name, actorName);
        addActor(actor);
        gLoaded[loadedActorCount++] = actor;
        // With 5 mission actors and 2 carried items, the actor at i = 5 becomes the first
        // inventory actor. Without carried items the index is never reached and the pointer stays
        // null.
        if (i == actorCount) nextInventoryActor = actor;
    }

    r.skipComment("actor data comment");
    // The list is walked in step with the data, one actor per record, and stops after actorCount
    // because the carried items follow in the list.
    CVantorActor* actor = firstActor;
    for (int i = 0; i < actorCount; ++i) {
        if (!actor) FATAL("CVantorMission::load - actor list count mismatch #1!");
        actor->load(stream);
        actor = actor->nextInMission;
    }
    if (hasInventoryActors) {
        actor = firstActor;
        for (int i = 0; i < actorCount; ++i) {
            if (!actor) FATAL("CVantorMission::load - actor list count mismatch #2!");
            // Taken before the hero claims its items, because claiming changes the mission's list.
            CVantorActor* next = actor->nextInMission;
            if (CHero* hero = static_cast<CHero*>(asActorOfType(actor, CHero::actorType.hash)))
                hero->inventories[0].takeItemsFromMission();
            actor = next;
        }
        hasInventoryActors = 0;
    }
    // After the heroes have claimed their items, the list may hold no more than the mission's own
    // actors, and no inventory actor may be left waiting. Either failure means that the counts and
    // the heroes' data disagree.
    if (countActors() > actorCount) FATAL("CVantorMission::load - actor list count mismatch #3!");
    if (nextInventoryActor) FATAL("CVantorMission::load - actor list count mismatch #4!");

    loadedActorCount = 0;
    // These two lines are skipped without being looked at.
    if (missionVersion < 4) skipStreamLines(stream, 2);
    // setCurrentSet returns at once when the index does not change, so without this a new mission
    // that starts in the same set number would not load its set.
    currentSet = -1;
    // Done for every version, as a mission without gore data would otherwise keep that of the
    // mission before.
    gGore.reset();
    std::string goreError;
    if (missionVersion > 6 && !gGore.load(stream, &goreError)) FATAL("%s", goreError.c_str());
}

int CVantorMission::saveStream(COutStream* stream) {
    bool ok = true;
    // Remembers the first failure but does not stop the writing: the print call runs as the
    // argument, and ok can only go from true to false.
    auto put = [&](int result) { ok = ok && result >= 0; };
    missionVersion = kMissionVersion;
    put(printStream(stream, "// mission version, actor version\n%d,%d\n", kMissionVersion,
                    kMissionActorVersion));
    put(printStream(stream, "// Root name of mission\n%s\n", rootName));
    put(printStream(stream, "// setList\n%d\n", setCount));
    for (int i = 0; i < setCount; ++i)
        put(printStream(stream, "%s\n", setNames[i]));
    int types = getActorTypeCount();
    put(printStream(stream, "// actorTypeList\n%d\n", types));
    // The actors must write their data in the versions that the table here promises, since loading
    // picks the fields by these numbers.
    setLoadedVersionsToCurrent();
    for (int i = 0; i < types; ++i) {
        SActorType* type = getActorTypeAt(i);
        put(printStream(stream, "%s %d\n", type->name, type->currentVersion));
    }
    // Items carried by heroes are not in the mission's list, so they are counted apart. This
    // number has to equal the count of names written for them below, or the load goes wrong.
    int carried = 0;
    for (CVantorActor* a = firstActor; a; a = a->nextInMission)
        if (CHero* hero = static_cast<CHero*>(asActorOfType(a, CHero::actorType.hash)))
            carried += hero->inventories[0].count;
    put(printStream(stream, "// actor count\n%d\n", countActors()));
    put(printStream(stream, "// inventory actor count\n%d\n", carried));
    put(printStream(stream, "// actor name list\n"));
    int names = 0;
    for (CVantorActor* a = firstActor; a; a = a->nextInMission) {
        // Both name loops share one counter, because the load sets a single limit for mission
        // actors and carried items together.
        if (++names > kMaxLoadedActors) FATAL("Too many actors");
        put(printStream(stream, "%s \"%s\"\n", a->getActorType()->name, a->name));
    }
    for (CVantorActor* a = firstActor; a; a = a->nextInMission)
        if (CHero* hero = static_cast<CHero*>(asActorOfType(a, CHero::actorType.hash)))
            for (int k = 0; k < hero->inventories[0].count; ++k) {
                if (++names > kMaxLoadedActors) FATAL("Too many actors");
                CVantorActor* item = hero->inventories[0].items[k];
                put(printStream(stream, "%s \"%s\"\n", item->getActorType()->name, item->name));
            }
    put(printStream(stream, "// actor data list\n"));
    for (CVantorActor* a = firstActor; a; a = a->nextInMission)
        a->save(stream);
    // Turns the gore's success flag into the convention of put, where a negative number is a
    // failure.
    put(gGore.save(stream) ? 0 : -1);
    loadedActorCount = 0;
    return ok ? 1 : 0;
}

void CVantorMission::save(const char* fileName) {
    COutStreamFile stream;
    if (!isPlainDataName(fileName) || !stream.openInDir("world", fileName, "w"))
        FATAL("CVantorMission::save - Unable to open file");
    saveStream(&stream);
    stream.close();
}

// Changes only the name. The new file is used when setCurrentSet next enters this set, so scripts
// can swap a set the player is not in.
void CVantorMission::changeSetName(int index, const char* fileName) {
    if (index < 0 || index >= setCount)
        FATAL("CVantorMission::changeSetName - invalid index: %d, count = %d", index, setCount);
    std::snprintf(setNames[index], kMissionNameSize, "%s", fileName);
    if (index == currentSet)
        FATAL("Tried to change the set file for the set we are currently in.  Let's not allow this, OK?");
}

void CVantorMission::chainToMission(const char* name) {
    // Holds at most 99 characters; a longer name is cut.
    std::snprintf(chainMissionName, sizeof chainMissionName, "%s", name);
}

void CVantorMission::setEndPicture(const char* name) {
    std::snprintf(endPictureName, sizeof endPictureName, "%s", name);
}

// The order matters: the set is loaded, its actors are collected, they are set up if that was not
// yet done for this set, and only then is each told of the change.
void CVantorMission::setCurrentSet(int index) {
    if (index == currentSet) return;
    currentSet = index;
    // An index outside the set list loads nothing, but the actor list is still rebuilt for it.
    if (index >= 0 && index < setCount) gSet->load(setNames[index]);
    buildSetActorList();
    if (setUpSet != currentSet) setupActors();
    for (int i = 0; i < setActorCount; ++i)
        setActors[i]->onSetChanged();
    gMouseWalk.setChanged = 1;
}

void CVantorMission::flushCaches() {
    flushTextureCache();
    flushKeyFramedModels();
    flushSkeletons(); // the deformable models first, then the skeletons
}

// Works as mark and sweep over all actors of the mission, not only those of the current set: marks
// are cleared, each actor marks what it uses, the rest is purged, and only then are the actors set
// up.
void CVantorMission::setupActors() {
    gLevelIndicator.step("Setting up actors", 0);
    // Key-framed models are not swept: each actor's set-up binds its instance again by name.
    unmarkSkeletonsAndModels();
    int count = 0;
    for (CVantorActor* a = firstActor; a; a = a->nextInMission, ++count)
        a->markUsedModels();
    purgeUnusedSkeletonsAndModels();
    int done = 0;
    for (CVantorActor* a = firstActor; a; a = a->nextInMission) {
        a->setup();
        ++done;
        // Moves the loading indicator at about each quarter: with 10 actors after the 2nd, the 5th
        // and the 7th. The divisions round down, so with 3 actors there are only two steps, after
        // the 1st and the 2nd.
        if (done == count / 4 || done == count / 2 || done == 3 * count / 4)
            gLevelIndicator.step("Setting up actors", 0);
    }
    setUpSet = currentSet;
}

namespace {
CHeroPlaceholder* findPlaceholder(CVantorActor* from, int index) {
    // The first marker with the index wins; others with the same number are passed over.
    for (CVantorActor* a = from; a; a = a->nextInMission) {
        auto* placeholder =
            static_cast<CHeroPlaceholder*>(asActorOfType(a, CHeroPlaceholder::actorType.hash));
        if (placeholder && placeholder->index == index) return placeholder;
    }
    return nullptr;
}
} // namespace

namespace {
int heroClassIndex(int kind) {
    // A number outside the table, such as -1 or 12, gives entry 9, "CRook".
    return kind >= 0 && kind < 10 ? kind : 9;
}
} // namespace

// existing is the hero carried over from the mission before, and is used only outside a network
// game. The result is 0 when a hero's marker or the local hero is missing; the markers are then
// still in the mission.
int CVantorMission::createHeros(CHero* existing) {
    for (CHero*& slot : heroes)
        slot = nullptr;
    if (gNetGame.mode != CNetGame::kModeNone) {
        heroCount = gNetGame.playerCount;
        if (heroCount >= kMaxHero)
            FATAL("CVantorMission::createHeros - too many network players for MAX_HERO");
        for (int j = 0; j < heroCount; ++j) {
            if (!createOneHero(j, heroClassIndex(gNetGame.players[j].heroType), nullptr)) return 0;
            // All players' heroes get 1 at first, and the local one is set to 0 after the loop,
            // once localHeroIndex is known.
            heroes[j]->controlType = 1;
            heroes[j]->aimMode = gNetGame.players[j].gameSettings;
        }
        localHeroIndex = gNetGame.myIndex;
        if (!localHero()) return 0;
    } else {
        localHeroIndex = 0;
        heroCount = 1;
        if (!createOneHero(0, heroClassIndex(gGame.heroNumber), existing)) return 0;
        localHero()->aimMode = gGame.aimMode;
    }
    localHero()->controlType = 0;
    // The search starts again at the head after each deletion, because the links of a deleted
    // actor can no longer be followed. Markers that no player used go as well.
    for (;;) {
        CVantorActor* a = firstActor;
        while (a && !isActorOfTypeHash(a, CHeroPlaceholder::actorType.hash))
            a = a->nextInMission;
        if (!a) break;
        deleteActor(a, 1);
    }
    // The set's list is rebuilt so that it holds the new heroes and none of the deleted markers.
    buildSetActorList();
    return 1;
}

// heroCount must be set before this call, as it bounds the index. Creating the same hero twice is
// fatal.
int CVantorMission::createOneHero(int index, int heroClassIndex, CHero* existing) {
    if (index < 0 || index >= heroCount || index >= kMaxHero)
        FATAL("CVantorMission::createOneHero - too many heros!");
    if (heroes[index]) FATAL("CVantorMission::createOneHero - hero already created!");
    CHeroPlaceholder* placeholder = findPlaceholder(firstActor, index);
    if (!placeholder) {
        CEditorTools::showError("Can't find hero placeholder for hero %d", index);
        return 0;
    }
    CHero* hero = existing;
    // A carried-over hero is only moved to the marker and its set and keeps everything else it
    // holds. A new one is made from the class table.
    if (hero) {
        hero->setPositionAndOrient(placeholder->position, placeholder->orient);
        hero->setIndex = placeholder->setIndex;
    } else {
        hero = placeholder->createHeroOfClass(kHeroClassTable[heroClassIndex]);
    }
    addActor(hero);
    heroes[index] = hero;
    return 1;
}

void CVantorMission::ensureHeroPlaceholder() {
    if (findPlaceholder(firstActor, 0)) return;
    CPickList list;
    for (CVantorActor* a = firstActor; a; a = a->nextInMission)
        if (isActorOfTypeHash(a, CHero::actorType.hash)) list.add(a->name);
    if (list.getCount() == 0) {
        CEditorTools::showError("Warning: mission has no hero placeholders, and no heros.");
        return;
    }
    int choice =
        list.run("Mission has no hero placeholders.\n\nSelect a hero to convert into a hero placeholder, "
                 "or\npress ESC to leave mission as is.\n\n(You will not be able to play the mission "
                 "without a hero placeholder.)",
                 0, 0);
    // A negative choice leaves the mission as it was loaded; createHeros then fails for want of a
    // marker.
    if (choice < 0) return;
    CVantorActor* hero = findActor(list.get(choice));
    if (!hero) FATAL("Hell froze finding hero.");
    auto* placeholder = static_cast<CHeroPlaceholder*>(createActor("CHeroPlaceholder"));
    placeholder->index = 0;
    // Position, set and orientation are copied while the hero still exists; it is deleted only
    // after that.
    placeholder->position = hero->position;
    placeholder->setIndex = hero->setIndex;
    placeholder->orient = hero->orient;
    placeholder->updateOrientation();
    makeUniqueActorName(placeholder);
    deleteActor(hero, 1);
    addActor(placeholder);
    CEditorTools::showMessage(
        "Replaced hero OK.  You will need to save the mission for changes to be perminent.");
}

// Needs the heroes in place, so it follows createHeros. A result of 0 leaves the mission loaded,
// and the caller decides whether to clear it.
int CVantorMission::prepareRun() {
    if (heroCount < 1) {
        CEditorTools::showError("Can't run mission - no heros");
        return 0;
    }
    if (!localHero()) {
        CEditorTools::showError("Can't run mission - no local hero");
        return 0;
    }
    setupActors();
    warpSet = -1;
    warpPosition = CVector();
    // Cleared before the script's init section runs, so that events the section sets are not wiped
    // out.
    gEventList.clear();
    gGame.letterboxMode = 0;
    // The starting set is the local hero's, which came from its marker. After a load currentSet is
    // -1, so this always enters the set and sets the actors up with the set loaded.
    setCurrentSet(localHero()->setIndex);
    gLevelIndicator.step("Loading script", 0);
    char scriptName[kMissionNameSize + 8];
    // The script goes by the mission's root name and not its file name: a root name of "docks"
    // loads "docks.scr".
    std::snprintf(scriptName, sizeof scriptName, "%s.scr", rootName);
    if (isPlainDataName(rootName)) gScript.load(scriptName);
    gScript.reset();
    gScript.runInitSection();
    return 1;
}

// Takes every actor of the current set, whether or not its creation has been decided. The list for
// play comes from buildActiveSetActorList.
void CVantorMission::buildSetActorList() {
    setActorCount = 0;
    for (CVantorActor* a = firstActor; a; a = a->nextInMission) {
        if (a->setIndex != currentSet) continue;
        if (setActorCount >= kMaxSetActors)
            FATAL("CVantorMission::buildSetActorList - Too many actors in current set!");
        setActors[setActorCount++] = a;
    }
    publishSetActors(setActors, setActorCount);
}

void CVantorMission::buildActiveSetActorList() {
    activeActorCount = 0;
    for (CVantorActor* a = firstActor; a; a = a->nextInMission) {
        if (a->setIndex != currentSet) continue;
        // wasCreated is 0 while undecided, 1 for an actor that takes part and 2 for one that was
        // drawn out. The decision waits for the create event, if there is one, and is made only
        // once, as only 0 gets in here.
        if (a->wasCreated == 0 && (a->createEvent[0] == 0 || strcasecmp(a->createEvent, "none") == 0 ||
                                   gEventList.testCondition(a->createEvent))) {
            float draw = randomUnit();
            // With a createProb of 0.3 a draw of 0.25 creates the actor and a draw of 0.4 rules it
            // out. The second test makes 1 and above certain whatever the draw is.
            a->wasCreated = draw < a->createProb || a->createProb >= 1.0f ? 1 : 2;
        }
        if (a->wasCreated != 1) continue;
        if (activeActorCount >= kMaxSetActors)
            FATAL("CVantorMission::buildActiveSetActorList - Too many actors in current set!");
        activeActors[activeActorCount++] = a;
    }
    publishSetActors(activeActors, activeActorCount);
}

void CVantorMission::process() {
    // The queue goes first, so an actor waiting for deletion is gone before the active list is
    // built and given to the set.
    processDeleteQueue();
    buildActiveSetActorList();
    if (warpSet >= 0) {
        if (CHero* hero = localHero()) {
            hero->position = warpPosition;
            hero->setIndex = warpSet;
            // A warp within the same set only moves the hero. A warp to another set also loads it
            // and builds its scene again, after a cleared frame has been shown.
            if (warpSet != currentSet) {
                clearFrameBuffer();
                flipScreen();
                setCurrentSet(warpSet);
                gSet->releaseScene();
                gSet->initScene();
                gScript.focusChanged = 2;
            }
        }
        // The request is dropped even when there is no local hero, so it cannot take effect later.
        warpSet = -1;
        warpPosition = CVector();
    }
}

// Each pass plays one mission that is already loaded and prepared. The loop goes on only while the
// game returns nonzero and a next mission is named.
void CVantorMission::run() {
    for (;;) {
        if (heroCount < 1) FATAL("CVantorMission::run - hero list empty");
        CHero* hero = localHero();
        if (!hero) FATAL("CVantorMission::run - no gLocalHero");
        setCurrentSet(hero->setIndex);
        // Emptied just before play, so that a name left from an earlier mission cannot start it
        // again.
        chainMissionName[0] = 0;
        buildActiveSetActorList();
        int result = gGame.run();
        // The headquarters set shows no last frame under the next mission's loading screen.
        const bool fromHeadquarters = strcasecmp(gSet->geometryName, "hq.geo") == 0;
        // The hero has to leave the mission's list before clear, which destroys every actor still
        // in it. From here on the hero belongs to this function until createHeros puts it into the
        // next mission.
        removeActor(hero);
        hero->resetForMission();
        clear();
        if (result == 0 || chainMissionName[0] == 0) {
            destroyActor(hero);
            break;
        }
        gLevelIndicator.begin(9, fromHeadquarters ? 0 : 1);
        char next[sizeof chainMissionName];
        std::snprintf(next, sizeof next, "%s", chainMissionName);
        // Checked here so that a chain to a missing file ends the game quietly, where load would
        // be fatal.
        if (!isPlainDataName(next) || getFileSize("world", next) < 0) {
            gLevelIndicator.end();
            destroyActor(hero);
            break;
        }
        load(next, 0);
        int ok = createHeros(hero) && prepareRun();
        gLevelIndicator.end();
        if (!ok) break;
        if (!fromHeadquarters) {
            flipScreen();
            flushInput();
        }
    }
    // Reached once for a whole chain, not after each mission. The field notes, too, last across
    // chained missions and are reset only here.
    if (gGame.showStatistics) gGame.showMissionStatistics();
    gFieldNotes.reset();
}

void formatMissionTime(float seconds, char* text, int size) {
    // Works in hundredths: 3725.5 seconds become 372550, which splits into 1 hour, 2 minutes, 5
    // seconds and 50 hundredths. The small addend keeps a product just under a whole number from
    // losing a hundredth.
    int total = static_cast<int>(seconds * 100.0f + 0.0001f);
    std::snprintf(text, static_cast<size_t>(size), "%2d:%2d:%2d.%2d", total / 360000, total / 6000 % 60,
                  total / 100 % 60, total % 100);
    // The fields are padded with blanks, which become zeros here, so " 1: 2: 5.50" turns into
    // "01:02:05.50".
    for (char* c = text; *c; ++c)
        if (*c == ' ') *c = '0';
}

namespace {

// The rest of playMission, which ends early when no mission is chosen or it does not start.
void playChosenMission(int menuMode) {
    char name[256] = "AWAKENING.msn";
    // The choice is offered when pod.ini exists or the menu asks for it with mode 1. Otherwise the
    // built-in name is played, or nothing happens if that file is missing.
    if (getFileSize("", "pod.ini") >= 0 || menuMode == 1) {
        if (!CEditorTools::pickFile("Select mission to play", "world", "*.msn", name, 0)) return;
    } else if (getFileSize("world", name) < 0) {
        return;
    }
    gFieldNotes.reset();
    gEventList.resetGameFlags();
    int keepCaches = 1;
    // Playing the same mission twice in a row keeps the cached textures and models; any other name
    // flushes them. Upper and lower case count as equal.
    if (strcasecmp(name, lastFileName) != 0) {
        std::snprintf(lastFileName, sizeof lastFileName, "%s", name);
        keepCaches = 0;
    }
    gLevelIndicator.begin(10, 0);
    gSit.load(name, keepCaches);
    int ok = gSit.createHeros(nullptr) && gSit.prepareRun();
    gLevelIndicator.end();
    if (!ok) {
        gSit.clear();
        return;
    }
    gSit.run();
    // A restore asked for during play waits until run has taken the mission down. The flag is
    // cleared before the load, so a request made by the loaded game is not lost.
    if (gGame.restorePending) {
        gGame.restorePending = 0;
        gGame.loadGame(gGame.restoreName, 1);
    }
}

} // namespace

void CGame::playMission(int menuMode) {
    totalTime = missionTime = 0;
    bodyCount = totalBodyCount = 0;
    loadingGame = 0;
    CBitFont* previousFont = currentGameFont();
    useNormalFont();
    // The choice and the play are in a function of their own, so that each of its early returns
    // still comes back here to restore the font.
    playChosenMission(menuMode);
    setCurrentGameFont(previousFont);
}

void playMission(int menuMode) {
    gGame.playMission(menuMode);
}

namespace {

// The lobby and the games it prepares, until it ends; then the game is left, telling the others.
void playNetworkGames() {
    // Forgets the last local mission: the lobby loads others with flushed caches, so the next
    // local game must not take the caches for its own.
    lastFileName[0] = 0;
    // The lobby has loaded and prepared the mission through gLobbyMissionSteps by the time it
    // returns true, so run can follow directly.
    while (gNetGame.lobby())
        gSit.run();
    gNetGame.disconnect(true);
}

} // namespace

void CGame::hostGame() {
    if (!gNetGame.hostGame()) {
        gNetGame.disconnect(false);
        CEditorTools::showError("Can't init network to host game.");
        return;
    }
    char name[256] = {};
    if (!CEditorTools::pickFile("Select mission to play", "world", "*.msn", name, 0)) {
        // The network is already up when the choice is cancelled, so the game is closed with
        // notice to the others, unlike the failed start above.
        gNetGame.disconnect(true);
        return;
    }
    // The lobby's steps load the mission by this name, so it must be set before playNetworkGames.
    std::snprintf(gNetGame.missionName, sizeof gNetGame.missionName, "%s", name);
    playNetworkGames();
}

void CGame::joinGame() {
    char address[sizeof gJoinServerAddress];
    // Editing works on a copy, so cancelling or mistyping leaves gJoinServerAddress as it was. The
    // limit of 100 characters leaves room for the terminator.
    std::snprintf(address, sizeof address, "%s", gJoinServerAddress);
    if (!CEditorTools::getString("Enter Server IP", address, 100, 1)) return; // pre-filled
    IpAddr server;
    // A typed address that is not dotted numbers fails like a join that got no answer.
    if (!server.parse(address) || !gNetGame.joinGame(server)) {
        gNetGame.disconnect(false);
        return;
    }
    playNetworkGames();
}
