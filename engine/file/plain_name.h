// The check the game applies to a data file's name before it opens it in a fixed folder.
#pragma once

// True when the name is a plain file name that stays inside its folder (no separator, root, drive, "..").
bool isPlainDataName(const char* name);
