// Seam: accelerated bitmap-font text (glyph quads over the plug-in's font texture), which does not
// exist yet, and the renderer's shade setting for blended fonts. Until they land a font never counts
// the display as accelerated and the 2D shade level that blended fonts read is 255.
#pragma once

// Whether bitmap fonts draw as textured quads through the plug-in; always 0 here.
int seamFontAcceleratedDisplay();
// The 2D shade level 0 .. 255 that the renderer's shade setting leaves for blended bitmap fonts.
int seamTextShadeLevel();
