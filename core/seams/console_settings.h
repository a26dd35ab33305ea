// Seam: the console's copy-to-file switch, which the settings load and save. The console takes
// it over when it lands; until then the value is only held here.
#pragma once

int& consoleLogToFile();
