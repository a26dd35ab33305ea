/*
 * Keeps tag and text pairs in two parallel arrays sorted by tag, and answers lookups by binary
 * search. loadMessages opens the file; readMessages parses it, puts heap copies of each pair in
 * the table, sorts, and only then sets the loaded flag that translateMessage tests. freeMessages
 * gives the copies back and clears that flag. decryptMessage stands apart: it works only on the
 * caller's buffer.
 */
#include "support/message/message.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/base/fatal.h"
#include "engine/file/file.h"
#include "support/stream/stream.h"

int gMessageCount = 0;
char* gMessageTags[kMaxMessages] = {};
char* gMessageTexts[kMaxMessages] = {};
int gMessagesLoaded = 0;
int gUseOSFonts = 0;
char gOSFontName[256] = {};

namespace {
char* copyText(const char* text) {
    char* copy = strdup(text);
    if (!copy) FATAL("Out of memory mallocing message tag : %s", text);
    return copy;
}
} // namespace

// Appends to whatever the table already holds, so a fresh load needs freeMessages first.
int readMessages(CInStream* in, const char* fileName, char* error, int errorSize) {
    auto fail = [&](const char* format, const char* name) {
        std::snprintf(error, static_cast<size_t>(errorSize), format, name);
        return 0;
    };
    int version = -1;
    skipStreamLines(in, 1);
    scanStream(in, "%d", &version);
    skipStreamLines(in, 1);
    skipStreamLines(in, 1);
    if (version != 0) return fail("%sUnknown message file version", "");
    scanStream(in, "%d", &gUseOSFonts);
    skipStreamLines(in, 1);
    skipStreamLines(in, 1);
    gOSFontName[0] = 0;
    scanStream(in, " \"%255[^\"]\"", gOSFontName);
    skipStreamLines(in, 1);
    for (;;) {
        skipStreamSpace(in);
        if (in->eof() != 0) break;
        char tag[256], text[256];
        if (scanStream(in, "\"%255[^\"]\", \"%255[^\"]\"\n", tag, text) != 2)
            return fail("Error reading %s", fileName);
        if (gMessageCount >= kMaxMessages) return fail("Too many messages in %s", fileName);
        gMessageTags[gMessageCount] = copyText(tag);
        gMessageTexts[gMessageCount] = copyText(text);
        ++gMessageCount;
    }
    // An exchange sort: after pass i the smallest remaining tag sits in slot i. findMessage
    // depends on this strcmp order, and a text must move together with its tag.
    for (int i = 0; i < gMessageCount; ++i)
        for (int j = i + 1; j < gMessageCount; ++j)
            if (std::strcmp(gMessageTags[j], gMessageTags[i]) < 0) {
                std::swap(gMessageTags[i], gMessageTags[j]);
                std::swap(gMessageTexts[i], gMessageTexts[j]);
            }
    gMessagesLoaded = 1;
    return 1;
}

void loadMessages(const char* fileName) {
    if (getFileSize("", fileName) <= 0) return;
    // The stream is bounded by the file's size, also when it is an archive member.
    CInStreamFile in;
    if (!in.openInDir("", fileName)) return;
    char error[512];
    if (!readMessages(&in, fileName, error, sizeof error)) FATAL("%s", error);
}

// Both bounds are inclusive. With a duplicated tag, the text returned is that of whichever equal
// entry the halving meets first.
const char* findMessage(const char* tag, int low, int high) {
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = std::strcmp(tag, gMessageTags[middle]);
        if (order == 0) return gMessageTexts[middle];
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return tag;
}

const char* translateMessage(const char* tag) {
    if (!tag || !gMessagesLoaded || gMessageCount == 0) return tag;
    return findMessage(tag, 0, gMessageCount - 1);
}

// Texts handed out by findMessage point into this table, so they must not be used after this call.
void freeMessages() {
    for (int i = 0; i < gMessageCount; ++i) {
        std::free(gMessageTags[i]);
        std::free(gMessageTexts[i]);
        gMessageTags[i] = gMessageTexts[i] = nullptr;
    }
    gMessageCount = 0;
    gMessagesLoaded = 0;
}

const char* decryptMessage(char* scrambled, int length) {
    auto* bytes = reinterpret_cast<unsigned char*>(scrambled);
    if (!bytes || length < 3) FATAL("decryptMessage - error decrypting text!");
    if (bytes[2] == kScrambleMarker) return scrambled + kScrambleHead;
    unsigned char mask = bytes[0];
    if ((bytes[2] ^ mask) != kScrambleMarker) FATAL("decryptMessage - invalid initial mask value!");
    // The mask steps once per byte, modulo 256: from 1 it goes to 1 * 29 + 71 = 100, then to 100 *
    // 29 + 71 = 2971, which is 155 in 8 bits.
    for (int i = 2;; ++i) {
        // The terminator must lie within the buffer as well as within 100000 bytes.
        if (i >= length || i > 100000) FATAL("decryptMessage - error decrypting text!");
        // A zero byte masks to the mask itself, so equality marks the end of the text. The stored
        // 0 makes the result an ordinary C string.
        if (bytes[i] == mask) {
            bytes[i] = 0;
            if (i < kScrambleHead) FATAL("decryptMessage - premature null terminator!");
            break;
        }
        bytes[i] ^= mask;
        mask = static_cast<unsigned char>(mask * kScrambleMultiplier + kScrambleAddend);
    }
    return scrambled + kScrambleHead;
}
