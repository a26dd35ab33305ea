// Seam: the editor toolkit's pattern test, used here by archive and directory searches until the
// toolkit lands and takes this function over.
#pragma once

// "*" matches any run of characters, "?" any one; other characters compare without regard to
// case unless caseSensitive. The whole text must match.
int wildcardMatch(const char* pattern, const char* text, int caseSensitive);
