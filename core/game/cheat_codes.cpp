// The cheat codes' texts. The compiler scrambles them, so only the scrambled bytes are in the
// program; decryptMessage restores each one in place the first time it is asked for.
#include "core/game/cheat_codes.h"

#include "support/message/message.h"

#include <array>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kMaxCode = 16;
constexpr int kBlock = kScrambleHead + kMaxCode + 1;

struct SScrambled {
    char bytes[kBlock] = {};
};

// The head: a start mask, a spare byte, the marker and filler; then the text and its terminator, each
// byte masked by the stepped mask (a zero byte becomes the mask itself, which ends the text).
constexpr SScrambled scramble(const char* text, unsigned char start) {
    SScrambled out;
    unsigned char plain[kBlock] = {};
    plain[0] = start;
    plain[1] = 'm';
    plain[2] = kScrambleMarker;
    for (int i = 3; i < kScrambleHead; ++i)
        plain[i] = static_cast<unsigned char>('a' + i);
    int n = 0;
    while (text[n]) {
        plain[kScrambleHead + n] = static_cast<unsigned char>(text[n]);
        ++n;
    }
    out.bytes[0] = static_cast<char>(start);
    out.bytes[1] = 'm';
    unsigned char mask = start;
    for (int i = 2; i <= kScrambleHead + n; ++i) {
        out.bytes[i] = static_cast<char>(plain[i] ^ mask);
        mask = static_cast<unsigned char>(mask * kScrambleMultiplier + kScrambleAddend);
    }
    return out;
}

#define CODE(text, mask) scramble(text, mask)
// In the order of the actions: developer mode (two), frame-rate test, timing mode, event debug, script
// debug, memory debug, manual aim, automatic aim, movie recorder, character debug, skeleton key, god
// mode, frozen enemies, weapons, raise an event, hit nearby enemies, dismemberment, time factor, light
// debug (two), flaming ammunition, magenta backdrop, ambient off, single step, battery, weather (two),
// big heads, head view debug, health, live-sound list.
SScrambled gCodes[kCheatCodeCount] = {
    CODE("WARDENKEY", 0x3B),   CODE("LANTERNLORE", 0x51), CODE("COUNTFRAMES", 0x17), CODE("STOPWATCH", 0x62),
    CODE("EVENTWATCH", 0x0D),  CODE("SCRIBEEYE", 0x44),   CODE("MEMLEDGER", 0x29),   CODE("STEADYHAND", 0x73),
    CODE("TRUEAIM", 0x1F),     CODE("CAMERAROLL", 0x58),  CODE("BONESIGHT", 0x06),   CODE("OPENSESAME", 0x6A),
    CODE("IRONWILL", 0x33),    CODE("COLDSNAP", 0x4C),    CODE("ARMORY", 0x21),      CODE("RAISEEVENT", 0x7E),
    CODE("THUNDERCLAP", 0x12), CODE("ROUGHCUT", 0x5D),    CODE("SLOWTIME", 0x38),    CODE("LAMPLIGHT", 0x67),
    CODE("SHADOWPLAY", 0x0B),  CODE("FIREBOLT", 0x46),    CODE("PINKSKY", 0x2F),     CODE("DARKROOM", 0x71),
    CODE("TICKTOCK", 0x19),    CODE("FRESHCELLS", 0x54),  CODE("RAINDANCE", 0x3D),   CODE("SNOWFALL", 0x60),
    CODE("BIGNOGGIN", 0x09),   CODE("HEADCASE", 0x4A),    CODE("BANDAGES", 0x27),    CODE("EARTRUMPET", 0x7B),
};
#undef CODE

} // namespace

const char* cheatCode(int index) {
    if (index < 0 || index >= kCheatCodeCount) return "";
    return decryptMessage(gCodes[index].bytes, kBlock);
}

int matchCheatCode(const char* history, int length) {
    for (int i = 0; i < kCheatCodeCount; ++i) {
        const char* code = cheatCode(i);
        const int n = static_cast<int>(std::strlen(code));
        if (n == 0 || n > length) continue;
        // history[0] is the newest: the code's last character.
        bool match = true;
        for (int k = 0; k < n && match; ++k) {
            const char typed = history[n - 1 - k];
            const char want = code[k];
            match = typed && (typed == want || (typed >= 'a' && typed <= 'z' && typed - 32 == want));
        }
        if (match) return i;
    }
    return -1;
}
