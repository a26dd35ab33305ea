// The OpenGL renderer: context and framebuffers on a thread of their own, every entry handing its work
// to that thread and waiting for the answer. The frame is lent to the engine by reading it back and
// taken back by uploading it; a present reads it back and hands it to the host's present. The shader
// repeats the software spans' arithmetic (shade lanes, fog, blends, colour key) in floats.
#include "plugins/gl/gl_renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace glplugin {
namespace {

// The OpenGL calls this renderer makes, looked up through EGL.
#define GL_FUNCTIONS(X)                                                                                      \
    X(PFNGLGETSTRINGPROC, glGetString)                                                                       \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                           \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                           \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                                     \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                                 \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                             \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                           \
    X(PFNGLDRAWBUFFERPROC, glDrawBuffer)                                                                     \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                                                     \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                                   \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                             \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                                   \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                               \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                                     \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                                                               \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                               \
    X(PFNGLVIEWPORTPROC, glViewport)                                                                         \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                                     \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                                                     \
    X(PFNGLCLEARPROC, glClear)                                                                               \
    X(PFNGLENABLEPROC, glEnable)                                                                             \
    X(PFNGLDISABLEPROC, glDisable)                                                                           \
    X(PFNGLSCISSORPROC, glScissor)                                                                           \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                                       \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                                       \
    X(PFNGLCOLORMASKPROC, glColorMask)                                                                       \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                                                       \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                                   \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                                     \
    X(PFNGLFINISHPROC, glFinish)                                                                             \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                                 \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                                 \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                               \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                   \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                               \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                                 \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                                 \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                   \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                                 \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                     \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                     \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                       \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                                       \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                                       \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                                                       \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                           \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                           \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                     \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                     \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                     \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                               \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                           \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                   \
    X(PFNGLVERTEXATTRIBIPOINTERPROC, glVertexAttribIPointer)                                                 \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)

struct SGl {
#define GL_MEMBER(type, name) type name = nullptr;
    GL_FUNCTIONS(GL_MEMBER)
#undef GL_MEMBER
};

// One drawn vertex: pixel position, depth (0 far .. 1 near), texture position in repeats, the three
// shade lanes (0x8000 leaves a colour unchanged), fog-or-alpha (8.8) and the mini-3D alpha (0..65535).
struct SGlVertex {
    float x, y, depth;
    float slot; // the batch's texture unit, -1 for none
    float u, v;
    float fogAlpha, alpha;
    float red, green, blue;
    // A front-end polygon's corners (before the half-pixel move) and their count, 3 or 4, when the
    // shader takes each row's values the spans' way from them; 0 for other draws.
    float rows;
    // Each corner holds x, y, u, v, then the red, green and blue lanes and the fog, unmoved.
    float corners[4][8];
    float cornerDepths[4]; // the corners' inverse depths as the spans take them
    // Edge i runs from corner i to the next: the first row it is walked on, the row past its last, its
    // x on the first row and its step a row (16.16), as the rasteriser steps them.
    int32_t edges[4][4];
};

// Which arithmetic a draw follows: the general spans of the front end, or the mini-3D spans.
enum EDrawKind { kFrontEnd = 0, kMini3D = 1 };

// The front end's spans cover pixel x of row y when the polygon holds the point (x + 1, y + 1) less a
// little in both directions: a polygon edge on that point exactly covers the pixel left and above it,
// not right and below as OpenGL's rule would. OpenGL samples the pixel's centre, and holds positions to
// 1/256 of a pixel: the geometry moves back by half a pixel less one such step.
constexpr float kFrontEndSampleOffset = -0.5f + 1.0f / 256.0f;

// Queued vertices past this many are drawn at once.
constexpr size_t kMaxPendingVertices = 1 << 20;
// Texture units one batch binds (the shader's image table).
constexpr int kBatchTextures = 8;

constexpr uint32_t kTextureBit = 0x1, kTranslucent = 0x2, kGouraud = 0x4, kFlatShade = 0x10, kBlend = 0x20,
                   kFog = 0x8, kZTest = 0x40, kZWrite = 0x80, kVertexRGB = 0x200;
// The mark the rasteriser's depth route sets on its polygons: the flat colour is written as it is, with
// no texture, shade or fog.
constexpr uint32_t kPlainFill = 0x80000000u;

const char* const kVertexShader = R"(
layout(location = 0) in vec4 positionSlot;
layout(location = 1) in vec4 texelExtra;
layout(location = 2) in vec4 shadeRows;
layout(location = 3) in vec4 cornerAt0;
layout(location = 4) in vec4 cornerLanes0;
layout(location = 5) in vec4 cornerAt1;
layout(location = 6) in vec4 cornerLanes1;
layout(location = 7) in vec4 cornerAt2;
layout(location = 8) in vec4 cornerLanes2;
layout(location = 9) in ivec4 cornerAt3;
layout(location = 10) in ivec4 cornerLanes3;
layout(location = 11) in ivec4 cornerDepths;
layout(location = 12) in ivec4 edge0;
layout(location = 13) in ivec4 edge1;
layout(location = 14) in ivec4 edge2;
layout(location = 15) in ivec4 edge3;
uniform vec2 frameSize;
uniform float sampleOffset;
out vec2 vTexel;
out vec3 vShade;
out vec2 vExtra;
flat out int vSlot;
flat out vec4 vCornerAt[3];
flat out vec4 vCornerLanes[3];
flat out float vRows;
flat out ivec4 vCornerBits[3];
flat out ivec4 vEdges[4];
void main() {
    vec3 position = positionSlot.xyz;
    // Top row first: frame row y is framebuffer row y, read back in the same order. OpenGL samples a
    // pixel at its centre; the front end's spans sample pixel x at x + 1, the mini-3D spans at x.
    vec2 at = position.xy + sampleOffset;
    gl_Position = vec4(at / frameSize * 2.0 - 1.0, position.z * 2.0 - 1.0, 1.0);
    vTexel = texelExtra.xy;
    vShade = shadeRows.xyz;
    vExtra = texelExtra.zw;
    vSlot = int(positionSlot.w);
    vCornerAt[0] = cornerAt0;
    vCornerAt[1] = cornerAt1;
    vCornerAt[2] = cornerAt2;
    vCornerLanes[0] = cornerLanes0;
    vCornerLanes[1] = cornerLanes1;
    vCornerLanes[2] = cornerLanes2;
    vRows = shadeRows.w;
    vCornerBits[0] = cornerAt3;
    vCornerBits[1] = cornerLanes3;
    vCornerBits[2] = cornerDepths;
    vEdges[0] = edge0;
    vEdges[1] = edge1;
    vEdges[2] = edge2;
    vEdges[3] = edge3;
}
)";

// The fragment shader is built per draw state from these switches, so each program holds only the work
// its draws need (llvmpipe runs both sides of a branch its pixels split on, and every branch that is
// compiled in costs): KIND the draw kind; PATH 0 opaque, 1 the front end's translucent spans, 2 the
// mini-3D blends; TEXTURED whether a texel is read; FOG whether fog applies; UNITS the texture units the
// batch binds, whose fetches past the first OTHER_UNITS holds (samplers take constant indices only);
// ROW_DEPTH depths taken the spans' way; CORNERS whether polygons that carry their corners are drawn.
const char* const kFragmentShader = R"(
in vec2 vTexel;
in vec3 vShade;
in vec2 vExtra;
flat in int vSlot;
flat in vec4 vCornerAt[3];
flat in vec4 vCornerLanes[3];
flat in float vRows;
// The fourth corner's values and the corners' depths as the bits of their floats; with a plane
// (rows 5), each edge's steps of u, its v on its first row and v's steps, three an edge.
flat in ivec4 vCornerBits[3];
flat in ivec4 vEdges[4];
uniform int mode;
uniform int opacityMap;
uniform int sides[8];
uniform int clampTexels;
uniform usampler2D images[8]; // the texels as whole levels
uniform vec3 flatColour;
uniform vec3 fogColour;
uniform float globalOpacity;
uniform int blendMode;
layout(location = 0, index = 0) out vec4 colour0;
layout(location = 0, index = 1) out vec4 colour1; // the destination's weight per channel

vec2 texelPosition;
vec3 shadeLanes;
vec2 extra;
bool wholeTexel = false; // the texel at the spans' integer u and v (8.24 repeats) below, not texelPosition
ivec2 texelUV;

vec4 texel() {
#if !TEXTURED || UNITS == 0
    return vec4(255.0);
#else
    if (vSlot < 0) return vec4(255.0);
#if UNITS == 1
    int side = sides[0];
#else
    int side = sides[vSlot];
#endif
    ivec2 at = ivec2(floor(texelPosition * float(side)));
    // side is a power of two: its exponent is the float's.
    if (wholeTexel) at = texelUV >> (151 - (floatBitsToInt(float(side)) >> 23));
    at = clampTexels != 0 ? clamp(at, ivec2(0), ivec2(side - 1)) : (at & ivec2(side - 1));
    uvec4 t = texelFetch(images[0], at, 0);
    OTHER_UNITS
    return vec4(t);
#endif
}
vec3 shaded(vec3 c) {
    vec3 lanes = floor(clamp(shadeLanes, 0.0, 65535.0) / 8.0);
    return min(floor(16.0 * c * lanes / 65536.0), vec3(255.0));
}
vec3 fogged(vec3 s) {
#if !FOG
    return s;
#endif
    float f = floor(clamp(extra.x, 0.0, 65535.0) / 256.0);
    return min(floor((s * (255.0 - f) + fogColour * f) / 256.0), vec3(255.0));
}
// A source term of the blend, (colour x weight) >> 8 in the spans: just under half a level lower, so
// that the framebuffer's rounding of the sum comes out as the spans' truncation.
vec3 weighted(vec3 product) {
    return (product / 256.0 - 0.49) / 255.0;
}
vec3 baseColour(vec4 t) {
    return (mode & 1) != 0 ? t.rgb : (mode & 0x200) != 0 ? vec3(255.0) : flatColour;
}
// The spans' depth on an edge at a row: the upper corner's depth, then whole steps of
// (lower - upper) x (2^32 - 1) / height >> 16 per row, the first scaled by the rest of the upper row.
float edgeDepth(vec2 t, float tDepth, vec2 b, float bDepth, float row) {
    float h = floor(b.y * 65536.0 + 0.5) - floor(t.y * 65536.0 + 0.5);
    float inv = h >= 65536.0 ? floor(4294967295.0 / h) : 0.0;
    float step = floor((bDepth - tDepth) * inv / 65536.0);
    float pre = 65535.0 - (floor(t.y * 65536.0 + 0.5) - floor(t.y) * 65536.0);
    return tDepth + floor(pre * step / 65536.0) + (row - floor(t.y)) * step;
}
// Bits 32 to 63 of the 64-bit product a x b.
int upperOf(int a, int b) {
#ifdef GL_ARB_gpu_shader5
    int upper, lower;
    imulExtended(a, b, upper, lower);
    return upper;
#else
    uint ua = uint(a), ub = uint(b);
    uint a0 = ua & 0xFFFFu, a1 = ua >> 16u, b0 = ub & 0xFFFFu, b1 = ub >> 16u;
    uint p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0;
    uint mid = (p00 >> 16u) + (p01 & 0xFFFFu) + (p10 & 0xFFFFu);
    uint upper = a1 * b1 + (p01 >> 16u) + (p10 >> 16u) + (mid >> 16u);
    if (a < 0) upper -= ub;
    if (b < 0) upper -= ua;
    return int(upper);
#endif
}
// (2^32 - 1) / m, rounded down, for 2 <= m < 2^16: the float quotient, put right by the remainder
// (integer division is slow on some drivers).
int reciprocalOf(int m) {
    uint q = uint(4294967295.0 / float(m));
    q += uint(int(floor(float(int(0xFFFFFFFFu - q * uint(m))) / float(m))));
    int rest = int(0xFFFFFFFFu - q * uint(m));
    return int(q) + (rest < 0 ? -1 : rest >= m ? 1 : 0);
}
// A plane polygon's edge (first row and the row past its last in 16 bits each, x on the first row,
// its step, u on the first row) and its steps (u's, v on the first row, v's): where it is walked on the
// row, its x and u and v there become the row's left or right end when outside the ends so far.
void planeEdge(ivec4 edge, ivec3 steps, int row, inout uint l, inout uint r, inout ivec2 uvL,
               inout ivec2 uvR, inout int found) {
    int first = (edge.x << 16) >> 16, past = edge.x >> 16;
    if (row < first || row >= past) return;
    int k = row - first;
    uint at = uint(edge.y + k * edge.z);
    ivec2 uv = ivec2(edge.w + k * steps.x, steps.y + k * steps.z);
    if (at < l) {
        l = at;
        uvL = uv;
    }
    if (at >= r) {
        r = at;
        uvR = uv;
    }
    ++found;
}
// The spans' edge p-q on a row: its x there as the rasteriser steps it (edge: first row, row past the
// last, x on the first row, step), and its values where it crosses the sample line (row + 1), taken
// along the edge from its upper corner. The leftmost and rightmost crossings bound the row.
struct SEdgePoint {
    vec4 at;     // x, y, u, v
    vec4 lanes;  // red, green, blue, fog
    float depth; // a corner's, or with ROW_DEPTH the edge's on the row
    uint x;      // 16.16
};
void crossing(SEdgePoint p, SEdgePoint q, ivec4 edge, int row, inout SEdgePoint left, inout SEdgePoint right,
              inout int found) {
    if (row < edge.x || row >= edge.y) return;
    bool pUpper = p.at.y < q.at.y;
    SEdgePoint t = pUpper ? p : q, b = pUpper ? q : p;
    float f = (float(row) + 1.0 - t.at.y) / (b.at.y - t.at.y);
    if (f > 1.0) f = 0.0; // an edge under a pixel tall: no steps, the upper corner's values throughout
    SEdgePoint e = SEdgePoint(mix(t.at, b.at, f), mix(t.lanes, b.lanes, f), 0.0,
                              uint(edge.z + (row - edge.x) * edge.w));
#if ROW_DEPTH
    e.depth = edgeDepth(t.at.xy, t.depth, b.at.xy, b.depth, float(row));
#endif
    if (found == 0 || e.x < left.x) left = e;
    if (found == 0 || e.x >= right.x) right = e;
    ++found;
}
void main() {
    texelPosition = vTexel;
    shadeLanes = vShade;
    extra = vExtra;
#if ROW_DEPTH
    gl_FragDepth = gl_FragCoord.z;
#endif
#if KIND == 0
    if (vRows > 4.5) {
        // A polygon with its values' plane: the row's span as below, each pixel's values the plane's
        // at the point the spans step to, xL + (x - xl) (xR - xL) / (n + 1) on the sample line row + 1.
        int row = int(floor(gl_FragCoord.y));
        float x = floor(gl_FragCoord.x);
        uint l = 0xFFFFFFFFu, r = 0u;
        ivec2 uvL = ivec2(0), uvR = ivec2(0);
        int found = 0;
        ivec4 b0 = vCornerBits[0], b1 = vCornerBits[1], b2 = vCornerBits[2];
        planeEdge(vEdges[0], b0.xyz, row, l, r, uvL, uvR, found);
        planeEdge(vEdges[1], ivec3(b0.w, b1.xy), row, l, r, uvL, uvR, found);
        planeEdge(vEdges[2], ivec3(b1.zw, b2.x), row, l, r, uvL, uvR, found);
        planeEdge(vEdges[3], b2.yzw, row, l, r, uvL, uvR, found);
        float xl = float(l >> 16u), n = float(r >> 16u) - xl;
        if (found < 2 || x < xl || x >= xl + n) discard;
        {
            // u and v stepped as the spans step them: the left end's, then whole steps of
            // (right - left) x ((2^32 - 1) / (n + 1)) >> 32 a column.
            int recip = reciprocalOf(int(n) + 1);
            ivec2 step = ivec2(upperOf(uvR.x - uvL.x, recip), upperOf(uvR.y - uvL.y, recip));
            texelUV = uvL + int(x - xl) * step;
            wholeTexel = true;
        }
        vec2 d = vec2((float(l) + (x - xl) * (float(r) - float(l)) / (n + 1.0)) / 65536.0, float(row) + 1.0) -
                 vCornerLanes[0].zw;
        vec4 uvrg = vCornerAt[0] + vCornerAt[1] * d.x + vCornerAt[2] * d.y;
        vec2 blueFog = vCornerLanes[0].xy + vCornerLanes[1].xy * d.x + vCornerLanes[2].xy * d.y;
        texelPosition = uvrg.xy;
        shadeLanes = vec3(uvrg.zw, blueFog.x);
        extra.x = blueFog.y;
    }
#if CORNERS
    else if (vRows > 0.5) {
        // A span starts at the left edge's values in its first column xl = floor(left) and steps
        // (right - left) / (n + 1) per column, n = floor(right) - xl; depth in whole steps of
        // (right - left) x ((2^32 - 1) / (n + 1)) >> 32.
        // The spans cover columns xl .. xr - 1 of the row, xl and xr the whole parts of the outer
        // crossings; the polygon is drawn a little larger and every pixel outside them is dropped.
        int row = int(floor(gl_FragCoord.y));
        float x = floor(gl_FragCoord.x);
        SEdgePoint left, right;
        int found = 0;
        vec4 depths = intBitsToFloat(vCornerBits[2]);
        SEdgePoint c0 = SEdgePoint(vCornerAt[0], vCornerLanes[0], depths[0], 0u),
                   c1 = SEdgePoint(vCornerAt[1], vCornerLanes[1], depths[1], 0u),
                   c2 = SEdgePoint(vCornerAt[2], vCornerLanes[2], depths[2], 0u),
                   c3 = SEdgePoint(intBitsToFloat(vCornerBits[0]), intBitsToFloat(vCornerBits[1]), depths[3], 0u);
        crossing(c0, c1, vEdges[0], row, left, right, found);
        crossing(c1, c2, vEdges[1], row, left, right, found);
        if (vRows > 3.5) {
            crossing(c2, c3, vEdges[2], row, left, right, found);
            crossing(c3, c0, vEdges[3], row, left, right, found);
        } else {
            crossing(c2, c0, vEdges[2], row, left, right, found);
        }
        float xl = float(left.x >> 16u), n = float(right.x >> 16u) - xl;
        if (found < 2 || x < xl || x >= xl + n) discard;
        {
            float k = (x - xl) / (n + 1.0);
            texelPosition = mix(left.at.zw, right.at.zw, k);
            vec4 lanes = mix(left.lanes, right.lanes, k);
            shadeLanes = lanes.rgb;
            extra.x = lanes.a;
#if ROW_DEPTH
            float step = floor((right.depth - left.depth) * floor(4294967295.0 / (n + 1.0)) / 4294967296.0);
            gl_FragDepth = clamp((left.depth + (x - xl) * step) / 2147483648.0, 0.0, 1.0);
#endif
        }
    }
#endif
#endif
    vec4 t = texel();
    colour1 = vec4(0.0);
#if PATH == 1
    {
        float A = (mode & 0x100) != 0 ? floor(clamp(extra.x, 0.0, 65535.0)) : globalOpacity * 256.0;
        float a;
        if (opacityMap == 0) {
            if (t.rgb == vec3(0.0)) discard; // the colour key
            a = floor(A / 256.0);
        } else {
            if (t.a == 0.0) discard;
            a = floor(t.a * A / 65536.0);
        }
        if (a <= 0.0) discard;
        colour0 = vec4(weighted(shaded(t.rgb) * a), 1.0);
        colour1 = vec4(vec3(blendMode == 0 ? (255.0 - a) / 256.0 : 1.0), 1.0);
    }
#elif PATH == 0
    colour0 = vec4(fogged(shaded(baseColour(t))) / 255.0, 1.0);
#else
    if (t.a == 0.0) discard;
    float a = floor(t.a * floor(clamp(extra.y, 0.0, 65535.0)) / 65536.0);
    vec3 s = fogged(shaded(t.rgb));
    colour0 = vec4(weighted(s * a), 1.0);
    vec3 weight = blendMode == 0 ? vec3((255.0 - a) / 256.0)
                : blendMode == 1 ? vec3(1.0)
                : blendMode == 2 ? s / 256.0 : (255.0 - s) / 256.0;
    colour1 = vec4(weight, 1.0);
#endif
}
)";

// The switches a fragment program is built with.
struct SProgramKey {
    int kind, path, textured, fog, units, rowDepth, corners;
    bool operator==(const SProgramKey&) const = default;
};

struct SProgram {
    SProgramKey key{};
    GLuint id = 0;
    struct {
        GLint frameSize, sampleOffset, mode, opacityMap, clampTexels, flatColour, fogColour, globalOpacity,
            blendMode;
        GLint sides[kBatchTextures];
    } uniform = {};
};

struct STexture {
    GLuint id = 0;
    int side = 0;
    bool opacity = false;
    const void* handle = nullptr;
    const void* pixels = nullptr;
    const void* palette = nullptr;
};

float clamp01(float value) {
    return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
}

// A 0..1 colour channel as the mini-3D spans' shade lane, (field >> 1) of field = channel x 65535.
float laneOfUnit(float channel) {
    const int32_t field = static_cast<int32_t>(clamp01(channel) * 65535.0f + 0.5f);
    return static_cast<float>(field >> 1);
}

} // namespace

struct CGlRenderer::SImpl {
    SImpl() : thread_([this] { loop(); }) {}
    ~SImpl() {
        run([this] {
            shutdownContext();
            return 1;
        });
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Runs work on the context's thread and waits for its result.
    int run(const std::function<int()>& work) {
        const std::function<int()> queuedFirst = [&, this] {
            drawPending();
            return work();
        };
        std::unique_lock<std::mutex> lock(mutex_);
        work_ = &queuedFirst;
        done_ = false;
        wake_.notify_all();
        finished_.wait(lock, [this] { return done_; });
        return result_;
    }

    uint32_t word(int index) const {
        if (!block_ || !block_->words[index]) return 0;
        uint32_t value;
        std::memcpy(&value, reinterpret_cast<const void*>(block_->words[index]), sizeof value);
        return value;
    }

    // --- Frame ---

    int setVideoMode(int width, int height, int bits, uint8_t** rows) {
        if (width <= 0 || height <= 0 || width > 4096 || height > 1200 || (bits != 16 && bits != 32))
            return 0;
        if (locked_) return 0;
        width_ = width;
        height_ = height;
        bits_ = bits;
        rows_ = rows;
        frame_.assign(static_cast<size_t>(width) * height * (bits / 8), 0);
        hold_.assign(frame_.size(), 0);
        return run([this] { return createFrame(); });
    }

    int lend(std::vector<uint8_t>& pixels) {
        if (!rows_ || locked_ || !frameBuffer_) return 0;
        saved_.assign(rows_, rows_ + height_);
        for (int y = 0; y < height_; ++y)
            rows_[y] = pixels.data() + static_cast<size_t>(y) * rowBytes();
        locked_ = &pixels;
        return 1;
    }

    int takeBack(std::vector<uint8_t>& pixels) {
        if (locked_ != &pixels) return 0;
        for (int y = 0; y < height_; ++y)
            rows_[y] = saved_[static_cast<size_t>(y)];
        locked_ = nullptr;
        return run([&, this] { return upload(pixels); });
    }

    int lockFrame() {
        if (!rows_ || locked_ || !frameBuffer_) return 0;
        run([this] { return readBack(frame_); });
        return lend(frame_);
    }

    int toggle() {
        if (!frameBuffer_) return 0;
        run([this] { return readBack(frame_); });
        if (!host_ || !host_->present) return 1;
        return host_->present(host_, frame_.data(), width_, height_, rowBytes(), bits_);
    }

    int clear() {
        return run([this] {
            if (!frameBuffer_) return 0;
            gl_.glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
            gl_.glDisable(GL_SCISSOR_TEST);
            gl_.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl_.glDepthMask(GL_TRUE);
            gl_.glClearColor(0, 0, 0, 1);
            gl_.glClearDepth(0.0);
            gl_.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            return 1;
        });
    }

    int clearZBox(int x0, int x1, int y0, int y1) {
        return run([=, this] {
            if (!frameBuffer_) return 0;
            if (x1 < x0 || y1 < y0) return 1;
            gl_.glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
            gl_.glEnable(GL_SCISSOR_TEST);
            gl_.glScissor(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
            gl_.glDepthMask(GL_TRUE);
            gl_.glClearDepth(0.0);
            gl_.glClear(GL_DEPTH_BUFFER_BIT);
            gl_.glDisable(GL_SCISSOR_TEST);
            return 1;
        });
    }

    // Depth copies between the frame and the master copy, by framebuffer blits.
    int copyDepth(GLuint from, GLuint to, int x0, int y0, int x1, int y1) {
        return run([=, this] {
            if (!frameBuffer_) return 0;
            const int left = std::max(0, x0), top = std::max(0, y0);
            const int right = std::min(width_ - 1, x1), bottom = std::min(height_ - 1, y1);
            if (right < left || bottom < top) return 1;
            gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
            gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
            gl_.glBlitFramebuffer(left, top, right + 1, bottom + 1, left, top, right + 1, bottom + 1,
                                  GL_DEPTH_BUFFER_BIT, GL_NEAREST);
            gl_.glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
            return 1;
        });
    }

    // --- Textures ---

    int findTexture(const void* pixels, const void* palette, int side) const {
        for (size_t i = 0; i < textures_.size(); ++i)
            if (textures_[i].pixels == pixels && textures_[i].palette == palette && textures_[i].side == side)
                return static_cast<int>(i);
        return -1;
    }

    // Binds the copy of these texels, making or refreshing it first when asked. rgba is filled only
    // when the copy must be uploaded.
    int select(const void* handle, int side, const void* pixels, const void* palette, bool opacity,
               bool update, const std::function<void(std::vector<uint8_t>&)>& convert) {
        if (!pixels || side < 1 || side > 2048 || (side & (side - 1))) return 0;
        int index = findTexture(pixels, palette, side);
        const bool upload = update || index < 0;
        if (!upload) {
            // A copy is held: no GL work, so nothing waits for the renderer's thread.
            STexture& t = textures_[static_cast<size_t>(index)];
            t.handle = handle;
            t.opacity = opacity;
            current_ = index;
            return 1;
        }
        convert(texels_);
        return run([&, this] {
            if (index < 0) {
                STexture t;
                gl_.glGenTextures(1, &t.id);
                textures_.push_back(t);
                index = static_cast<int>(textures_.size()) - 1;
            }
            STexture& t = textures_[static_cast<size_t>(index)];
            t.side = side;
            t.pixels = pixels;
            t.palette = palette;
            t.handle = handle;
            t.opacity = opacity;
            gl_.glActiveTexture(GL_TEXTURE0);
            gl_.glBindTexture(GL_TEXTURE_2D, t.id);
            if (upload) {
                gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8UI, side, side, 0, GL_RGBA_INTEGER,
                                 GL_UNSIGNED_BYTE, texels_.data());
                gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            }
            current_ = index;
            return 1;
        });
    }

    int resetTextures() {
        return run([this] {
            for (STexture& t : textures_)
                gl_.glDeleteTextures(1, &t.id);
            textures_.clear();
            current_ = -1;
            return 1;
        });
    }

    // --- Drawing ---

    struct SDraw {
        uint32_t mode;
        EDrawKind kind;
        GLenum primitive;
    };

    float flatChannel(int shift16, int shift32Word) const {
        const uint32_t colour = word(kInitColor);
        const uint32_t shift = bits_ == 32 ? word(shift32Word) : static_cast<uint32_t>(shift16);
        return static_cast<float>(colour >> (shift & 31) & 0xFF);
    }

    // Everything a draw sets: equal states draw as one batch.
    struct SDrawState {
        GLenum primitive;
        int kind;
        uint32_t mode;
        int opacityMap, clampTexels, blendMode;
        bool rowDepth; // depths taken the spans' way (see needsRowDepth)
        float opacity;
        float colour[3], fog[3];
        bool operator==(const SDrawState&) const = default;
    };
    // A batch binds up to kBatchTextures textures, one a unit; each vertex names its unit.
    struct SBatch {
        SDrawState state;
        std::vector<SGlVertex> vertices;
        GLuint textures[kBatchTextures] = {};
        int sides[kBatchTextures] = {};
        int textureCount = 0;
        // Where its vertices went in the frame's buffer: one draw, or one per texture unit (-1 none).
        struct SRange {
            size_t first, count;
            int unit;
            bool corners; // drawn with the program that takes polygons carrying their corners
        };
        std::vector<SRange> draws;
        bool corners = false; // some polygon carries its corners (rows 3 or 4)
    };

    // Draws are queued on the caller's side and drawn on the context's thread before the next call
    // that waits for it (a lock, a present, a clear), so a frame costs one hand-over, not one per polygon.
    int draw(std::vector<SGlVertex>& list, const SDraw& how) {
        if (list.empty()) return 1;
        if (!frameBuffer_) return 0;
        const STexture* texture = current_ >= 0 ? &textures_[static_cast<size_t>(current_)] : nullptr;
        // The front end draws polygons without texture or Gouraud bits by the flat depth route, whose
        // spans read no texture: neither an opacity map nor the translucent bit applies to them.
        const bool plainFill = how.kind == kFrontEnd && (how.mode & kPlainFill);
        const bool flatRoute = plainFill || (how.kind == kFrontEnd && !(how.mode & (kTextureBit | kGouraud)));
        SDrawState state{};
        state.primitive = how.primitive;
        state.kind = how.kind;
        state.mode = plainFill   ? how.mode & (kZTest | kZWrite | kPlainFill)
                     : flatRoute ? how.mode & ~kTranslucent
                                 : how.mode;
        state.opacityMap = texture && texture->opacity && !flatRoute;
        state.clampTexels = clampTexels_;
        state.rowDepth = how.kind == kFrontEnd && (how.mode & (kZTest | kZWrite)) && needsRowDepth(list);
        state.blendMode = static_cast<int>(word(kInitBlendMode));
        state.opacity = static_cast<float>(static_cast<int32_t>(word(kInitGlobalOpacity)) & 0xFF);
        const float colour[3] = {flatChannel(16, 0), flatChannel(8, 3), flatChannel(0, 6)};
        const float* fog = how.kind == kMini3D ? fogFloat_ : fogInt_;
        for (int c = 0; c < 3; ++c) {
            state.colour[c] = colour[c];
            state.fog[c] = fog[c];
        }
        int slot = -1;
        if (!pending_.empty() && pending_.back().state == state)
            slot = texture ? slotIn(pending_.back(), *texture) : -1;
        if (pending_.empty() || !(pending_.back().state == state) || slot == -2) {
            pending_.push_back(freshBatch(state));
            slot = texture ? slotIn(pending_.back(), *texture) : -1;
        }
        for (SGlVertex& v : list)
            v.slot = static_cast<float>(slot);
        pending_.back().corners =
            pending_.back().corners || std::any_of(list.begin(), list.end(), carriesCorners);
        std::vector<SGlVertex>& into = pending_.back().vertices;
        into.insert(into.end(), list.begin(), list.end());
        pendingVertices_ += list.size();
        if (pendingVertices_ > kMaxPendingVertices) return run([] { return 1; });
        return 1;
    }

    // A batch for state, its vertex list taken from a drawn batch's when one is spare.
    SBatch freshBatch(const SDrawState& state) {
        SBatch batch;
        if (!spare_.empty()) {
            batch.vertices = std::move(spare_.back().vertices);
            spare_.pop_back();
        }
        batch.state = state;
        return batch;
    }

    // The spans step depth in whole units along edges and rows, short of the plane by up to a unit a step.
    // With small depths (under 2^13) that is a sizeable share of the depth between polygons, and
    // who wins where they cross follows the steps: the shader then takes the spans' depths, at the cost
    // of the early depth test. Larger depths keep OpenGL's own.
    static bool needsRowDepth(const std::vector<SGlVertex>& list) {
        return std::any_of(list.begin(), list.end(), [](const SGlVertex& v) {
            return v.rows > 0.5f && v.rows < 4.5f &&
                   std::all_of(v.cornerDepths, v.cornerDepths + static_cast<int>(v.rows),
                               [](float depth) { return std::fabs(depth) < 8192.0f; });
        });
    }

    static bool carriesCorners(const SGlVertex& v) { return v.rows > 0.5f && v.rows < 4.5f; }

    // The texture's unit in the batch, taking a free one; -2 when all are taken.
    static int slotIn(SBatch& batch, const STexture& texture) {
        for (int i = 0; i < batch.textureCount; ++i)
            if (batch.textures[i] == texture.id) return i;
        if (batch.textureCount == kBatchTextures) return -2;
        batch.textures[batch.textureCount] = texture.id;
        batch.sides[batch.textureCount] = texture.side;
        return batch.textureCount++;
    }

    // On the context's thread: the queued batches in order, their vertices in one buffer.
    void drawPending() {
        if (pending_.empty()) return;
        if (frameBuffer_) {
            gl_.glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
            gl_.glEnable(GL_DEPTH_TEST);
            gl_.glBindVertexArray(vertexArray_);
            gl_.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
            uploaded_.clear();
            uploaded_.reserve(pendingVertices_);
            for (SBatch& batch : pending_)
                queueVertices(batch);
            // The buffer keeps its storage from flush to flush (new storage each time costs fresh pages),
            // growing when a flush needs more.
            const size_t bytes = uploaded_.size() * sizeof(SGlVertex);
            if (bytes > vertexBufferBytes_) {
                vertexBufferBytes_ = std::max(bytes, 2 * vertexBufferBytes_);
                gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBufferBytes_), nullptr,
                                 GL_STREAM_DRAW);
            }
            gl_.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uploaded_.data());
            for (const SBatch& batch : pending_)
                drawBatch(batch);
        }
        // The batches' vertex lists keep their room for the next frame.
        for (SBatch& batch : pending_)
            batch.vertices.clear();
        spare_.insert(spare_.end(), std::make_move_iterator(pending_.begin()),
                      std::make_move_iterator(pending_.end()));
        pending_.clear();
        pendingVertices_ = 0;
    }

    // Opaque triangles that are depth-tested and write depth come out the same in any order (but for
    // equal depths): such a batch is drawn one texture at a time, each with a single-texture program.
    static bool drawnByTexture(const SBatch& batch) {
        const uint32_t mode = batch.state.mode;
        return batch.textureCount > 1 && batch.state.primitive == GL_TRIANGLES && (mode & kTextureBit) &&
               (mode & kZTest) && (mode & kZWrite) && !batch.state.opacityMap &&
               !(batch.state.kind == kFrontEnd && (mode & kTranslucent)) &&
               !(batch.state.kind == kMini3D && (mode & kBlend));
    }

    // Appends the batch's vertices to the upload, grouped by texture unit when drawn by texture, and
    // notes where each draw starts.
    void queueVertices(SBatch& batch) {
        batch.draws.clear();
        if (!drawnByTexture(batch)) {
            batch.draws.push_back({uploaded_.size(), batch.vertices.size(), -1, batch.corners});
            uploaded_.insert(uploaded_.end(), batch.vertices.begin(), batch.vertices.end());
            return;
        }
        // Each texture's triangles nearest first, so that the depth test drops more of what lies behind
        // before it is shaded; those carrying their corners apart, for the program that takes them.
        order_.clear();
        for (size_t i = 0; i + 2 < batch.vertices.size(); i += 3) {
            const SGlVertex* t = &batch.vertices[i];
            order_.push_back({static_cast<int>(t[0].slot), carriesCorners(t[0]),
                              std::max({t[0].depth, t[1].depth, t[2].depth}), i});
        }
        std::sort(order_.begin(), order_.end(), [](const STriangleOrder& a, const STriangleOrder& b) {
            return a.unit != b.unit         ? a.unit < b.unit
                   : a.corners != b.corners ? a.corners < b.corners
                                            : a.nearest > b.nearest;
        });
        for (size_t k = 0; k < order_.size();) {
            const int unit = order_[k].unit;
            const bool corners = order_[k].corners;
            const size_t first = uploaded_.size();
            for (; k < order_.size() && order_[k].unit == unit && order_[k].corners == corners; ++k) {
                const auto at = batch.vertices.begin() + static_cast<ptrdiff_t>(order_[k].first);
                uploaded_.insert(uploaded_.end(), at, at + 3);
            }
            batch.draws.push_back({first, uploaded_.size() - first, unit, corners});
        }
    }
    struct STriangleOrder {
        int unit;
        bool corners;
        float nearest;
        size_t first;
    };
    std::vector<STriangleOrder> order_;

    void drawBatch(const SBatch& batch) {
        const SDrawState& state = batch.state;
        const uint32_t mode = state.mode;
        SProgramKey key{};
        key.kind = state.kind;
        key.path = state.kind == kFrontEnd && (state.opacityMap || (mode & kTranslucent)) ? 1
                   : state.kind == kFrontEnd || !(mode & kBlend)                          ? 0
                                                                                          : 2;
        key.textured = key.path != 0 || (mode & kTextureBit);
        key.fog = key.path != 1 && (mode & kFog);
        key.units = !key.textured ? 0 : drawnByTexture(batch) ? 1 : batch.textureCount;
        key.rowDepth = state.rowDepth;
        const SProgram* p = nullptr;
        // The program of a range of the batch, its uniforms set when it is not the one in use.
        const auto use = [&](bool corners) {
            key.corners = corners;
            const SProgram* wanted = program(key);
            if (!wanted || wanted == p) return wanted;
            p = wanted;
            gl_.glUseProgram(p->id);
            gl_.glUniform2f(p->uniform.frameSize, static_cast<float>(width_), static_cast<float>(height_));
            gl_.glUniform1f(p->uniform.sampleOffset, state.kind == kMini3D ? 0.5f : kFrontEndSampleOffset);
            gl_.glUniform1i(p->uniform.mode, static_cast<GLint>(mode));
            gl_.glUniform1i(p->uniform.opacityMap, state.opacityMap);
            for (int i = 0; i < batch.textureCount; ++i) {
                gl_.glUniform1i(p->uniform.sides[i], batch.sides[i]);
                gl_.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
                gl_.glBindTexture(GL_TEXTURE_2D, batch.textures[i]);
            }
            gl_.glUniform1i(p->uniform.clampTexels, state.clampTexels);
            gl_.glUniform3f(p->uniform.flatColour, state.colour[0], state.colour[1], state.colour[2]);
            gl_.glUniform3f(p->uniform.fogColour, state.fog[0], state.fog[1], state.fog[2]);
            gl_.glUniform1f(p->uniform.globalOpacity, state.opacity);
            gl_.glUniform1i(p->uniform.blendMode, state.blendMode);
            return wanted;
        };
        // Depth: larger is nearer; a mode of exactly "write depth" writes depth and no colour.
        const bool depthOnly = mode == kZWrite;
        gl_.glDepthFunc(!depthOnly && (mode & kZTest) ? GL_GEQUAL : GL_ALWAYS);
        gl_.glDepthMask(mode & kZWrite ? GL_TRUE : GL_FALSE);
        const GLboolean writeColour = depthOnly ? GL_FALSE : GL_TRUE;
        gl_.glColorMask(writeColour, writeColour, writeColour, writeColour);
        const bool translucent = state.opacityMap || (mode & kTranslucent);
        const bool readsDestination =
            state.kind == kFrontEnd ? translucent && (state.opacityMap || (mode & kBlend)) : (mode & kBlend);
        if (readsDestination) {
            gl_.glEnable(GL_BLEND);
            gl_.glBlendFunc(GL_ONE, GL_SRC1_COLOR);
        } else {
            gl_.glDisable(GL_BLEND);
        }
        for (const SBatch::SRange& range : batch.draws) {
            if (!use(range.corners)) continue;
            // A draw of one texture reads it from the first unit, its side from the first entry.
            if (range.unit >= 0) {
                gl_.glActiveTexture(GL_TEXTURE0);
                gl_.glBindTexture(GL_TEXTURE_2D, batch.textures[range.unit]);
                gl_.glUniform1i(p->uniform.sides[0], batch.sides[range.unit]);
            }
            gl_.glDrawArrays(state.primitive, static_cast<GLint>(range.first),
                             static_cast<GLsizei>(range.count));
        }
    }

    // An engine vertex as drawn under mode: the shade lanes the general spans would start from.
    SGlVertex fromRenderVertex(const SRenderVertex& v, uint32_t mode) const {
        SGlVertex out{};
        out.x = static_cast<float>(v.screenX) / 65536.0f;
        out.y = static_cast<float>(v.screenY) / 65536.0f;
        int64_t inverse = v.inverseZ;
        if (inverse == 0 && v.z > 0) inverse = 0x7FFFFFFF / v.z;
        out.depth = clamp01(static_cast<float>(inverse) / 2147483648.0f);
        out.u = static_cast<float>(v.u) / 16777216.0f;
        out.v = static_cast<float>(v.v) / 16777216.0f;
        float lanes[3];
        if (mode & kPlainFill) {
            lanes[0] = lanes[1] = lanes[2] = 0x8000;
        } else if (mode & kVertexRGB) {
            const int32_t fields[3] = {v.shade, v.green, v.blue};
            for (int c = 0; c < 3; ++c)
                lanes[c] = static_cast<float>((static_cast<uint32_t>(fields[c]) >> 1) & 0xFFFF);
        } else if (mode & kGouraud) {
            uint32_t s = static_cast<uint32_t>(v.shade - 256);
            if (s > 4095) s = 4095;
            lanes[0] = lanes[1] = lanes[2] = static_cast<float>(8 * s);
        } else if (mode & kFlatShade) {
            uint32_t level = static_cast<uint32_t>(static_cast<int32_t>(word(kInitFlatShade)) - 256) >> 4;
            if (level >= 255) level = 255;
            lanes[0] = lanes[1] = lanes[2] = static_cast<float>(128 * level);
        } else {
            lanes[0] = lanes[1] = lanes[2] = 0x7F80;
        }
        out.red = lanes[0];
        out.green = lanes[1];
        out.blue = lanes[2];
        out.fogAlpha = static_cast<float>(v.fog);
        return out;
    }

    static SGlVertex fromScreenVertex(const SApiScreenVertex& v) {
        SGlVertex out{};
        out.x = v.x;
        out.y = v.y;
        out.depth = clamp01(v.rhw);
        out.u = v.u;
        out.v = v.v;
        out.red = laneOfUnit(static_cast<float>(v.color >> 16 & 0xFF) / 255.0f);
        out.green = laneOfUnit(static_cast<float>(v.color >> 8 & 0xFF) / 255.0f);
        out.blue = laneOfUnit(static_cast<float>(v.color & 0xFF) / 255.0f);
        out.alpha = std::round(static_cast<float>(v.color >> 24) / 255.0f * 65535.0f);
        return out;
    }

    static SGlVertex fromClipVertex(const SApiClipVertex& v) {
        SGlVertex out{};
        out.x = v.screenX;
        out.y = v.screenY;
        out.depth = clamp01(v.rhw);
        out.u = v.u;
        out.v = v.v;
        out.red = laneOfUnit(v.red);
        out.green = laneOfUnit(v.green);
        out.blue = laneOfUnit(v.blue);
        out.alpha = std::round(clamp01(v.alpha) * 65535.0f);
        out.fogAlpha = std::round(clamp01(v.fog) * 65535.0f);
        return out;
    }

    // The polygon as a fan of triangles. The spans sample coverage a pixel to the right of where they
    // take a row's starting values: every value is moved half a pixel back along x.
    void addFan(std::vector<SGlVertex>& list, SRenderVertex* const* vertices, int count, uint32_t mode) {
        const size_t first = list.size();
        fan_.resize(static_cast<size_t>(count));
        moves_.resize(2 * static_cast<size_t>(count));
        for (int c = 0; c < count; ++c)
            fan_[static_cast<size_t>(c)] = fromRenderVertex(*vertices[c], mode);
        if (count <= 4) {
            // Every vertex carries all the corners unmoved.
            SGlVertex corners = fan_[0];
            for (int c = 0; c < count; ++c) {
                const SGlVertex& corner = fan_[static_cast<size_t>(c)];
                const float values[8] = {corner.x,   corner.y,     corner.u,    corner.v,
                                         corner.red, corner.green, corner.blue, corner.fogAlpha};
                std::copy(values, values + 8, corners.corners[c]);
                corners.cornerDepths[c] = static_cast<float>(vertices[c]->inverseZ);
            }
            corners.rows = static_cast<float>(count);
            if (!std::all_of(corners.cornerDepths, corners.cornerDepths + count,
                             [](float depth) { return std::fabs(depth) < 8192.0f; }))
                planeLayout(corners, count);
            for (int c = 0; c < count; ++c)
                spanEdge(*vertices[c], *vertices[c + 1 < count ? c + 1 : 0], corners.edges[c]);
            for (SGlVertex& v : fan_) {
                std::memcpy(v.corners, corners.corners, sizeof v.corners);
                std::memcpy(v.cornerDepths, corners.cornerDepths, sizeof v.cornerDepths);
                std::memcpy(v.edges, corners.edges, sizeof v.edges);
                v.rows = corners.rows;
            }
            outwardMoves(count);
        } else {
            std::fill(moves_.begin(), moves_.begin() + 2 * count, 0.0f);
        }
        for (int i = 1; i + 1 < count; ++i) {
            SGlVertex t[3] = {fan_[0], fan_[static_cast<size_t>(i)], fan_[static_cast<size_t>(i) + 1]};
            const SGlVertex plane[3] = {t[0], t[1], t[2]};
            const size_t at[3] = {0, static_cast<size_t>(i), static_cast<size_t>(i) + 1};
            for (int k = 0; k < 3; ++k) {
                const float mx = moves_[2 * at[k]], my = moves_[2 * at[k] + 1];
                moveOnPlane(plane, t[k], mx - 0.5f, my);
                t[k].x += mx;
                t[k].y += my;
            }
            list.insert(list.end(), t, t + 3);
        }
        if (count <= 4) addShortEdgeRows(list, vertices, count);
        if (count <= 4 && fan_[0].rows > 4.5f) planeEdges(list, first, vertices, count);
    }

    // A plane polygon's vertices from first on carry its edges' u and v as the rasteriser steps them:
    // edge i as its first row and the row past its last (16 bits each), x on the first row, x's step
    // and u on the first row; its u step, v on the first row and v step in place of the fourth corner
    // and the depths, which a plane polygon does without.
    static void planeEdges(std::vector<SGlVertex>& list, size_t first, SRenderVertex* const* vertices,
                           int count) {
        int32_t edges[4][4] = {}, steps[12] = {};
        for (int c = 0; c < count; ++c) {
            const SRenderVertex &p = *vertices[c], &q = *vertices[c + 1 < count ? c + 1 : 0];
            if ((p.screenY >> 16) == (q.screenY >> 16)) continue;
            const SRenderVertex& t = p.screenY < q.screenY ? p : q;
            const SRenderVertex& b = p.screenY < q.screenY ? q : p;
            const SEdgeStart start = edgeStart(t, b);
            int32_t x = 0, xStep = 0, u = 0, uStep = 0, v = 0, vStep = 0;
            start.walk(t.screenX, b.screenX, x, xStep);
            start.walk(t.u, b.u, u, uStep);
            start.walk(t.v, b.v, v, vStep);
            const auto rows = static_cast<uint32_t>(t.screenY >> 16) & 0xFFFFu;
            edges[c][0] = static_cast<int32_t>(rows | static_cast<uint32_t>(b.screenY >> 16) << 16);
            edges[c][1] = x;
            edges[c][2] = xStep;
            edges[c][3] = u;
            steps[3 * c] = uStep;
            steps[3 * c + 1] = v;
            steps[3 * c + 2] = vStep;
        }
        static_assert(sizeof SGlVertex::corners[3] + sizeof SGlVertex::cornerDepths == sizeof steps);
        for (size_t i = first; i < list.size(); ++i) {
            SGlVertex& out = list[i];
            std::memcpy(out.edges, edges, sizeof edges);
            std::memcpy(out.corners[3], steps, sizeof out.corners[3]);
            std::memcpy(out.cornerDepths, steps + 8, sizeof out.cornerDepths);
        }
    }

    // An edge less than a pixel tall that still crosses into a row has no step: the spans take its upper
    // x for the whole row, which can lie well outside the polygon. Such a row is drawn as a strip of its
    // own from the spans' left to their right, its values taken from the polygon's first triangle.
    void addShortEdgeRows(std::vector<SGlVertex>& list, SRenderVertex* const* vertices, int count) {
        const SGlVertex& base = fan_[0];
        for (int c = 0; c < count; ++c) {
            const SRenderVertex &p = *vertices[c], &q = *vertices[c + 1 < count ? c + 1 : 0];
            const int32_t row = base.edges[c][0];
            if (base.edges[c][1] == row || static_cast<uint32_t>(std::abs(p.screenY - q.screenY)) >= 0x10000)
                continue;
            uint32_t left = 0xFFFFFFFFu, right = 0;
            int active = 0;
            for (int e = 0; e < count; ++e) {
                const int32_t* edge = base.edges[e];
                if (row < edge[0] || row >= edge[1]) continue;
                const uint32_t x = static_cast<uint32_t>(edge[2]) +
                                   static_cast<uint32_t>(row - edge[0]) * static_cast<uint32_t>(edge[3]);
                left = std::min(left, x);
                right = std::max(right, x);
                ++active;
            }
            const float xl = static_cast<float>(left >> 16), xr = static_cast<float>(right >> 16);
            if (active < 2 || xr <= xl) continue;
            // Framebuffer [xl, xr] x [row + 1/8, row + 7/8], less the move the vertex shader makes.
            const float x0 = xl - kFrontEndSampleOffset, x1 = xr - kFrontEndSampleOffset,
                        y0 = static_cast<float>(row) + 0.125f - kFrontEndSampleOffset,
                        y1 = static_cast<float>(row) + 0.875f - kFrontEndSampleOffset;
            const SGlVertex strip[4] = {onPlane(x0, y0), onPlane(x1, y0), onPlane(x1, y1), onPlane(x0, y1)};
            const int order[6] = {0, 1, 2, 0, 2, 3};
            for (int k : order)
                list.push_back(strip[k]);
        }
    }

    // fan_[0] moved to (x, y) with its values on the plane of the fan's first triangle (and moved half
    // a pixel back along x as the fan's are).
    SGlVertex onPlane(float x, float y) const {
        const SGlVertex plane[3] = {fan_[0], fan_[1], fan_[2]};
        SGlVertex out = fan_[0];
        moveOnPlane(plane, out, x - out.x - 0.5f, y - out.y);
        out.x = x;
        out.y = y;
        return out;
    }

    // v's interpolated values as at (mx, my) pixels from it on the plane of the triangle (unchanged
    // when the triangle has no area).
    static void moveOnPlane(const SGlVertex (&t)[3], SGlVertex& v, float mx, float my) {
        const float ab[2] = {t[1].x - t[0].x, t[1].y - t[0].y}, ac[2] = {t[2].x - t[0].x, t[2].y - t[0].y};
        const float area = ab[0] * ac[1] - ac[0] * ab[1];
        if (area == 0) return;
        float SGlVertex::*fields[] = {&SGlVertex::depth,   &SGlVertex::u,     &SGlVertex::v,
                                      &SGlVertex::red,     &SGlVertex::green, &SGlVertex::blue,
                                      &SGlVertex::fogAlpha};
        for (float SGlVertex::*f : fields) {
            const float dx = ((t[1].*f - t[0].*f) * ac[1] - (t[2].*f - t[0].*f) * ab[1]) / area;
            const float dy = ((t[2].*f - t[0].*f) * ab[0] - (t[1].*f - t[0].*f) * ac[0]) / area;
            v.*f += mx * dx + my * dy;
        }
    }

    // A polygon whose depths OpenGL takes and whose values lie on one plane (a triangle's always; a
    // quad's when its fourth corner is within kPlaneTolerance of its first three's) carries that plane
    // instead of its corners (rows 5): corners[0] holds the values at the first corner (u, v, red,
    // green, blue, fog) and the corner's x and y, corners[1] and [2] their steps a pixel along x and y.
    void planeLayout(SGlVertex& out, int count) const {
        const SGlVertex &a = fan_[0], &b = fan_[1], &c = fan_[2];
        const double ab[2] = {b.x - a.x, b.y - a.y}, ac[2] = {c.x - a.x, c.y - a.y};
        const double area = ab[0] * ac[1] - ac[0] * ab[1];
        if (area == 0 && count > 3) return;
        const float SGlVertex::*fields[6] = {&SGlVertex::u,     &SGlVertex::v,    &SGlVertex::red,
                                             &SGlVertex::green, &SGlVertex::blue, &SGlVertex::fogAlpha};
        // u and v in repeats (a sixteenth of a texel of the largest side), lanes and fog in their units.
        constexpr double kPlaneTolerance[6] = {1.0 / 4096, 1.0 / 4096, 8, 8, 8, 8};
        float plane[3][8] = {};
        for (int j = 0; j < 6; ++j) {
            const float SGlVertex::*f = fields[j];
            const double db = b.*f - a.*f, dc = c.*f - a.*f;
            plane[0][j] = a.*f;
            if (area == 0) continue;
            const double dx = (db * ac[1] - dc * ab[1]) / area, dy = (dc * ab[0] - db * ac[0]) / area;
            if (count > 3) {
                const SGlVertex& d = fan_[3];
                if (std::fabs(a.*f + dx * (d.x - a.x) + dy * (d.y - a.y) - d.*f) > kPlaneTolerance[j]) return;
            }
            plane[1][j] = static_cast<float>(dx);
            plane[2][j] = static_cast<float>(dy);
        }
        plane[0][6] = a.x;
        plane[0][7] = a.y;
        std::memset(out.corners, 0, sizeof out.corners);
        std::memcpy(out.corners, plane, sizeof plane);
        out.rows = 5;
    }

    // The rasteriser's edge p-q as it sets it up: first row, the row past its last, x on the first row
    // and x's step a row (16.16); an edge within one row is never walked.
    static void spanEdge(const SRenderVertex& p, const SRenderVertex& q, int32_t out[4]) {
        out[0] = out[1] = out[2] = out[3] = 0;
        if ((p.screenY >> 16) == (q.screenY >> 16)) return;
        const SRenderVertex& t = p.screenY < q.screenY ? p : q;
        const SRenderVertex& b = p.screenY < q.screenY ? q : p;
        const SEdgeStart start = edgeStart(t, b);
        out[0] = t.screenY >> 16;
        out[1] = b.screenY >> 16;
        start.walk(t.screenX, b.screenX, out[2], out[3]);
    }

    // The rasteriser's set-up of an edge from its upper corner t to its lower b: a value's step a row is
    // (lower - upper) x ((2^32 - 1) / height) >> 16 and its start on the first row the upper value and
    // the rest of that row's share of a step.
    struct SEdgeStart {
        uint32_t inv, pre;
        static int32_t middle(int64_t product) { return static_cast<int32_t>(static_cast<uint64_t>(product >> 16)); }
        void walk(int32_t top, int32_t bottom, int32_t& start, int32_t& step) const {
            step = middle(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(bottom) -
                                                                    static_cast<uint32_t>(top))) *
                          static_cast<int64_t>(inv));
            start = static_cast<int32_t>(static_cast<uint32_t>(top) +
                                         static_cast<uint32_t>(middle(static_cast<int64_t>(pre) * step)));
        }
    };
    static SEdgeStart edgeStart(const SRenderVertex& t, const SRenderVertex& b) {
        const uint32_t h = static_cast<uint32_t>(b.screenY) - static_cast<uint32_t>(t.screenY);
        return {h >= 0x10000 ? 0xFFFFFFFFu / h : 0, 0xFFFFu - (static_cast<uint32_t>(t.screenY) & 0xFFFFu)};
    }

    // How far along x the rasteriser's stepped edge p-q (edge as spanEdge sets it) lies from the true
    // line, at most, on the rows it is walked on: its step a row is truncated from a truncated
    // reciprocal of the height, which on a tall edge adds up to a sizeable part of a pixel. An edge under
    // a pixel tall is drawn by its own strip (0), and the drift is held to 2 pixels.
    static float steppedDrift(const SGlVertex& p, const SGlVertex& q, const int32_t (&edge)[4]) {
        const SGlVertex& t = p.y < q.y ? p : q;
        const SGlVertex& b = p.y < q.y ? q : p;
        if (edge[1] == edge[0] || b.y - t.y < 1.0f) return 0.0f;
        const double slope = (static_cast<double>(b.x) - t.x) / (static_cast<double>(b.y) - t.y);
        double drift = 0;
        for (const int32_t row : {edge[0], edge[1] - 1}) {
            const auto stepped = static_cast<int32_t>(static_cast<uint32_t>(edge[2]) +
                                                      static_cast<uint32_t>(row - edge[0]) *
                                                          static_cast<uint32_t>(edge[3]));
            const double line = t.x + (row + 1.0 - t.y) * slope;
            drift = std::max(drift, std::fabs(stepped / 65536.0 - line));
        }
        return static_cast<float>(std::min(drift, 2.0));
    }

    // How far each corner of fan_ moves (x, y into moves_) so that every edge lies kCoverMargin further
    // out: the drawn polygon then holds every pixel the spans cover, and the shader drops the rest.
    void outwardMoves(int count) {
        constexpr float kCoverMargin = 1.0f / 32.0f;
        float area = 0;
        for (int c = 0; c < count; ++c) {
            const SGlVertex &p = fan_[static_cast<size_t>(c)],
                            &q = fan_[static_cast<size_t>((c + 1) % count)];
            area += p.x * q.y - q.x * p.y;
        }
        float normals[4][2] = {}, margins[4] = {};
        for (int c = 0; c < count; ++c) {
            const SGlVertex &p = fan_[static_cast<size_t>(c)],
                            &q = fan_[static_cast<size_t>((c + 1) % count)];
            const float dx = q.x - p.x, dy = q.y - p.y, length = std::sqrt(dx * dx + dy * dy);
            margins[c] = kCoverMargin;
            if (length == 0 || area == 0) continue;
            const float side = area > 0 ? 1.0f : -1.0f;
            normals[c][0] = side * dy / length;
            normals[c][1] = -side * dx / length;
            margins[c] += std::fabs(normals[c][0]) * steppedDrift(p, q, fan_[0].edges[c]);
        }
        for (int c = 0; c < count; ++c) {
            const float* a = normals[(c + count - 1) % count];
            const float* b = normals[c];
            // The mitre: the larger of the two edges' margins / cos(half the turn) along the normals'
            // mean, held to 64 margins (a corner as sharp as 3.6 degrees).
            const float margin = std::max(margins[(c + count - 1) % count], margins[c]);
            const float sum[2] = {a[0] + b[0], a[1] + b[1]};
            const float cosine = 1.0f + a[0] * b[0] + a[1] * b[1];
            float scale = cosine > 1.0f / 2048.0f ? margin / cosine : 0.0f;
            const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1]);
            if (scale == 0.0f && length > 0) scale = 64.0f * margin / length;
            moves_[2 * static_cast<size_t>(c)] = scale * sum[0];
            moves_[2 * static_cast<size_t>(c) + 1] = scale * sum[1];
        }
    }

    int rowBytes() const { return width_ * (bits_ / 8); }

    // --- The context's thread ---

    void loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || work_ != nullptr; });
            if (work_) {
                result_ = (*work_)();
                work_ = nullptr;
                done_ = true;
                finished_.notify_all();
            } else if (quit_) {
                return;
            }
        }
    }

    int createContext() {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) return 0;
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY) return 0;
        if (!eglInitialize(display_, nullptr, nullptr)) {
            display_ = EGL_NO_DISPLAY;
            return 0;
        }
        if (!eglBindAPI(EGL_OPENGL_API)) return shutdownContext();
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        if (!eglChooseConfig(display_, configAttributes, &config, 1, &configs) || configs < 1)
            config = nullptr;
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                            3,
                                            EGL_CONTEXT_MINOR_VERSION,
                                            3,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                            EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
        if (context_ == EGL_NO_CONTEXT) return shutdownContext();
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return shutdownContext();
#define GL_LOAD(type, name)                                                                                  \
    gl_.name = reinterpret_cast<type>(eglGetProcAddress(#name));                                             \
    if (!gl_.name) return shutdownContext();
        GL_FUNCTIONS(GL_LOAD)
#undef GL_LOAD
        if (const GLubyte* name = gl_.glGetString(GL_RENDERER))
            rendererName_ = reinterpret_cast<const char*>(name);
        if (!createProgram()) return shutdownContext();
        gl_.glEnable(GL_DEPTH_CLAMP);
        return 1;
    }

    GLuint compile(GLenum kind, const char* source) {
        GLuint shader = gl_.glCreateShader(kind);
        gl_.glShaderSource(shader, 1, &source, nullptr);
        gl_.glCompileShader(shader);
        GLint ok = 0;
        gl_.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        return ok ? shader : 0;
    }

    // The program of a draw state's switches (see kFragmentShader), built the first time it is asked for;
    // null when it does not build.
    const SProgram* program(const SProgramKey& key) {
        for (const SProgram& p : programs_)
            if (p.key == key) return &p;
        // The 64-bit products of the shader's integer steps are native where the driver has them.
        char defines[288];
        std::snprintf(defines, sizeof defines,
                      "#version 330 core\n#extension GL_ARB_gpu_shader5 : enable\n#define KIND %d\n#define PATH %d\n#define TEXTURED %d\n"
                      "#define FOG %d\n#define UNITS %d\n#define ROW_DEPTH %d\n#define CORNERS %d\n",
                      key.kind, key.path, key.textured, key.fog, key.units, key.rowDepth, key.corners);
        std::string others = "#define OTHER_UNITS";
        for (int unit = 1; unit < key.units; ++unit)
            others += " if (vSlot == " + std::to_string(unit) + ") t = texelFetch(images[" +
                      std::to_string(unit) + "], at, 0);";
        const std::string vertexSource = std::string(defines) + kVertexShader;
        const std::string fragmentSource = std::string(defines) + others + "\n" + kFragmentShader;
        GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource.c_str());
        GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource.c_str());
        if (!vertex || !fragment) return nullptr;
        SProgram p;
        p.key = key;
        p.id = gl_.glCreateProgram();
        gl_.glAttachShader(p.id, vertex);
        gl_.glAttachShader(p.id, fragment);
        gl_.glLinkProgram(p.id);
        gl_.glDeleteShader(vertex);
        gl_.glDeleteShader(fragment);
        GLint ok = 0;
        gl_.glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) return nullptr;
#define GL_LOCATE(name) p.uniform.name = gl_.glGetUniformLocation(p.id, #name);
        GL_LOCATE(frameSize)
        GL_LOCATE(sampleOffset)
        GL_LOCATE(mode)
        GL_LOCATE(opacityMap)
        GL_LOCATE(clampTexels)
        GL_LOCATE(flatColour)
        GL_LOCATE(fogColour)
        GL_LOCATE(globalOpacity)
        GL_LOCATE(blendMode)
#undef GL_LOCATE
        gl_.glUseProgram(p.id);
        for (int i = 0; i < kBatchTextures; ++i) {
            const std::string index = "[" + std::to_string(i) + "]";
            p.uniform.sides[i] = gl_.glGetUniformLocation(p.id, ("sides" + index).c_str());
            gl_.glUniform1i(gl_.glGetUniformLocation(p.id, ("images" + index).c_str()), i);
        }
        programs_.push_back(p);
        return &programs_.back();
    }

    int createProgram() {
        // The commonest program, built up front so that a shader fault shows at start-up.
        if (!program(SProgramKey{kFrontEnd, 0, 1, 1, 1, 1, 1})) return 0;
        gl_.glGenVertexArrays(1, &vertexArray_);
        gl_.glBindVertexArray(vertexArray_);
        gl_.glGenBuffers(1, &vertexBuffer_);
        vertexBufferBytes_ = 0;
        gl_.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        // Four values an attribute (the 16 a program is sure of); the fourth corner's, the corners'
        // depths and the edges' as integers (the first two the bits of their floats).
        const size_t offsets[12] = {offsetof(SGlVertex, x),
                                   offsetof(SGlVertex, u),
                                   offsetof(SGlVertex, red),
                                   offsetof(SGlVertex, corners[0][0]),
                                   offsetof(SGlVertex, corners[0][4]),
                                   offsetof(SGlVertex, corners[1][0]),
                                   offsetof(SGlVertex, corners[1][4]),
                                   offsetof(SGlVertex, corners[2][0]),
                                   offsetof(SGlVertex, corners[2][4]),
                                   offsetof(SGlVertex, corners[3][0]),
                                   offsetof(SGlVertex, corners[3][4]),
                                   offsetof(SGlVertex, cornerDepths)};
        for (GLuint i = 0; i < 16; ++i) {
            gl_.glEnableVertexAttribArray(i);
            if (i < 9)
                gl_.glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, sizeof(SGlVertex),
                                          reinterpret_cast<const void*>(offsets[i]));
            else if (i < 12)
                gl_.glVertexAttribIPointer(i, 4, GL_INT, sizeof(SGlVertex),
                                           reinterpret_cast<const void*>(offsets[i]));
            else
                gl_.glVertexAttribIPointer(
                    i, 4, GL_INT, sizeof(SGlVertex),
                    reinterpret_cast<const void*>(offsetof(SGlVertex, edges) +
                                                  (i - 12) * sizeof(SGlVertex::edges[0])));
        }
        return 1;
    }

    int shutdownContext() {
        if (display_ != EGL_NO_DISPLAY) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
            eglTerminate(display_);
        }
        context_ = EGL_NO_CONTEXT;
        display_ = EGL_NO_DISPLAY;
        frameBuffer_ = 0;
        textures_.clear();
        programs_.clear();
        current_ = -1;
        return 0;
    }

    GLuint depthTexture() {
        GLuint texture = 0;
        gl_.glGenTextures(1, &texture);
        gl_.glBindTexture(GL_TEXTURE_2D, texture);
        gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, width_, height_, 0, GL_DEPTH_COMPONENT,
                         GL_FLOAT, nullptr);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    }

    int createFrame() {
        if (context_ == EGL_NO_CONTEXT) return 0;
        if (frameBuffer_) {
            gl_.glDeleteFramebuffers(1, &frameBuffer_);
            gl_.glDeleteFramebuffers(1, &masterBuffer_);
            gl_.glDeleteTextures(3, frameTextures_);
            frameBuffer_ = masterBuffer_ = 0;
        }
        gl_.glGenTextures(1, &frameTextures_[0]);
        gl_.glBindTexture(GL_TEXTURE_2D, frameTextures_[0]);
        gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        frameTextures_[1] = depthTexture();
        frameTextures_[2] = depthTexture();
        gl_.glGenFramebuffers(1, &masterBuffer_);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, masterBuffer_);
        gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, frameTextures_[2], 0);
        gl_.glDrawBuffer(GL_NONE);
        gl_.glReadBuffer(GL_NONE);
        gl_.glClearDepth(0.0);
        gl_.glClear(GL_DEPTH_BUFFER_BIT);
        gl_.glGenFramebuffers(1, &frameBuffer_);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
        gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameTextures_[0], 0);
        gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, frameTextures_[1], 0);
        if (gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            frameBuffer_ = 0;
            return 0;
        }
        gl_.glViewport(0, 0, width_, height_);
        gl_.glClearColor(0, 0, 0, 1);
        gl_.glClearDepth(0.0);
        gl_.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return 1;
    }

    // The 16-bit format from the init block's channel shifts and scale bits (5-6-5 without a block).
    void channelFormat(int channel, uint32_t& shift, uint32_t& scale) const {
        static const uint32_t kShift[3] = {11, 5, 0}, kScale[3] = {3, 2, 3};
        shift = block_ ? word(3 * channel) : kShift[channel];
        scale = block_ ? word(3 * channel + 2) : kScale[channel];
        if (shift > 15 || scale > 8) {
            shift = kShift[channel];
            scale = kScale[channel];
        }
    }

    // The frame's pixels as the engine lays them: 0x00RRGGBB words, or 16-bit pixels whose channels
    // are the top bits of each byte (truncated as the software packs them), top row first.
    int readBack(std::vector<uint8_t>& pixels) {
        if (!frameBuffer_) return 0;
        scratch_.resize(static_cast<size_t>(width_) * height_);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
        gl_.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        gl_.glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, scratch_.data());
        if (bits_ == 32) {
            for (uint32_t& p : scratch_)
                p &= 0x00FFFFFFu;
            std::memcpy(pixels.data(), scratch_.data(), pixels.size());
            return 1;
        }
        uint32_t shift[3], scale[3];
        for (int c = 0; c < 3; ++c)
            channelFormat(c, shift[c], scale[c]);
        for (size_t i = 0; i < scratch_.size(); ++i) {
            const uint32_t p = scratch_[i];
            const uint32_t channels[3] = {p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF};
            uint32_t out = 0;
            for (int c = 0; c < 3; ++c)
                out |= (channels[c] >> scale[c]) << shift[c];
            const uint16_t half = static_cast<uint16_t>(out);
            std::memcpy(pixels.data() + 2 * i, &half, 2);
        }
        return 1;
    }

    int upload(const std::vector<uint8_t>& pixels) {
        if (!frameBuffer_) return 0;
        scratch_.resize(static_cast<size_t>(width_) * height_);
        if (bits_ == 32) {
            std::memcpy(scratch_.data(), pixels.data(), pixels.size());
        } else {
            uint32_t shift[3], scale[3];
            for (int c = 0; c < 3; ++c)
                channelFormat(c, shift[c], scale[c]);
            for (size_t i = 0; i < scratch_.size(); ++i) {
                uint16_t half;
                std::memcpy(&half, pixels.data() + 2 * i, 2);
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c)
                    out |= ((half >> shift[c]) & (0xFFu >> scale[c])) << scale[c] << (16 - 8 * c);
                scratch_[i] = out;
            }
        }
        gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl_.glBindTexture(GL_TEXTURE_2D, frameTextures_[0]);
        gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE,
                            scratch_.data());
        return 1;
    }

    SGl gl_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint frameBuffer_ = 0, masterBuffer_ = 0;
    GLuint frameTextures_[3] = {}; // colour, depth, master depth
    GLuint vertexArray_ = 0, vertexBuffer_ = 0;
    size_t vertexBufferBytes_ = 0;
    std::deque<SProgram> programs_;
    std::string rendererName_;
    SApiHost* host_ = nullptr;
    SApiDllInitBlock* block_ = nullptr;
    int width_ = 0, height_ = 0, bits_ = 32;
    uint8_t** rows_ = nullptr;
    std::vector<uint8_t> frame_, hold_, texels_;
    std::vector<uint32_t> scratch_;
    std::vector<uint8_t*> saved_;
    const std::vector<uint8_t>* locked_ = nullptr;
    std::vector<STexture> textures_;
    int current_ = -1;
    std::vector<SBatch> pending_, spare_;
    // polygonList_ holds a front-end draw's vertices on their way to a batch (its room kept).
    std::vector<SGlVertex> uploaded_, fan_, polygonList_;
    std::vector<float> moves_;
    size_t pendingVertices_ = 0;
    int clampTexels_ = 0;
    float fogInt_[3] = {}, fogFloat_[3] = {};

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    const std::function<int()>* work_ = nullptr;
    bool done_ = false, quit_ = false;
    int result_ = 0;
    std::thread thread_;
};

CGlRenderer::CGlRenderer() : impl_(std::make_unique<SImpl>()) {}
CGlRenderer::~CGlRenderer() = default;

int CGlRenderer::init(SApiHost* host, SApiDllInitBlock* block) {
    impl_->host_ = host;
    impl_->block_ = block;
    if (!host || host->version != kRendererApiVersion) return 0;
    return impl_->run([this] { return impl_->createContext(); });
}

int CGlRenderer::setVideoMode(int width, int height, int bits, uint8_t** rows) {
    return impl_->setVideoMode(width, height, bits, rows);
}
int CGlRenderer::lockFrame() {
    return impl_->lockFrame();
}
int CGlRenderer::unlockFrame() {
    return impl_->takeBack(impl_->frame_);
}
// The hold buffer keeps what was drawn into it between locks; giving it back makes it the frame.
int CGlRenderer::lockHoldBuffer() {
    return impl_->lend(impl_->hold_);
}
int CGlRenderer::unlockHoldBuffer() {
    return impl_->takeBack(impl_->hold_);
}
int CGlRenderer::toggle() {
    return impl_->toggle();
}
int CGlRenderer::clear() {
    return impl_->clear();
}
int CGlRenderer::clearZBox(int x0, int x1, int y0, int y1) {
    return impl_->clearZBox(x0, x1, y0, y1);
}
int CGlRenderer::masterZBuffer() {
    return impl_->copyDepth(impl_->frameBuffer_, impl_->masterBuffer_, 0, 0, impl_->width_ - 1,
                            impl_->height_ - 1);
}
int CGlRenderer::restoreZBuffer(int x0, int y0, int x1, int y1) {
    return impl_->copyDepth(impl_->masterBuffer_, impl_->frameBuffer_, x0, y0, x1, y1);
}
int CGlRenderer::setFogColor(int red, int green, int blue) {
    const int channels[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c)
        impl_->fogInt_[c] = static_cast<float>(std::clamp(channels[c], 0, 255));
    return 1;
}
int CGlRenderer::setFog(float red, float green, float blue) {
    const float channels[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c)
        impl_->fogFloat_[c] = std::floor(clamp01(channels[c]) * 255.0f);
    return 1;
}

int CGlRenderer::selectTexture(const void* handle, int side, const uint8_t* pixels, const uint8_t* palette,
                               const uint8_t* opacity, bool update) {
    if (!palette) return 0;
    return impl_->select(handle, side, pixels, palette, opacity != nullptr, update,
                         [=](std::vector<uint8_t>& rgba) {
                             const size_t count = static_cast<size_t>(side) * side;
                             rgba.resize(4 * count);
                             for (size_t i = 0; i < count; ++i) {
                                 const uint8_t* entry = palette + 3 * pixels[i];
                                 rgba[4 * i] = entry[0];
                                 rgba[4 * i + 1] = entry[1];
                                 rgba[4 * i + 2] = entry[2];
                                 rgba[4 * i + 3] = opacity ? opacity[i] : 255;
                             }
                         });
}

int CGlRenderer::selectTextureBGRA(const void* handle, int side, const uint32_t* pixels, bool update) {
    return impl_->select(handle, side, pixels, nullptr, false, update, [=](std::vector<uint8_t>& rgba) {
        const size_t count = static_cast<size_t>(side) * side;
        rgba.resize(4 * count);
        for (size_t i = 0; i < count; ++i) {
            rgba[4 * i] = static_cast<uint8_t>(pixels[i] >> 16);
            rgba[4 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
            rgba[4 * i + 2] = static_cast<uint8_t>(pixels[i]);
            rgba[4 * i + 3] = static_cast<uint8_t>(pixels[i] >> 24);
        }
    });
}

int CGlRenderer::textureCount(int side) const {
    return static_cast<int>(std::count_if(impl_->textures_.begin(), impl_->textures_.end(),
                                          [side](const STexture& t) { return t.side == side; }));
}

// Handles are positions in the texture list plus one; 0 is none.
int CGlRenderer::textureHandle(const void* handle) const {
    for (size_t i = impl_->textures_.size(); i-- > 0;)
        if (impl_->textures_[i].handle == handle) return static_cast<int>(i) + 1;
    return 0;
}

int CGlRenderer::selectTextureByHandle(int handle) {
    if (handle < 1 || handle > static_cast<int>(impl_->textures_.size())) return 0;
    impl_->current_ = handle - 1;
    return 1;
}

int CGlRenderer::resetTextureCache() {
    return impl_->resetTextures();
}

int CGlRenderer::setTextureClamp(int on) {
    impl_->clampTexels_ = on ? 1 : 0;
    return 1;
}

int CGlRenderer::drawPolygon(SRenderVertex* const* vertices, int count, uint32_t renderMode) {
    if (!vertices || count < 3) return 0;
    std::vector<SGlVertex>& list = impl_->polygonList_;
    list.clear();
    impl_->addFan(list, vertices, count, renderMode);
    return impl_->draw(list, {renderMode, kFrontEnd, GL_TRIANGLES});
}

// Face lists in one draw: 0 polygon records with (index, u, v) corners, 1 packed triangles, 2 index
// triples. The faces' texture positions are written into the shared vertices as the fallback does.
int CGlRenderer::drawFaceList(SRenderVertex* base, const void* faces, int count, uint32_t renderMode,
                              int kind) {
    if (!base || !faces || count <= 0) return 0;
    std::vector<SGlVertex>& list = impl_->polygonList_;
    list.clear();
    for (int f = 0; f < count; ++f) {
        SRenderVertex* corners[4];
        int n = 3;
        if (kind == 0) {
            const SFaceRecord* face = static_cast<const SFaceRecord* const*>(faces)[f];
            n = std::clamp(face->count, 0, 4);
            for (int c = 0; c < n; ++c) {
                const SFaceVertex& corner = face->vertices()[c];
                corners[c] = base + corner.index;
                corners[c]->u = corner.u;
                corners[c]->v = corner.v;
            }
        } else if (kind == 1) {
            const SPackedTri* tri = static_cast<const SPackedTri* const*>(faces)[f];
            for (int c = 0; c < 3; ++c) {
                corners[c] = base + tri->index[c];
                corners[c]->u = static_cast<int32_t>(tri->u[c]) * 256;
                corners[c]->v = static_cast<int32_t>(tri->v[c]) * 256;
            }
        } else {
            const uint16_t* triple = static_cast<const uint16_t*>(faces) + 3 * f;
            for (int c = 0; c < 3; ++c)
                corners[c] = base + triple[c];
        }
        impl_->addFan(list, corners, n, renderMode);
    }
    return impl_->draw(list, {renderMode, kFrontEnd, GL_TRIANGLES});
}

namespace {

// The triangles of an index list in the drawn form; triples naming a vertex past the list are skipped.
template <typename Vertex, typename Convert>
std::vector<SGlVertex> indexedTriangles(const Vertex* vertices, int count, const uint16_t* indices,
                                        int triangles, Convert convert) {
    std::vector<SGlVertex> list;
    for (int t = 0; t < triangles; ++t) {
        const uint16_t* triple = indices + 3 * t;
        if (triple[0] >= count || triple[1] >= count || triple[2] >= count) continue;
        for (int k = 0; k < 3; ++k)
            list.push_back(convert(vertices[triple[k]]));
    }
    return list;
}

} // namespace

int CGlRenderer::drawScreenList(const SApiScreenVertex* vertices, int count, const uint16_t* indices,
                                int triangles, uint32_t renderMode) {
    if (!vertices || !indices || count <= 0 || triangles <= 0) return 0;
    std::vector<SGlVertex> list =
        indexedTriangles(vertices, count, indices, triangles, SImpl::fromScreenVertex);
    return impl_->draw(list, {renderMode, kMini3D, GL_TRIANGLES});
}

int CGlRenderer::drawClipList(const SApiClipVertex* vertices, int count, const uint16_t* indices,
                              int triangles, uint32_t renderMode) {
    if (!vertices || !indices || count <= 0 || triangles <= 0) return 0;
    std::vector<SGlVertex> list =
        indexedTriangles(vertices, count, indices, triangles, SImpl::fromClipVertex);
    return impl_->draw(list, {renderMode, kMini3D, GL_TRIANGLES});
}

int CGlRenderer::drawScreenLines(const SApiScreenVertex* vertices, int count, uint32_t renderMode,
                                 bool dots) {
    if (!vertices || count <= 0) return 0;
    std::vector<SGlVertex> list;
    for (int i = 0; i < (dots ? count : count & ~1); ++i)
        list.push_back(SImpl::fromScreenVertex(vertices[i]));
    return impl_->draw(list, {renderMode, kMini3D, static_cast<GLenum>(dots ? GL_POINTS : GL_LINES)});
}

const std::string& CGlRenderer::rendererName() const {
    return impl_->rendererName_;
}

} // namespace glplugin
