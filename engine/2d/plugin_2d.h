// What the 2D layer hands the renderer plug-in while it owns the screen (gAccelerated): window and depth
// clears, the fog colour and the 16-bit colour table. The plug-in host lends it at start-up (static
// initialisation); until then each entry does nothing and answers 0, as the host's own calls do while no
// plug-in is active.
#pragma once

#include <cstdint>

struct S2DPlugin {
    int (*fillClipWindow)(uint32_t color) = [](uint32_t) { return 0; };
    int (*clearZBox)(int x0, int x1, int y0, int y1) = [](int, int, int, int) { return 0; };
    int (*setFogColor)(int red, int green, int blue) = [](int, int, int) { return 0; };
    int (*setColorTable16)(const uint8_t* palette,
                           const uint16_t* colorTable16) = [](const uint8_t*, const uint16_t*) { return 0; };
};
extern S2DPlugin g2DPlugin;
