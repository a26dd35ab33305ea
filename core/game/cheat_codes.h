// The cheat codes, kept scrambled in the program's data and unscrambled on first use.
#pragma once

constexpr int kCheatCodeCount = 32;

// The code of the action at `index` (0 .. 31, in the order debugKeys tests them), upper case.
const char* cheatCode(int index);
// The index of the code that the newest typed characters complete (history newest first, at most
// `length` characters), or -1.
int matchCheatCode(const char* history, int length);
