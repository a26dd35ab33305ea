// Saved-game blocks of subsystems not built yet (gore): each writes and reads nothing and
// traces "[seam]", so the rows and version gates around them stand. Each subsystem's issue replaces its pair.
#pragma once

class CInStream;
class COutStream;

void seamGoreReset();
int seamGoreSave(COutStream* stream); // 1 written
void seamGoreLoad(CInStream* stream);
