// Stand-in for the set's water (gWater) until water lands: the level of the water plane, 0 for none.
#pragma once

// The water plane's height; 0 means the set has no water plane. The stand-in answers 0.
float waterLevel();
