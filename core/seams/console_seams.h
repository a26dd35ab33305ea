// Stand-in for the console (gConsole->printf) until the foundation's console lands: prints to stderr.
#pragma once

void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
