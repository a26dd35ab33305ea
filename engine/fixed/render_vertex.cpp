/*
 * Gives the shared vertex table and the current render mode word their one zero-initialised
 * storage.
 */
#include "engine/fixed/render_vertex.h"

SRenderVertex gRenderVertices[GLOBAL_VERTEX_COUNT];
RenderMode gRenderMode = 0;
