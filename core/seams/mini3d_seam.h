// Seam: the mini-3D layer and the renderer plug-in's accelerated display, which do not exist yet.
// Until they land the display is never accelerated, the frame lock does nothing, the opacity is
// full. The issue that builds the mini-3D
// layer replaces these bodies with its own calls.
#pragma once

// Whether the display runs through the renderer plug-in (the accelerated mode); always 0 here.
int seamFontAcceleratedDisplay();
// CMini3D::lockFrame / unlockFrame around drawing into the plug-in's frame.
void seamMini3DLockFrame();
void seamMini3DUnlockFrame();
// The mini-3D opacity, 0 .. 1.
float seamMini3DOpacity();
// Draws queued screen-space font quads (32-byte vertices, 16-bit indices) through the mini-3D layer.
void seamMini3DDrawFontQuads(const void* vertices, int vertexCount, const unsigned short* indices,
                             int indexCount);
