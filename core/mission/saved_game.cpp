#include "core/mission/saved_game.h"

#include "core/actor/property_io.h"
#include "core/base/catching_fatal.h"
#include "core/character/hero.h"
#include "core/event/event_list.h"
#include "core/fire/fire.h"
#include "core/game/game.h"
#include "core/game/game_fonts.h"
#include "core/gore/gore.h"
#include "core/journal/field_notes.h"
#include "core/mission/mission.h"
#include "core/script/script.h"
#include "core/set/loading_indicator.h"
#include "core/set/set.h"
#include "engine/file/file.h"
#include "engine/file/file_finder.h"
#include "engine/toolkit/edittool.h"
#include "support/codec/lzw.h"
#include "support/stream/stream.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr char kTempName[] = "$$SAVE$$.TMP";

// Takes what the expander writes, up to the bound; a byte beyond it is refused.
class CBoundedTextOut : public COutStream {
  public:
    CBoundedTextOut(std::string& text, int64_t limit) : text_(text), limit_(limit) {}
    int put(int byte) override {
        if (static_cast<int64_t>(text_.size()) >= limit_) {
            over = true;
            return -1;
        }
        text_.push_back(static_cast<char>(byte));
        return 0;
    }
    int write(const void* buffer, int count) override {
        const char* bytes = static_cast<const char*>(buffer);
        for (int i = 0; i < count; ++i)
            if (put(bytes[i]) < 0) return -1;
        return 0;
    }
    bool over = false;

  private:
    std::string& text_;
    int64_t limit_;
};

// The text's temporary file, and every "<name>.mor.tmp" that a save killed before its rename left behind
// (one copy of the game runs at a time, so no other save is writing one).
void deleteTempFiles() {
    char path[300];
    std::snprintf(path, sizeof path, "save\\%s", kTempName);
    deleteFile(path);
    CFileFinder finder;
    for (int more = finder.findFirst("save\\*.mor.tmp"); more; more = finder.open()) {
        if ((finder.attributes & 4) || !isPlainDataName(finder.name)) continue;
        std::snprintf(path, sizeof path, "save\\%s", finder.name);
        deleteFile(path);
    }
}

// The file name a name typed in the save box saves under: the characters that can stand in a file name
// (no control character, separator, drive colon or wildcard), without the leading dots and blanks that
// would hide the file or the trailing ones, its extension replaced by "mor". Empty when nothing is left.
std::string saveNameFromAnswer(const char* answer) {
    std::string name;
    for (const char* p = answer; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 32 && c != 127 && !std::strchr("\\/:*?\"<>|", c)) name += *p;
    }
    auto trim = [&name] {
        const size_t first = name.find_first_not_of(". ");
        name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(". ") + 1 - first);
    };
    trim();
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    trim();
    if (name.empty()) return "";
    return name.substr(0, kMaxPath - 5) + ".mor";
}

bool hasMorExtension(const char* name) {
    size_t length = std::strlen(name);
    return length >= 3 && strcasecmp(name + length - 3, "mor") == 0;
}

int scanLine(CInStream* in, char* line) {
    return readStreamLine(in, line, 256);
}

// Row 11: the count, then the on flag of each master spot light as the set has it now (a script may have
// switched some). States read from a saved game that still wait for the next loop's start are not in the
// set yet: they are written as read.
void lightStatesToSave(int* states) {
    static_assert(kMaxSpotLights <= kMaxSavedLightStates);
    if (gSavedLightStates.waiting || !gSet) {
        states[0] = gSavedLightStates.count;
        for (int i = 0; i < gSavedLightStates.count; ++i)
            states[1 + i] = gSavedLightStates.on[i];
        return;
    }
    gSet->getSpotLightStates(states);
}

} // namespace

void applySavedLightStates() {
    const int count = gSavedLightStates.count;
    if (count < 0 || count > kMaxSpotLights) return; // never the set's count
    int states[1 + kMaxSpotLights] = {count};
    for (int i = 0; i < count; ++i)
        states[1 + i] = gSavedLightStates.on[i];
    gSet->setSpotLightStates(states);
}

int writeSavedGameText(COutStream* out) {
    bool ok = printStream(out, "// .MOR file version\n%d\n", kSavedGameVersion) >= 0;
    ok = gSit.saveStream(out) && ok;
    ok = printStream(out, "// Hero count, local hero index, hero list\n%d, %d\n", heroCount,
                     localHeroIndex) >= 0 &&
         ok;
    for (int i = 0; i < heroCount && i < kMaxHero; ++i)
        ok = printStream(out, "%s\n", heroes[i] ? heroes[i]->name : "(none)") >= 0 && ok;
    ok = gEventList.saveState(out) && ok;
    ok = gScript.saveState(out) && ok;
    ok = gFire.save(out) && ok;
    int lights[1 + kMaxSavedLightStates] = {};
    lightStatesToSave(lights);
    ok = printStream(out, "Light state\n%d\n", lights[0]) >= 0 && ok;
    for (int i = 0; i < lights[0]; ++i)
        ok = printStream(out, "%d\n", lights[1 + i]) >= 0 && ok;
    ok = printStream(out, "Game stats\n%f,%f,%d,%d\n", static_cast<double>(gGame.missionTime),
                     static_cast<double>(gGame.totalTime), gGame.bodyCount, gGame.totalBodyCount) >= 0 &&
         ok;
    ok = (!gSet || gSet->saveState(out)) && ok;
    ok = gFieldNotes.saveState(out) && ok;
    return ok ? 1 : 0;
}

int readSavedGameText(CInStream* in, int keepCaches, std::string& refusal) {
    char line[256];
    if (scanLine(in, line) < 0) {
        refusal = kSavedGameDamaged;
        return 0;
    }
    if (strncasecmp(line, "CInventory", 10) == 0) {
        refusal = kSavedGameOld;
        return 0;
    }
    int version = 0;
    if (scanStream(in, "%d", &version) != 1) {
        refusal = kSavedGameDamaged;
        return 0;
    }
    if (version < 3) {
        refusal = kSavedGameOld;
        return 0;
    }
    skipStreamLines(in, 1);
    std::string missionError;
    if (!gSit.load(in, keepCaches, &missionError)) {
        refusal = "Can't load saved game: " + missionError;
        return 0;
    }

    scanLine(in, line);
    int count = -1, local = -1;
    if (scanStream(in, "%d, %d", &count, &local) != 2 || count < 0 || count > kMaxSavedHeroes ||
        (count > 0 && (local < 0 || local >= count))) {
        refusal = "Can't load saved game: bad hero list.";
        return 0;
    }
    skipStreamLines(in, 1);
    heroCount = count;
    localHeroIndex = local < 0 ? 0 : local;
    for (CHero*& slot : heroes)
        slot = nullptr;
    for (int i = 0; i < count; ++i) {
        char name[256] = "(file corrupt)";
        readStreamLine(in, name, sizeof name);
        CVantorActor* actor = gSit.findActor(name);
        if (!actor) {
            refusal = std::string("Can't find hero ") + name + ".  Sorry.";
            return 0;
        }
        heroes[i] = static_cast<CHero*>(asActorOfType(actor, CHero::actorType.hash));
    }
    if (!gSit.prepareRun()) return 0;
    if (!gEventList.loadState(in)) {
        refusal = "Can't load saved game: the event list does not read.";
        return 0;
    }
    if (!gScript.loadState(in)) {
        refusal = "Can't load saved game: the script state does not read.";
        return 0;
    }
    if (version < 4) {
        gGore.reset();
    } else if (version == 4) {
        std::string goreError;
        if (!gGore.load(in, &goreError)) {
            refusal = "Can't load saved game: " + goreError;
            return 0;
        }
    }
    if (version >= 7) {
        std::string error;
        if (!gFire.load(in, &error)) {
            refusal = "Can't load saved game: " + error;
            return 0;
        }
    } else {
        gFire.reset();
    }
    if (version >= 6) {
        skipStreamSpace(in);
        scanLine(in, line);
        int lights = -1;
        if (scanStream(in, "%d", &lights) != 1 || lights < 0 || lights > kMaxSavedLightStates) {
            refusal = "Can't load saved game: bad light states.";
            return 0;
        }
        gSavedLightStates.count = lights;
        for (int i = 0; i < lights; ++i)
            if (scanStream(in, "%d", &gSavedLightStates.on[i]) != 1) {
                refusal = "Can't load saved game: bad light states.";
                return 0;
            }
        gSavedLightStates.waiting = 1;
        skipStreamLines(in, 1);
    } else {
        gSavedLightStates.waiting = 0;
    }
    if (version >= 8) {
        scanLine(in, line);
        float missionTime = 0, totalTime = 0;
        int bodies = 0, totalBodies = 0;
        if (scanStream(in, "%f,%f,%d,%d", &missionTime, &totalTime, &bodies, &totalBodies) == 4) {
            gGame.missionTime = missionTime;
            gGame.totalTime = totalTime;
            gGame.bodyCount = bodies;
            gGame.totalBodyCount = totalBodies;
        }
        skipStreamLines(in, 1);
    }
    // The set's block and the field notes' block end the program when they do not read: a saved game cut
    // or damaged there is refused instead.
    std::string error;
    const bool read = runCatchingFatal(
        [&] {
            if (version >= 9 && gSet) gSet->loadState(in);
            if (version >= 10) gFieldNotes.loadState(in);
        },
        error);
    if (!read) {
        refusal = "Can't load saved game: " + error;
        return 0;
    }
    return 1;
}

int expandSavedGameFile(const std::string& bytes, std::string& text, std::string& refusal, int64_t limit) {
    text.clear();
    bool efd = bytes.size() >= 4 && std::memcmp(bytes.data(), "EFD\0", 4) == 0;
    bool lzw = bytes.size() >= 3 && std::memcmp(bytes.data(), "LZW", 3) == 0;
    if (!efd && !lzw) {
        if (static_cast<int64_t>(bytes.size()) > limit) {
            refusal = "Saved game file is too large.";
            return 0;
        }
        text = bytes;
        return 1;
    }
    CLZWDecompress codec(0x8000, 8);
    codec.begin();
    CInStreamMemory in(bytes.data() + 4, bytes.size() >= 4 ? static_cast<int>(bytes.size() - 4) : 0);
    CBoundedTextOut out(text, limit);
    int result = codec.process(&in, &out);
    if (result == 1) result = codec.finish(&out);
    if (out.over || result == 2) {
        refusal = "Saved game file is too large.";
        text.clear();
        return 0;
    }
    return 1; // a cut or damaged body gives the text as far as it decodes; the text reader judges it
}

namespace {

// The saved game's bytes for `size` bytes of text, into `bytes`; false when the compressor failed.
// One compressor serves every save of a thread: its tables are made once and reused.
bool compressSavedGameBytes(const uint8_t* text, size_t size, std::string& bytes) {
    thread_local CLZWCompress codec(0x8000, 8);
    COutStreamMemory out;
    codec.begin();
    if (codec.processBytes(text, size, &out) != 1 || codec.finish(&out) != 1) return false;
    bytes.assign("EFD\0", 4);
    bytes.append(reinterpret_cast<const char*>(out.bytes()), static_cast<size_t>(out.written()));
    return true;
}

} // namespace

std::string compressSavedGameText(const std::string& text) {
    std::string bytes;
    if (!compressSavedGameBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), bytes)) return {};
    return bytes;
}

int CGame::saveGame(const char* name) {
    if (letterboxMode) {
        CEditorTools::showError("Unable to save during cinematic");
        return 0;
    }
    deleteTempFiles();
    char chosen[256] = {};
    if (name) {
        std::snprintf(chosen, sizeof chosen, "%s", name);
    } else {
        char answer[256] = {};
        if (hasMorExtension(lastFileName)) std::snprintf(answer, sizeof answer, "%s", lastFileName);
        if (!CEditorTools::getFileName("Save game", "save", "mor", answer, 0)) return 0;
        std::snprintf(chosen, sizeof chosen, "%s", saveNameFromAnswer(answer).c_str());
    }
    if (!isPlainDataName(chosen)) {
        CEditorTools::showError("Warning!  Your game didn't save.");
        return 0;
    }
    makeDirectories("save");
    setPropertyCommentsOff(1);
    COutStreamMemory text;
    int written = writeSavedGameText(&text);
    setPropertyCommentsOff(0);
    std::string bytes;
    if (written) compressSavedGameBytes(text.bytes(), static_cast<size_t>(text.written()), bytes);
    // The new file replaces the old one only once it is wholly on disk (a failed replace removes its
    // temporary, so none is left to clear).
    if (bytes.empty() || !writeFileReplacing("save", chosen, bytes.data(), static_cast<int>(bytes.size()))) {
        CEditorTools::showError("Warning!  Your game didn't save.");
        return 0;
    }
    std::snprintf(lastFileName, sizeof lastFileName, "%s", chosen);
    return 1;
}

namespace {

// Reads save\<name> whole (bounded); false when it does not open.
bool readSaveFile(const char* name, std::string& bytes) {
    if (!isPlainDataName(name)) return false;
    CInStreamFile file;
    if (!file.openInDir("save", name)) return false;
    char buffer[65536];
    for (;;) {
        int got = file.read(buffer, sizeof buffer);
        if (got <= 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        if (static_cast<int64_t>(bytes.size()) > kMaxSavedGameText) break;
    }
    file.close();
    return true;
}

// One load of a named file: 1 loaded, 0 refused or failed (shown).
int loadNamed(const char* name, int runAfterLoading) {
    gEventList.resetGameFlags();
    gLevelIndicator.begin(9, 0);
    int keepCaches = 1;
    if (runAfterLoading && strcasecmp(name, lastFileName) != 0) {
        std::snprintf(lastFileName, sizeof lastFileName, "%s", name);
        keepCaches = 0;
    }
    std::string bytes, text, refusal;
    if (!readSaveFile(name, bytes)) {
        gLevelIndicator.end();
        CEditorTools::showError("Can't open saved game file.");
        return 0;
    }
    int result = expandSavedGameFile(bytes, text, refusal);
    if (result) {
        CInStreamMemory in(text.data(), static_cast<int>(text.size()));
        result = readSavedGameText(&in, keepCaches, refusal);
    }
    gLevelIndicator.end();
    if (!result) {
        gSit.clear();
        if (refusal == kSavedGameOld)
            CEditorTools::showError("Can't load old save game file %s.  Sorry.", name);
        else if (refusal == kSavedGameDamaged)
            CEditorTools::showError("Can't load damaged save game file %s.  Sorry.", name);
        else if (!refusal.empty())
            CEditorTools::showError("%s", refusal.c_str());
    }
    return result;
}

} // namespace

int CGame::loadGame(const char* name, int runAfterLoading) {
    deleteTempFiles();
    loadingGame = 1;
    gFieldNotes.reset();
    CBitFont* previousFont = currentGameFont();
    if (runAfterLoading) useNormalFont();
    char chosen[256] = {};
    if (name) {
        std::snprintf(chosen, sizeof chosen, "%s", name);
    } else {
        if (hasMorExtension(lastFileName)) std::snprintf(chosen, sizeof chosen, "%s", lastFileName);
        if (!CEditorTools::pickFile("Select file to load", "save", "*.mor", chosen, 1)) {
            setCurrentGameFont(previousFont);
            loadingGame = 0;
            return 0;
        }
    }
    // A given name that is refused is not tried again: the load ends.
    int loaded = loadNamed(chosen, runAfterLoading);
    if (loaded && !runAfterLoading) {
        setCurrentGameFont(previousFont);
        return 1; // the caller runs it; loadingGame stays set until then
    }
    while (loaded && runAfterLoading) {
        gSit.run();
        if (!restorePending) break;
        restorePending = 0;
        std::snprintf(chosen, sizeof chosen, "%s", restoreName);
        loaded = loadNamed(chosen, 1);
    }
    setCurrentGameFont(previousFont);
    gFieldNotes.reset();
    loadingGame = 0;
    deleteTempFiles();
    return loaded;
}

void CGame::requestRestore() {
    restorePending = 0;
    restoreName[0] = 0;
    char chosen[256] = {};
    if (hasMorExtension(lastFileName)) std::snprintf(chosen, sizeof chosen, "%s", lastFileName);
    if (CEditorTools::pickFile("Select file to load", "save", "*.mor", chosen, 1)) {
        restorePending = 1;
        std::snprintf(restoreName, sizeof restoreName, "%s", chosen);
    }
}

void quickSave() {
    if (gGame.letterboxMode) return;
    if (gGame.saveGame("quicksavedgame.mor")) gGame.showMessage("Quick Save", 2.0f);
}

void quickLoad() {
    if (getFileSize("save", "quicksavedgame.mor") < 0) {
        gGame.showMessage("No quicked saved game to load", 2.0f);
        return;
    }
    if (CEditorTools::askYesNo("Restore quick saved game?")) {
        gGame.restorePending = 1;
        std::snprintf(gGame.restoreName, sizeof gGame.restoreName, "%s", "quicksavedgame.mor");
    }
}

int saveGame(const char* name) {
    return gGame.saveGame(name);
}

int loadGame(const char* name, int runAfterLoading) {
    return gGame.loadGame(name, runAfterLoading);
}
