// Message table: the input is "msglist.txt"; a malformed file ends with the loader's error text. The same
// bytes, in a buffer of exactly their size, are also descrambled as a hidden text (fatal texts are caught).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/message/message.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t kNothing = 0;
    CInStreamMemory in(size ? data : &kNothing, static_cast<int>(size));
    char error[512];
    if (readMessages(&in, "msglist.txt", error, sizeof error)) {
        // A tag found answers the text of a message with that tag (tags may repeat).
        for (int i = 0; i < gMessageCount; ++i) {
            const char* text = translateMessage(gMessageTags[i]);
            bool known = false;
            for (int j = 0; j < gMessageCount && !known; ++j)
                known = text == gMessageTexts[j] && std::strcmp(gMessageTags[j], gMessageTags[i]) == 0;
            if (!known) std::abort();
        }
        translateMessage("no such tag");
    }
    freeMessages();

    std::vector<char> scrambled(data, data + size);
    ScopedFatalThrow fatal;
    try {
        decryptMessage(scrambled.data(), static_cast<int>(scrambled.size()));
    } catch (const FatalErrorException&) {
    }
    return 0;
}
