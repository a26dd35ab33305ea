// Stand-in for the editor toolkit's message boxes until the user interface lands: the text goes to
// standard error and is kept for inspection.
#pragma once

// The toolkit's "Error" box (the loader's warnings use it too); the game goes on afterwards.
void toolkitErrorBox(const char* text);
// The text of the last box shown ("" when none) and how many were shown.
const char* toolkitLastErrorText();
int toolkitErrorCount();
