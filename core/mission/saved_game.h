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
// The checked core of loading: reads the text into the running mission and its subsystems. 1 loaded;
// 0 refused, with the message to show in `refusal` (empty when one was shown already). Format errors of
// the mission text stay fatal. keepCaches as the mission's load.
int readSavedGameText(CInStream* in, int keepCaches, std::string& refusal);
// The .mor file's bytes as text: "EFD\0" or "LZW" and the LZW body, or plain text. 0 with the refusal
// when the text would exceed kMaxSavedGameText.
int expandSavedGameFile(const std::string& bytes, std::string& text, std::string& refusal,
                        int64_t limit = kMaxSavedGameText);
// The .mor file's bytes for a text.
std::string compressSavedGameText(const std::string& text);

// Saves the game as save\<name> (null asks for a name); 1 when it was saved. A failure keeps the last
// file and shows "Warning!  Your game didn't save.".
int saveGame(const char* name);
// Loads save\<name> (null lets the player pick) and, when runAfterLoading, runs it (and any restore it
// asks for). 1 when a game was loaded.
int loadGame(const char* name, int runAfterLoading);
// Lets the player pick a saved game for the caller of the running loop to load.
void requestRestore();
void quickSave();
void quickLoad();
