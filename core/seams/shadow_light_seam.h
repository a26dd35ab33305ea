// Seam: the current shadow-map light's rectangle test, built with the shadow-map lights. Until then
// there is no current light.
#pragma once

// 1 lit, 0 not lit, -1 no current light. Stand-in: no current light.
int seamShadowLightRectLit(int left, int right, int top, int bottom);
