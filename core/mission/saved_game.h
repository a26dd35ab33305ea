// Saved games: the whole running mission as version-10 text, LZW-compressed into save\<name>.mor behind
// the "EFD\0" header and written crash-safe; loading reads versions 3 to 10, "LZW" and plain files.
#pragma once

#include <cstdint>
#include <string>

class CInStream;
class COutStream;

constexpr int kSavedGameVersion = 10;
constexpr int64_t kMaxSavedGameText = 64 << 20; // the expanded text of a saved game
constexpr int kMaxSavedHeroes = 4;

// Rows 1 to 14 of the text (property comments as the caller set them). 1 when every row was written.
int writeSavedGameText(COutStream* out);
// The refusals of a file in the oldest layout (or below version 3) and of one without a readable version
// (empty, cut before it, or not a saved game): the loader words them with the file's name.
inline constexpr char kSavedGameOld[] = "old";
inline constexpr char kSavedGameDamaged[] = "damaged";
// The checked core of loading: reads the text into the running mission and its subsystems. 1 loaded;
// 0 refused, with the message to show in `refusal` (empty when one was shown already; kSavedGameOld or
// kSavedGameDamaged). keepCaches as the mission's load.
int readSavedGameText(CInStream* in, int keepCaches, std::string& refusal);
// Gives the set's master spot lights the light states of the saved game last read (the next game loop's
// start calls it once the set has built its scene); a set with another number of spot lights keeps its own.
void applySavedLightStates();

// The .mor file's bytes as text: "EFD\0" or "LZW" and the LZW body, or plain text. 0 with the refusal
// when the text would exceed kMaxSavedGameText.
int expandSavedGameFile(const std::string& bytes, std::string& text, std::string& refusal,
                        int64_t limit = kMaxSavedGameText);
// The .mor file's bytes for a text.
std::string compressSavedGameText(const std::string& text);

// Plain entry points for callers outside the game object (the front end's LOAD, tests): the same as
// gGame.saveGame and gGame.loadGame.
int saveGame(const char* name);
int loadGame(const char* name, int runAfterLoading);
// The hot keys F6 and F9: save as "quicksavedgame.mor" with the message "Quick Save", and ask to
// restore it (the restore waits for the end of the loop).
void quickSave();
void quickLoad();
