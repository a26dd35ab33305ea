// Seam: accelerated bitmap-font text (glyph quads over the plug-in's font texture), which does not
// exist yet. Until it lands a font never counts the display as accelerated.
#pragma once

// Whether bitmap fonts draw as textured quads through the plug-in; always 0 here.
int seamFontAcceleratedDisplay();
