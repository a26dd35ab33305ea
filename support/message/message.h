// The message table: every text shown to the player is looked up here by its tag and replaced by
// its translation from "msglist.txt"; also the OS-font switch and the descrambler of hidden texts.
#pragma once

constexpr int kMaxMessages = 500;

extern int gMessageCount;
extern char* gMessageTags[kMaxMessages];
extern char* gMessageTexts[kMaxMessages];
extern int gMessagesLoaded;
extern int gUseOSFonts;
extern char gOSFontName[256];

// Loads the table (archives first, then disk). No file or an empty one leaves no table.
void loadMessages(const char* fileName);
// The translation, or the tag itself; the table's own text, not a copy.
// The loader's core over an open stream: 1 loaded; 0 with the fatal text of a malformed file in
// `error` (the messages read so far stay in the table; freeMessages empties it).
class CInStream;
int readMessages(CInStream* in, const char* fileName, char* error, int errorSize);
const char* translateMessage(const char* tag);
const char* findMessage(const char* tag, int low, int high);
void freeMessages();

// Scrambled texts: a 23-byte head, the text from offset 2 masked byte by byte with a mask stepped
// by mask = mask * kScrambleMultiplier + kScrambleAddend (8 bits); the byte at offset 2 decodes to
// kScrambleMarker. Descrambled in place on first use; later calls answer the same text. `length` is the
// buffer's size in bytes: a text whose terminating mask value is not within it (or within 100000 bytes)
// is the fatal "decryptMessage - error decrypting text!", and nothing past the buffer is touched.
constexpr unsigned char kScrambleMarker = 0xA7;
constexpr unsigned char kScrambleMultiplier = 29;
constexpr unsigned char kScrambleAddend = 71;
constexpr int kScrambleHead = 23;
const char* decryptMessage(char* scrambled, int length);
