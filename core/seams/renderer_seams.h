// Stand-in for the renderer's object transform (position and matrix stack) until 3D rendering lands.
#pragma once

class CVector;

void rendererSetObjectPosition(const CVector& position);
void rendererPushRotation(const CVector& orient);
void rendererPopRotation();
// Depth of the stand-in's rotation stack, so callers can check their pushes and pops pair up.
int rendererRotationDepth();
