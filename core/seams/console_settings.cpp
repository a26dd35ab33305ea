/*
 * Holds one integer switch, handed out by reference for reading and writing.
 */
#include "core/seams/console_settings.h"

int& consoleLogToFile() {
    static int logToFile = 0;
    return logToFile;
}
