// The program's start-up and shut-down sequences and the memory figures the entry records.
#pragma once

#include <cstdint>

extern uint64_t gPhysicalMemory; // total physical memory in bytes
extern uint64_t gFreePageFile;   // free swap space in bytes

// Brings every subsystem up in the fixed order; any failure inside is fatal. Main thread only, once.
void startUp();
// Takes every subsystem down in the fixed order; the settings are saved last.
void shutDown();
// The warning boxes of low physical memory (below 60 MiB) and low swap space (below 200 MiB).
void showMemoryWarnings();
// The warning texts for the figures, empty when no warning is due.
void memoryWarningTexts(uint64_t physicalMemory, uint64_t freePageFile, char* physicalText, char* swapText,
                        int size);
