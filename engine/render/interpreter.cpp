/*
 * Runs display lists: chains of variable-length records, each starting with an opcode word, that
 * load vertices, select textures and colours, and draw polygons. runDisplayList passes each record
 * to executeRecord, which sends drawing opcodes to drawingHandler by way of opTable and the others
 * to otherHandler; both return the address of the next record. Records communicate through globals
 * such as gRenderVertices, gCurrentColour and the current texture, so a vertex block must run
 * before the faces that index it. Faces can also be batched per texture or held back for
 * far-to-near drawing, and 3D lines are clipped and projected here too.
 */
#include "engine/render/interpreter.h"

#include <algorithm>
#include <cstring>

#include "core/base/fatal.h"
#include "core/base/frame_clock.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/palette.h"
#include "engine/plugin/renderer_plugin.h"
#include "engine/raster/poly_clipper.h"
#include "engine/raster/rasterizer.h"
#include "engine/raster/span.h"
#include "engine/raster/span_kernels.h"
#include "engine/raster/texture_cache.h"
#include "engine/raster/vertex_light.h"
#include "engine/render/renderer.h"
#include "engine/render/ruru_model.h"
#include "wincore/cpu.h"
#include "wincore/display/frame_buffer.h"

// Set by opcode 10. A negative value is a direct colour stored negated; 0 to 15 picks from
// gPolylinePalette when lines are drawn, and larger values are palette indices.
int32_t gCurrentColour = 0;
// Copied into the vertices that opcode 2 transforms, and nonzero switches opcode 41 to its fogged
// mode.
int32_t gObjectFog = 0;
const uint8_t gPolylinePalette[16] = {255, 248, 2, 4, 1, 3, 5, 6, 7, 249, 250, 251, 230, 245, 0, 253};

namespace {

// Holds its own address, which no record can occupy, so the list walkers can tell it from both a
// next-record pointer and null.
const uint8_t* const kEndRun = reinterpret_cast<const uint8_t*>(&kEndRun); // a handler's "stop here"

// Keeps pointers into the display list, not copies, so the records must stay in place until
// flushFaceList has run.
struct SFaceListState {
    int count = 0;
    const SFaceRecord* faces[kMaxFaceList];
};
SFaceListState gFaceList;

// Entries hold full copies of their vertices, because later records may reuse the same
// gRenderVertices slots before the flush.
struct STranslucentList {
    int collecting = 0;
    int count = 0;
    STranslucentEntry entries[kMaxTranslucent];
};
STranslucentList gTranslucentList;

int32_t wordAt(const uint8_t* r, int offset) {
    int32_t value;
    // Copying the bytes lets a word be read from any address, aligned or not.
    std::memcpy(&value, r + offset, sizeof value);
    return value;
}

// Called before each draw so that the routine matches the present frame depth; any depth other
// than 32 is treated as 16-bit.
void chooseSpan() {
    const bool wide = FrameBuffer.bitsPerPixel == 32;
    gSpanRoutine = gHasMMX ? (wide ? span32 : span16) : (wide ? spanPlain32 : spanPlain16);
}

enum : unsigned {
    kShade = 1,
    kColour = 2,
    kReset = 4,
    kTranslucent = 8,
    kRGB = 16,
    kNoPlane = 32,
    kEnds = 64,
    kClamp17 = 128,
    kClamp51 = 256,
    kDeferred = 512,
    kIndexRun = 1024,   // opcode 66: n consecutive indices after the prefix, no u, v
    kShadowNone = 2048, // 0/0 in shadow mode
    kShadeLit = 4096,   // shade only outside shadow mode
    kFogMode = 8192,    // opcode 41: 0xCD with object fog, else 0xC5
    kTwoPass = 16384,   // 58 and 59
};

// With face set, a record carries 12 bytes per vertex (index, u, v) after its 24-byte prefix;
// otherwise it carries 4 bytes, the index alone.
struct SOp {
    RenderMode mode;
    int32_t depth;
    unsigned flags;
    bool face;
};

SOp opTable[kInterpreterOpcodes];
bool opIsDrawing[kInterpreterOpcodes];

// Fills the tables once. executeRecord and renderFaceList call it as well as init3D, so a list can
// run without init3D having filled them.
void defineOps() {
    static bool done = false;
    if (done) return;
    done = true;
    auto poly = [](int op, RenderMode mode, int32_t depth, unsigned flags = 0) {
        opTable[op] = {mode, depth, flags, false};
        opIsDrawing[op] = true;
    };
    auto face = [](int op, RenderMode mode, int32_t depth, unsigned flags = 0) {
        opTable[op] = {mode, depth, flags, true};
        opIsDrawing[op] = true;
    };
    poly(8, 0x05, 4), poly(21, 0x01, 2), poly(27, 0xC4, 1), poly(33, 0x23, 0), poly(39, 0x05, 5);
    poly(42, 0xC5, 1), poly(43, 0x81, 1), poly(44, 0x85, 1), poly(45, 0x01, 0), poly(46, 0x01, 0);
    poly(47, 0x81, 1), poly(50, 0x01, 2);
    poly(7, 0x01, 0, kShade), poly(26, 0xD9, 1, kShade), poly(35, 0xD1, 3, kShade), poly(49, 0xC1, 1, kShade);
    poly(57, 0x1F3, 1, kShade), poly(60, 0x163, 1, kShade);
    poly(55, 0xC3, 1, kShade | kTranslucent);
    poly(5, 0x10, 0, kShade | kColour), poly(54, 0x10, 0, kShade | kColour);
    poly(25, 0xD0, 1, kShade | kColour | kShadowNone);
    poly(15, 0x03, 0, kReset), poly(48, 0xC3, 1, kReset | kShade);
    poly(6, 0x204, 0, kRGB), poly(36, 0x20D, 0, kRGB), poly(37, 0x20D, 5, kRGB),
        poly(63, 0x267, 1, kShade | kRGB);
    poly(40, 0x01, 0, kNoPlane | kEnds), poly(53, 0x03, 0, kNoPlane | kReset | kEnds);
    poly(58, 0x20D, 0, kTwoPass | kRGB), poly(59, 0x20D, 5, kTwoPass | kRGB);
    face(14, 0x01, 2, kShade), face(24, 0xD9, 1, kShade), face(30, 0x01, 0, kShade);
    face(62, 0x13, 0, kShade | kTranslucent), face(41, 0xC5, 1, kFogMode);
    face(34, 0xD1, 3, kShadeLit | kShadowNone), face(52, 0xC1, 1, kShadowNone);
    face(17, 0x13, 0, kShade | kTranslucent | kClamp17), face(51, 0xC3, 1, kReset | kClamp51);
    face(56, 0xD3, 1, kShade | kTranslucent | kClamp51), face(65, 0x1E7, 1, kDeferred);
    face(66, 0x1E7, 1, kDeferred | kIndexRun);
}

int32_t clampUV(int32_t value, int32_t low, int32_t high) {
    return std::clamp(value, low, high);
}

void setColourExtra() {
    // Spreads the low byte of the negated colour over all four bytes: -5 gives 0x05050505. Colours
    // of zero and up give all ones.
    gColor = gCurrentColour >= 0 ? 0xFFFFFFFFu
                                 : ((0u - static_cast<uint32_t>(gCurrentColour)) & 0xFF) * 0x01010101u;
}

void fill(int count, const int* indices, bool rgb) {
    if (rgb)
        clipAndScanPolygonRGB(count, indices);
    else
        clipAndScanPolygon(count, indices);
}

// Stores the polygon while a translucent list is open, together with the texture, opacity and
// blend mode in force now, since these may change before the flush. With no open list, a full one,
// or more than four vertices, it draws at once instead.
void deferOrDraw(const SOp&, int count, const int* indices) {
    STranslucentList& list = gTranslucentList;
    if (list.collecting && list.count < kMaxTranslucent && count <= 4) {
        STranslucentEntry& e = list.entries[list.count++];
        e.count = count;
        // The smallest z of the vertices becomes the sort key for flushTranslucentList.
        int32_t nearest = INT32_MAX;
        for (int i = 0; i < count; ++i) {
            e.vertices[i] = gRenderVertices[indices[i]];
            nearest = std::min(nearest, e.vertices[i].z);
        }
        e.texture = *getCurrentTextureRecord();
        e.opacity = gGlobalOpacity;
        e.blendMode = gBlendMode;
        e.nearest = nearest;
        return;
    }
    clipAndScanPolygon(count, indices);
}

// Draws one polygon record and returns the address past it even when nothing was drawn, so a
// hidden or malformed polygon doesn't stop the list. Count and indices are checked before any
// vertex or render state is written.
const uint8_t* drawingHandler(const uint8_t* r, int opcode) {
    const SOp& op = opTable[opcode];
    const auto* prefix = reinterpret_cast<const SPolyPrefix*>(r);
    const int n = prefix->count;
    // For three vertices a face record spans 24 + 36 = 60 bytes and a plain one 24 + 12 = 36. A
    // negative count is taken as zero so that the walk can't go backwards.
    const uint8_t* next = r + (op.face ? 24 + 12 * static_cast<int64_t>(std::max(n, 0))
                                       : 24 + 4 * static_cast<int64_t>(std::max(n, 0)));
    // The opcodes marked kEnds are also marked kNoPlane, so this exit never has to return kEndRun.
    if (!(op.flags & kNoPlane) && !facePlaneVisible(prefix)) return next;
    // A record of more vertices than the index list holds draws nothing.
    if (n < 1 || n > kMaxListIndices) return op.flags & kEnds ? kEndRun : next;
    int indices[kMaxListIndices];
    const auto* words = reinterpret_cast<const int32_t*>(r + 24);
    for (int i = 0; i < n; ++i) {
        // A kIndexRun record packs its indices together, yet is still stepped over at 12 bytes per
        // vertex.
        indices[i] = op.face && !(op.flags & kIndexRun) ? words[3 * i] : words[i];
        if (indices[i] < 0 || indices[i] >= GLOBAL_VERTEX_COUNT) return op.flags & kEnds ? kEndRun : next;
    }
    chooseSpan();
    // Without acceleration the polygon is filled twice, first in mode 0x80 and then in 0x20D. The
    // accelerated path does it in one call with both sets of bits, 0x20D | 0x80 = 0x28D.
    if (op.flags & kTwoPass) {
        if (!gAccelerated) {
            gRenderMode = 0x80;
            gDepthMode = 1;
            clipAndScanPolygon(n, indices);
            if (!facePlaneVisible(prefix)) return next;
            gRenderMode = 0x20D;
        } else {
            gRenderMode = 0x28D;
        }
        gDepthMode = op.depth;
        clipAndScanPolygonRGB(n, indices);
        return next;
    }
    RenderMode mode = op.mode;
    int32_t depth = op.depth;
    // No opcode with kShadowNone also has kFogMode or kTranslucent, so the zero mode set here
    // survives the steps below.
    if ((op.flags & kShadowNone) && gShadowMode) mode = 0, depth = 0;
    if (op.flags & kFogMode) mode = gObjectFog ? 0xCD : 0xC5;
    if (op.flags & kReset) setShadeLevel(0xFFFF);
    if ((op.flags & kShade) || ((op.flags & kShadeLit) && !gShadowMode))
        gFlatShade = flatShade(prefix->normal[0], prefix->normal[1], prefix->normal[2]);
    if (op.flags & kColour) setColourExtra();
    // Adding works as setting a bit because the modes of the kTranslucent opcodes all have 0x20
    // clear: 0x13 becomes 0x33 and 0xC3 becomes 0xE3.
    if ((op.flags & kTranslucent) && gGlobalOpacity < 255) mode += 0x20;
    gRenderMode = mode;
    gDepthMode = depth;
    // The record's own u and v overwrite those in the shared vertices, so a later polygon using
    // the same slots without its own coordinates sees these values.
    if (op.face && !(op.flags & kIndexRun)) {
        int32_t low = INT32_MIN, high = INT32_MAX;
        // In 16.16 texels this keeps coordinates from 1 to just under 255, or from 2 to just under
        // 254 when accelerated, away from the texture's edges.
        if (op.flags & kClamp17)
            low = gAccelerated ? 0x20000 : 0x10000, high = gAccelerated ? 0xFDFFFF : 0xFEFFFF;
        // Textures over 64 texels a side get a border of one texel; smaller ones get four, so the
        // range is 4 to just under 252.
        if (op.flags & kClamp51)
            low = gTextureSide > 64 ? 0x10000 : 0x40000, high = gTextureSide > 64 ? 0xFEFFFF : 0xFBFFFF;
        for (int i = 0; i < n; ++i) {
            gRenderVertices[indices[i]].u = clampUV(words[3 * i + 1], low, high);
            gRenderVertices[indices[i]].v = clampUV(words[3 * i + 2], low, high);
        }
    }
    if (op.flags & kDeferred)
        deferOrDraw(op, n, indices);
    else
        fill(n, indices, op.flags & kRGB);
    return op.flags & kEnds ? kEndRun : next;
}

void runBaseModel(const uint8_t* base);

// Handles the records that change state or draw lines. Only an opcode without a case writes *stop,
// and it returns null with it.
const uint8_t* otherHandler(const uint8_t* r, int opcode, int* stop) {
    switch (opcode) {
    case 0:
    case 19:
        FATAL("Bad RURU struct");
    case 1: {
        const int32_t position[3] = {wordAt(r, 4), wordAt(r, 8), wordAt(r, 12)};
        setObjectPos(position);
        return r + 16;
    }
    case 2: {
        const int32_t first = wordAt(r, 4), n = wordAt(r, 8);
        // Ends up 0 only if no vertex in the block reported a clip bit, which lets the polygons
        // that follow skip clipping. The list walkers raise it again when they finish.
        gClipNeeded = 1;
        uint32_t clipped = 0;
        for (int i = 0; i < n; ++i) {
            const int slot = first + i;
            // An out-of-range slot is skipped but its data still counts toward the record's size,
            // so the next record is found correctly.
            if (slot < 0 || slot >= GLOBAL_VERTEX_COUNT) continue;
            const int32_t point[3] = {wordAt(r, 12 + 12 * i), wordAt(r, 16 + 12 * i), wordAt(r, 20 + 12 * i)};
            clipped |= transformObjectPoint(&gRenderVertices[slot], point);
            gRenderVertices[slot].fog = gObjectFog;
        }
        if (!clipped) gClipNeeded = 0;
        return r + 12 + 12 * static_cast<int64_t>(std::max(n, 0));
    }
    case 3:
    case 4:
    case 31: {
        const int32_t first = wordAt(r, 4), n = wordAt(r, 8);
        // Words per vertex: a normal takes three, u and v take two, and opcode 31 has u alone.
        // Five entries of opcode 31 therefore span 12 + 20 = 32 bytes.
        const int per = opcode == 3 ? 3 : opcode == 4 ? 2 : 1;
        for (int i = 0; i < n; ++i) {
            const int slot = first + i;
            if (slot < 0 || slot >= GLOBAL_VERTEX_COUNT) continue;
            const int at = 12 + 4 * per * i;
            if (opcode == 3) {
                const int32_t normal[3] = {wordAt(r, at), wordAt(r, at + 4), wordAt(r, at + 8)};
                lightGlobalVertex(slot, normal);
            } else if (opcode == 4) {
                gRenderVertices[slot].u = wordAt(r, at);
                gRenderVertices[slot].v = wordAt(r, at + 4);
            } else {
                // The list stores whole texels here, so 3 becomes 0x30000 in 16.16. The unsigned
                // shift avoids overflow on negative values.
                gRenderVertices[slot].u = static_cast<int32_t>(static_cast<uint32_t>(wordAt(r, at)) << 16);
            }
        }
        return r + 12 + 4 * per * static_cast<int64_t>(std::max(n, 0));
    }
    case 9:
    case 11:
    case 12:
    case 18:
        FATAL("Old func");
    case 23:
        FATAL("old func");
    case 16:
    case 28:
        FATAL("Old func : %d", opcode);
    case 10: {
        int32_t colour = wordAt(r, 4);
        // Bit 31 set with bit 30 clear marks an RGB colour with red in the low byte: 0x800000FF
        // becomes 0xFF0000 when the frame isn't 32-bit. Small negated colours such as -5 have both
        // bits set and pass through unchanged.
        if ((colour & 0x80000000) && !(colour & 0x40000000)) {
            const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
            colour = FrameBuffer.bitsPerPixel == 32
                         ? static_cast<int32_t>(red << gRedShift | green << gGreenShift | blue << gBlueShift)
                         : static_cast<int32_t>(red * 65536 + green * 256 + blue);
        }
        gCurrentColour = colour;
        return r + 8;
    }
    case 13:
        selectTexture(reinterpret_cast<STextureHandle*>(const_cast<uint8_t*>(r)));
        return r + 24;
    case 20: {
        // A 16.16 factor, so 0x8000 halves the eye position. The product is formed in 64 bits, and
        // the eye is changed in place, so repeated records multiply.
        const int64_t scale = wordAt(r, 4);
        for (int32_t& c : gEyeInObject)
            c = static_cast<int32_t>((c * scale) >> 16);
        return r + 8;
    }
    case 22:
        drawPolyline(r);
        return r + 8 + 4 * static_cast<int64_t>(std::max(wordAt(r, 4), 0));
    case 29: {
        // Playback state is written back into the record, so a list with animated textures must be
        // in writable memory.
        auto* a = reinterpret_cast<SAnimatedTextureRecord*>(const_cast<uint8_t*>(r));
        const int n = std::max(a->frameCount, 0);
        if (n > 0 && a->ticksPerFrame > 0) {
            a->elapsedTicks = static_cast<int32_t>(static_cast<uint32_t>(a->elapsedTicks) +
                                                   static_cast<uint32_t>(gFrameTicks));
            // With 10 ticks per frame and 4 frames, 25 elapsed ticks show frame 2 and 45 wrap
            // round to frame 0. The unsigned division keeps the frame non-negative after the
            // counter passes INT32_MAX.
            const int frame =
                static_cast<int>((static_cast<uint32_t>(a->elapsedTicks) / a->ticksPerFrame) % n);
            if (frame != a->currentFrame) a->changed = 1, a->currentFrame = frame;
            STextureHandle handle;
            std::memcpy(handle.name, r + 28 + 32 * frame, sizeof handle.name);
            // Forces a terminator in case the name in the record fills the whole field.
            handle.name[sizeof handle.name - 1] = 0;
            selectTexture(&handle);
            a->changed = 0;
        }
        return r + 28 + 32 * static_cast<int64_t>(n);
    }
    case 32: {
        uint8_t* base = animateKeyFrames(reinterpret_cast<SKeyFrameRecord*>(const_cast<uint8_t*>(r)));
        // The base model runs nested, through executeRecord, and leaves gClipNeeded at 1, so
        // polygons after this record in the outer list go through clipping.
        runBaseModel(base);
        return r + 344;
    }
    case 38:
        modelStructNotSupported();
    case 61:
        setShadeLevel(wordAt(r, 4));
        return r + 8;
    case 64:
        selectTexture(reinterpret_cast<SLongTextureHandle*>(const_cast<uint8_t*>(r)));
        return r + 72;
    default:
        *stop = opcode;
        return nullptr;
    }
}

// A key-framed base model: its records run as any list's, with the marker after its vertex block stepped
// over (the marker's own handler is fatal).
void runBaseModel(const uint8_t* base) {
    const uint8_t* r = base;
    for (;;) {
        const int32_t opcode = wordAt(r, 0);
        if (opcode == 23) {
            r += 12;
            continue;
        }
        if (opcode == 0 || opcode < 0 || opcode >= kInterpreterOpcodes) break;
        int stop = 0;
        r = executeRecord(r, &stop);
        // kEndRun ends the base model only; the list that contains it carries on.
        if (!r || r == kEndRun) break;
    }
    gClipNeeded = 1;
}

} // namespace

void init3D() {
    initTexture();
    initSpanKernels();
    defineOps();
}

void close3D() {
    close3DTextures();
}

// Runs one record and returns the next one's address, kEndRun when the list should end, or null
// for an opcode it can't run. stopOpcode may be null and is written only in that last case.
const uint8_t* executeRecord(const uint8_t* record, int* stopOpcode) {
    defineOps();
    const int32_t opcode = wordAt(record, 0);
    if (opcode < 0 || opcode >= kInterpreterOpcodes) {
        if (stopOpcode) *stopOpcode = opcode;
        return nullptr;
    }
    int stop = 0;
    const uint8_t* next =
        opIsDrawing[opcode] ? drawingHandler(record, opcode) : otherHandler(record, opcode, &stop);
    if (!next && stopOpcode) *stopOpcode = stop;
    return next;
}

// Returns 0 when the list ends on a zero opcode or is null. Otherwise the result is the opcode
// that stopped it: an unknown one, or 40 or 53, which end the list after drawing.
int runDisplayList(const uint8_t* list) {
    if (!list) return 0;
    const uint8_t* r = list;
    int stop = 0;
    for (;;) {
        const int32_t opcode = wordAt(r, 0);
        if (opcode == 0 || opcode < 0 || opcode >= kInterpreterOpcodes) {
            stop = opcode;
            break;
        }
        r = executeRecord(r, &stop);
        if (!r) break;
        if (r == kEndRun) {
            stop = opcode;
            break;
        }
    }
    // Puts clipping back on, as a vertex block in the list may have turned it off for its own
    // polygons.
    gClipNeeded = 1;
    return stop;
}

int runDisplayListFrom(const uint8_t* list) {
    return runDisplayList(list);
}

// Returns the new number of held faces, or 0 for a face turned away from the viewer, which isn't
// stored.
int addToFaceList(const SFaceRecord* face) {
    if (!facePlaneVisible(face)) return 0;
    if (gFaceList.count >= kMaxFaceList) FATAL("renderFaceList - too many faces");
    gFaceList.faces[gFaceList.count] = face;
    return ++gFaceList.count;
}

// Draws the held faces with the texture current now: as one batch when accelerated, otherwise one
// by one through executeRecord. An empty list draws nothing.
void flushFaceList() {
    if (gAccelerated && gFaceList.count) {
        apiDrawPolyList(gRenderVertices, reinterpret_cast<const void* const*>(gFaceList.faces),
                        gFaceList.count, 0xCD);
    } else {
        for (int i = 0; i < gFaceList.count; ++i)
            executeRecord(reinterpret_cast<const uint8_t*>(gFaceList.faces[i]), nullptr);
    }
    gFaceList.count = 0;
}

// A faster walk for models made of a limited set of records. Faces of opcode 41 are gathered until
// the texture changes or the list ends and then drawn together; opcodes 24 and 65 run at once,
// ahead of any faces still held. An opcode outside the set is fatal.
int renderFaceList(const uint8_t* list) {
    defineOps();
    gFaceList.count = 0;
    const uint8_t* r = list;
    for (;;) {
        const int32_t opcode = wordAt(r, 0);
        if (opcode == 0) break;
        switch (opcode) {
        case 2:
            executeRecord(r, nullptr);
            // Batching relies on no vertex needing clipping. Otherwise the rest of the list,
            // starting again with this vertex block, goes to the ordinary walker.
            if (gClipNeeded) {
                gFaceList.count = 0;
                return runDisplayList(r);
            }
            break;
        case 3:
            executeRecord(r, nullptr);
            break;
        case 13:
            // Held faces belong to the old texture, so they must be drawn before the new one is
            // selected.
            flushFaceList();
            executeRecord(r, nullptr);
            break;
        case 20:
            break;
        case 24:
        case 65:
            executeRecord(r, nullptr);
            break;
        case 41:
            addToFaceList(reinterpret_cast<const SFaceRecord*>(r));
            break;
        default:
            FATAL("Unknown primitive : %d", opcode);
        }
        // The step comes from the record's size because faces put aside here never pass through a
        // handler that returns the next address. A size of zero or less ends the walk, which would
        // otherwise never advance.
        const int64_t size = modelRecordSize(r);
        if (size <= 0) break;
        r += size;
    }
    flushFaceList();
    gClipNeeded = 1;
    return 0;
}

// Opens a fresh list; entries still held from an earlier one are dropped undrawn.
void beginTranslucentList() {
    gTranslucentList.count = 0;
    gTranslucentList.collecting = 1;
}

// Draws the held polygons and closes the list. It loads them into the first slots of
// gRenderVertices, so vertices placed there earlier are lost.
void flushTranslucentList() {
    STranslucentList& list = gTranslucentList;
    if (!list.collecting) return;
    // Farthest first, so nearer polygons blend over those behind: a nearest z of 500 is drawn
    // before 200. The stable sort keeps equal ones in the order they were added.
    std::stable_sort(
        list.entries, list.entries + list.count,
        [](const STranslucentEntry& a, const STranslucentEntry& b) { return a.nearest > b.nearest; });
    chooseSpan();
    // The same mode and depth that defineOps gives opcodes 65 and 66, so held and immediate
    // polygons are set up alike.
    gDepthMode = 1;
    gRenderMode = 0x1E7;
    const int indices[4] = {0, 1, 2, 3};
    for (int i = 0; i < list.count; ++i) {
        STranslucentEntry& e = list.entries[i];
        for (int k = 0; k < e.count; ++k) {
            gRenderVertices[k] = e.vertices[k];
            // Inverts the low 16 bits of the fog value, so 0x1000 becomes 0xEFFF. The stored entry
            // isn't altered.
            gRenderVertices[k].fog ^= 0xFFFF;
        }
        selectTexture(&e.texture);
        gBlendMode = e.blendMode;
        gGlobalOpacity = e.opacity;
        clipAndScanPolygon(e.count, indices);
    }
    list.count = 0;
    list.collecting = 0;
    setAdditiveBlend(0);
}

namespace {

bool outsidePlane(const SRenderVertex& v, int plane) {
    // Widened to 64 bits so that -z can't overflow.
    const int64_t x = v.x, y = v.y, z = v.z;
    switch (plane) {
    case 0:
        return x > z;
    case 1:
        return x < -z;
    case 2:
        return y > z;
    default:
        return y < -z;
    }
}

bool insideView(const SRenderVertex& v) {
    const int64_t x = v.x, y = v.y, z = v.z;
    // The z test matters on its own: a point with x, y and z all zero passes all four side planes.
    return z > 0 && x <= z && -x <= z && y <= z && -y <= z;
}

// depthMode -1: a plain line in gColor; else the two ends' depths are converted as that DepthMode
// (DM_RECIPROCAL or DM_VERTEX_RECIPROCAL) and the line is depth-tested.
void drawViewLine(SRenderVertex a, SRenderVertex b, int depthMode) {
    // A vertex marked kClipOutside carries its plane bits in screenX. If both ends share one, the
    // whole line lies beyond that plane and can be dropped without clipping.
    const uint32_t common = static_cast<uint32_t>(a.screenX) & static_cast<uint32_t>(b.screenX);
    if ((common & kClipOutside) && (common & 0xFF)) return;
    if (!clipLineToView(a, b)) return;
    // The last two global vertices serve as scratch space and are overwritten by every line that
    // gets this far. The ends arrive by value, so passing those same slots in still works.
    SRenderVertex* ends = &gRenderVertices[GLOBAL_VERTEX_COUNT - 2];
    ends[0] = a;
    ends[1] = b;
    projectVertexUnclipped(ends[0]);
    projectVertexUnclipped(ends[1]);
    const int x0 = ends[0].screenX >> 16, y0 = ends[0].screenY >> 16;
    const int x1 = ends[1].screenX >> 16, y1 = ends[1].screenY >> 16;
    // The ends lie inside the view pyramid, so inside the 3D window; a window larger than the frame
    // (set up wrongly) draws nothing rather than writing past the rows.
    for (int x : {x0, x1})
        if (x < 0 || x >= FrameBuffer.width) return;
    for (int y : {y0, y1})
        if (y < 0 || y >= FrameBuffer.height || y >= kMaxScreenRows) return;
    if (depthMode < 0) {
        drawLine(x0, y0, x1, y1);
        return;
    }
    if (depthMode == DM_RECIPROCAL)
        setInvertedOrReciprocalDepth(ends, 2);
    else
        setReciprocalDepth(ends, 2);
    drawLineZ(x0, y0, static_cast<uint32_t>(ends[0].z), x1, y1, static_cast<uint32_t>(ends[1].z));
}

bool globalVertex(int i) {
    return i >= 0 && i < GLOBAL_VERTEX_COUNT;
}

// Joins consecutive points: four indices give three lines, and a count of one or less gives none.
void polyline(const uint8_t* record, bool depth) {
    const int32_t n = wordAt(record, 4);
    if (gCurrentColour < 0)
        gColor = 0u - static_cast<uint32_t>(gCurrentColour); // the negated colour
    else
        // Colours of 16 and more are palette indices of their own, not entries past the table.
        gColor =
            gCurrentColour < 16 ? gPolylinePalette[gCurrentColour] : static_cast<uint32_t>(gCurrentColour);
    for (int i = 0; i + 1 < n; ++i) {
        const int a = wordAt(record, 8 + 4 * i), b = wordAt(record, 12 + 4 * i);
        if (depth)
            drawLine3DZIndexed(a, b);
        else
            drawLine3DIndexed(a, b);
    }
}

} // namespace

// Cuts the line to the view pyramid, where x and y lie within -z to z. Both ends may be altered
// even when the result is false, so callers should pass copies.
bool clipLineToView(SRenderVertex& a, SRenderVertex& b) {
    using Cut = void (*)(const SRenderVertex&, const SRenderVertex&, SRenderVertex&, bool);
    // The order must match the plane numbers in outsidePlane.
    static const Cut cuts[4] = {intersectRight, intersectLeft, intersectBottom, intersectTop};
    // A cut on one plane can leave the end slightly outside another already handled, so all four
    // are gone over twice before the final test.
    for (int pass = 0; pass < 2; ++pass)
        for (int plane = 0; plane < 4; ++plane) {
            const bool aOut = outsidePlane(a, plane), bOut = outsidePlane(b, plane);
            if (aOut == bOut) continue; // both inside, or both outside and dropped below
            SRenderVertex& end = aOut ? a : b;
            // Starts as a copy of the outside end, so fields the cut routine doesn't write keep
            // that end's values.
            SRenderVertex cut = end;
            cuts[plane](aOut ? b : a, end, cut, false);
            end = cut;
        }
    return insideView(a) && insideView(b);
}

void drawLine3D(const SRenderVertex& a, const SRenderVertex& b) {
    drawViewLine(a, b, -1);
}

void drawLine3DZ(const SRenderVertex& a, const SRenderVertex& b) {
    drawViewLine(a, b, DM_RECIPROCAL);
}

void drawLine3DVertexDepth(const SRenderVertex& a, const SRenderVertex& b) {
    drawViewLine(a, b, DM_VERTEX_RECIPROCAL);
}

// If either index is out of range, the line is silently left out.
void drawLine3DIndexed(int a, int b) {
    if (globalVertex(a) && globalVertex(b)) drawLine3D(gRenderVertices[a], gRenderVertices[b]);
}

void drawLine3DZIndexed(int a, int b) {
    if (globalVertex(a) && globalVertex(b)) drawLine3DZ(gRenderVertices[a], gRenderVertices[b]);
}

void drawPolyline(const uint8_t* record) {
    polyline(record, false);
}

void drawPolylineZ(const uint8_t* record) {
    polyline(record, true);
}

void setInvertedDepth(int on) {
    gInvertedDepth = on;
}

void setPlugin3DWord(int32_t word) {
    gPlugin3DWord = word;
}

namespace {

// Returns 1 once the polygon has gone to the filler, even if clipping then removes it, and 0 when
// it faces away. Callers must have checked the count and indices.
int drawRecordMode(const SPolyPrefix* record, int count, const int* indices, RenderMode mode,
                   int perspective) {
    if (!facePlaneVisible(record)) return 0;
    chooseSpan();
    gRenderMode = mode;
    if (mode & RM_FLAT_SHADE) gFlatShade = flatShade(record->normal[0], record->normal[1], record->normal[2]);
    // A perspective request takes precedence over the z bits of the mode; with neither, no depth
    // is prepared.
    gDepthMode = perspective                         ? DM_NEAREST_PERSPECTIVE
                 : (mode & (RM_Z_TEST | RM_Z_WRITE)) ? DM_RECIPROCAL
                                                     : DM_NONE;
    clipAndScanPolygonRGB(count, indices);
    return 1;
}

} // namespace

// One bad index rejects the whole polygon, with nothing drawn or changed.
int drawPolyRecord(const SPolyRecord* poly, RenderMode mode, int perspective) {
    const int n = poly->count;
    if (n < 1 || n > kMaxListIndices) return 0;
    int indices[kMaxListIndices];
    for (int i = 0; i < n; ++i) {
        indices[i] = poly->indices()[i];
        if (!globalVertex(indices[i])) return 0;
    }
    return drawRecordMode(poly, n, indices, mode, perspective);
}

int drawFaceRecordMode(const SFaceRecord* face, RenderMode mode, int perspective) {
    const int n = face->count;
    if (n < 1 || n > kMaxListIndices) return 0;
    int indices[kMaxListIndices];
    for (int i = 0; i < n; ++i) {
        indices[i] = face->vertices()[i].index;
        if (!globalVertex(indices[i])) return 0;
    }
    // Tested before the writes below, so a hidden face leaves the u and v of shared vertices as
    // they were.
    if (!facePlaneVisible(face)) return 0;
    for (int i = 0; i < n; ++i) {
        gRenderVertices[indices[i]].u = face->vertices()[i].u;
        gRenderVertices[indices[i]].v = face->vertices()[i].v;
    }
    return drawRecordMode(face, n, indices, mode, perspective);
}
