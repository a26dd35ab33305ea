// The toolkit's pattern test: "*" matches any run of characters (none too), "?" any one character,
// everything else itself. Used by archive and disk searches, file lists, sound names and scripts.
#pragma once

// True (1) when the whole text matches. Letters compare as lower case unless caseSensitive. Runs in
// time proportional to pattern length times text length and constant stack, whatever the pattern.
int wildcardMatch(const char* pattern, const char* text, int caseSensitive);
