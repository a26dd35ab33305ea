// Fixed-point vertex lighting: one directional light (the fixed view's light vector, which object
// pushes turn into object space), an ambient level and a specular highlight toward the eye, giving
// shade indices 256 (black) .. 4351 (full light; specular can go beyond). Main thread only.
#pragma once

#include <cstdint>

void setAmbient(int32_t level); // clamped to 0 .. 0xFFFF
int32_t getAmbient();
void setLightVector(int32_t x, int32_t y, int32_t z); // the direction the light travels, 16.16 unit
void setSpecular(int on);
void setLightScales(int32_t diffuse, int32_t specular);
int32_t vertexShade(int32_t nx, int32_t ny, int32_t nz);
int32_t vertexShadeVector(const int32_t normal[3]);
int32_t flatShade(int32_t nx, int32_t ny, int32_t nz);
// gRenderVertices[index].shade = vertexShade(normal).
void lightGlobalVertex(int index, const int32_t normal[3]);
// Back to the start-up values (ambient 0.5, specular on, scales 1.0, empty eye cache).
void resetVertexLighting();
