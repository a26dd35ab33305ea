/*
 * Loads small meshes from a binary stream and draws them as flat polygons, and loads raw 8-bit
 * pictures with their palettes. For a mesh, read checks the counts against the stream's length
 * before alloc reserves the lists, converts older face records to the 32-byte layout, verifies the
 * vertex indexes and then has calcFacePlanes rebuild the planes. draw depends on those checks and
 * planes, since it hands the stored indexes on as they are. For a picture, load sizes the pixel
 * buffer first and then derives two 256-entry colour tables from the palette.
 */
#include "core/model/vantor_part.h"

#include "core/base/fatal.h"
#include "core/model/keyframed_model.h"
#include "core/set/set.h"
#include "engine/2d/palette.h"
#include "engine/render/renderer.h"
#include "engine/render/ruru_model.h"
#include "support/stream/stream.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr const char* kPartReadError = "CVantorPart::loadStream - Error reading part";

// Reads in pieces of at most 16 MiB because the stream takes an int length. A short read gives
// false; a size of 0 gives true without touching out, so an empty list may be null.
bool readAll(CInStream* stream, void* out, int64_t size) {
    auto* bytes = static_cast<uint8_t*>(out);
    while (size > 0) {
        const int chunk = size > (1 << 24) ? (1 << 24) : static_cast<int>(size);
        if (stream->read(bytes, chunk) != chunk) return false;
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

// Finds the length by seeking to the end and back, so the read position is kept. If the stream
// can't tell or seek, INT_MAX makes the caller's size check lenient and short reads have to catch
// a truncated part.
int64_t bytesLeft(CInStream* stream) {
    const int here = stream->tell();
    if (here < 0 || !stream->seek(0, 2)) return INT_MAX;
    const int end = stream->tell();
    stream->seek(here, 0);
    return end >= here ? end - here : 0;
}

// A 72-byte face record as the older parts store it.
struct SOldFace {
    int32_t opcode, count, normal[3], distance;
    int32_t entry[4][3];
};
static_assert(sizeof(SOldFace) == 72);

} // namespace

CVantorPart::~CVantorPart() {
    free();
}

// Leaves the counts alone, so a caller that keeps the part must also zero them, as refuse does in
// read.
void CVantorPart::free() {
    delete[] vertexList;
    delete[] normalList;
    delete[] faceList;
    vertexList = normalList = nullptr;
    faceList = nullptr;
}

void CVantorPart::alloc() {
    free();
    if (vertexCount) {
        vertexList = new (std::nothrow) int32_t[vertexCount][3]();
        if (!vertexList) FATAL("CVantorPart::alloc - Out of vertex %d memory!", vertexCount);
        normalList = new (std::nothrow) int32_t[vertexCount][3]();
        if (!normalList) FATAL("CVantorPart::alloc - Out of normal memory!");
    }
    if (faceCount) {
        faceList = new (std::nothrow) SPartFace[faceCount]();
        if (!faceList) FATAL("CVantorPart::alloc - Out of face memory!");
    }
}

void CVantorPart::loadStream(CInStream* stream, const CVector* offset) {
    char error[120];
    if (!read(stream, offset, error, sizeof error)) FATAL("%s", error);
}

// Once the counts are accepted, alloc replaces the old lists. Any later failure goes through
// refuse, which frees them and zeroes the counts, so a half-read mesh is not left behind.
int CVantorPart::read(CInStream* stream, const CVector* offset, char* error, int errorSize) {
    auto refuse = [&](const char* text) {
        std::snprintf(error, static_cast<size_t>(errorSize), "%s", text);
        free();
        vertexCount = faceCount = materialCount = frameCount = 0;
        return 0;
    };
    const int64_t available = bytesLeft(stream);
    int32_t counts[2];
    if (!readAll(stream, name, sizeof name) || !readAll(stream, counts, 8)) return refuse(kPartReadError);
    name[sizeof name - 1] = '\0';
    const bool newFormat = std::strcmp(name, "newformat") == 0;
    if (counts[0] < 0 || counts[1] < 0) return refuse(kPartReadError);
    if (!newFormat && counts[1] > kMaxOldPartFaces)
        return refuse("CVantorPart::loadStream - more than 5000 faces in an old-form part");
    // Computed in double so large counts can't overflow. A vertex takes 24 bytes (position and
    // normal), so 100 vertices and 50 faces need 4000 bytes in the new form and 6000 in the old.
    // This keeps a bad count from causing a huge allocation.
    if (static_cast<double>(counts[0]) * 24 + static_cast<double>(counts[1]) * (newFormat ? 32 : 72) >
        available)
        return refuse(kPartReadError);
    vertexCount = counts[0];
    faceCount = counts[1];
    alloc();
    if (!readAll(stream, anchorA, 12) || !readAll(stream, anchorB, 12) || !readAll(stream, boxMin, 12) ||
        !readAll(stream, boxMax, 12) || !readAll(stream, &materialCount, 4))
        return refuse(kPartReadError);
    if (materialCount < 0 || materialCount > kMaxPartMaterials)
        return refuse("CVantorPart::loadStream - more than 32 materials");
    for (int i = 0; i < materialCount; ++i) {
        materialList[i] = STextureHandle{};
        if (!readAll(stream, materialList[i].name, 16)) return refuse(kPartReadError);
        materialList[i].name[15] = '\0';
    }
    if (!readAll(stream, &frameCount, 4)) return refuse(kPartReadError);
    // The vertex list holds frameCount equal blocks, one per frame; refusing 0 here also protects
    // the division below.
    if (frameCount < 1 || (vertexCount % frameCount) != 0) return refuse(kPartReadError);
    if (!readAll(stream, vertexList, static_cast<int64_t>(vertexCount) * 12) ||
        !readAll(stream, normalList, static_cast<int64_t>(vertexCount) * 12))
        return refuse(kPartReadError);
    if (newFormat) {
        if (!readAll(stream, faceList, static_cast<int64_t>(faceCount) * 32)) return refuse(kPartReadError);
    } else {
        for (int i = 0; i < faceCount; ++i) {
            SOldFace old;
            if (!readAll(stream, &old, sizeof old)) return refuse(kPartReadError);
            SPartFace& face = faceList[i];
            std::memcpy(face.normal, old.normal, 12);
            face.distance = old.distance;
            for (int k = 0; k < 3; ++k)
                face.index[k] = old.entry[k][0];
            // A count other than 4 is stored as a triangle, whatever the fourth entry holds.
            face.index[3] = old.count == 4 ? old.entry[3][0] : -1;
        }
    }
    // Face indexes are relative to one frame's block, so 60 vertices in 3 frames allow 0 to 19.
    // Only the fourth index may be -1.
    const int perFrame = vertexCount / frameCount;
    for (int i = 0; i < faceCount; ++i)
        for (int k = 0; k < 4; ++k) {
            const int32_t v = faceList[i].index[k];
            if ((k < 3 || v != -1) && (v < 0 || v >= perFrame)) return refuse(kPartReadError);
        }
    if (offset) {
        // Vertices are stored in 1/256 world units: an offset of 1.5 becomes 384, which is
        // subtracted from the coordinate.
        const int32_t shift[3] = {saturateToInt(offset->x * 256.0), saturateToInt(offset->y * 256.0),
                                  saturateToInt(offset->z * 256.0)};
        // Positions from the file wrap as the 32-bit words they are.
        for (int i = 0; i < vertexCount; ++i)
            for (int a = 0; a < 3; ++a)
                vertexList[i][a] = static_cast<int32_t>(static_cast<uint32_t>(vertexList[i][a]) -
                                                        static_cast<uint32_t>(shift[a]));
    }
    // Must follow the shift, because a plane's distance depends on where its vertices lie. It
    // replaces the planes read from the stream.
    calcFacePlanes();
    boundingBox.min = CVector(boxMin[0] / 256.0f, boxMin[1] / 256.0f, boxMin[2] / 256.0f);
    boundingBox.max = CVector(boxMax[0] / 256.0f, boxMax[1] / 256.0f, boxMax[2] / 256.0f);
    return 1;
}

// Uses the first three corners of each face and the vertices of frame 0, so the stored planes
// belong to that frame. One record is reused for all faces; its vertices sit directly behind the
// head, where calcFacePlane gets them through the head pointer.
void CVantorPart::calcFacePlanes() {
    struct {
        SFaceRecord head;
        SFaceVertex v[4];
    } record{};
    for (int i = 0; i < faceCount; ++i) {
        SPartFace& face = faceList[i];
        record.head.count = 3;
        for (int k = 0; k < 3; ++k)
            record.v[k].index = face.index[k];
        calcFacePlane(&vertexList[0][0], vertexCount / (frameCount > 0 ? frameCount : 1), &record.head);
        std::memcpy(face.normal, record.head.normal, 12);
        face.distance = record.head.distance;
    }
}

void CVantorPart::draw() {
    gRenderer->setScreenSpaceCulling(0);
    gRenderer->setPlaneCulling(0);
    const int perFrame = frameCount > 0 ? vertexCount / frameCount : 0;
    // An out-of-range frame number falls back to frame 0 instead of indexing past the list.
    const int frame = currentFrame >= 0 && currentFrame < frameCount ? currentFrame : 0;
    gSet->rotateVerticies(perFrame, vertexList + static_cast<int64_t>(frame) * perFrame);
    if (gRenderer->mirrored) gRenderer->setClipping(1);
    for (int i = 0; i < faceCount; ++i) {
        const SPartFace& face = faceList[i];
        struct {
            SPolyRecord head;
            int32_t index[4];
        } poly{};
        poly.head.count = face.index[3] < 0 ? 3 : 4;
        std::memcpy(poly.head.normal, face.normal, 12);
        poly.head.distance = face.distance;
        for (int k = 0; k < poly.head.count; ++k)
            poly.index[k] = face.index[k];
        // The renderer's plane culling is off during this loop, so hidden faces are skipped here
        // with the stored plane.
        if (!facePlaneVisible(&poly.head)) continue;
        // Gives neighbouring faces different line colours: face 0 gets -128, face 127 gets -255
        // and face 128 starts again at -128.
        gRenderer->setLineColor(-(128 + i % 128));
        gRenderer->flatPoly(&poly.head);
    }
    gRenderer->setPlaneCulling(1);
    gRenderer->setClipping(1);
}

void CVantorPart::load() {
    FATAL("CVantorPart::load is no longer needed");
}

void CVantorPart::save() {
    FATAL("CVantorPart::save is no longer needed");
}

CVantorImage::~CVantorImage() {
    delete[] pixels;
}

void CVantorImage::allocMemory() {
    delete[] pixels;
    pixels = nullptr;
    // Multiplied in 64 bits so large sizes don't overflow an int; a negative side counts as 0.
    const int64_t size = static_cast<int64_t>(width > 0 ? width : 0) * (height > 0 ? height : 0);
    pixels = new (std::nothrow) uint8_t[static_cast<size_t>(size)]();
    if (!pixels) FATAL("CVantorImage::allocMemory - Out of memory!");
}

void CVantorImage::load(const char* fileName, int w, int h) {
    CInStreamFile file;
    if (!file.openInDir("art", fileName)) FATAL("CVantorImage::load - Unable to load image!");
    width = w;
    height = h;
    allocMemory();
    const int64_t size = static_cast<int64_t>(width > 0 ? width : 0) * (height > 0 ? height : 0);
    int64_t done = 0;
    while (done < size) {
        const int chunk = size - done > (1 << 24) ? (1 << 24) : static_cast<int>(size - done);
        const int got = file.read(pixels + done, chunk);
        if (got <= 0) break; // a short file leaves the rest zero
        done += got;
    }
    file.close();
    const char* dot = std::strchr(fileName, '.');
    if (!dot) FATAL("CVantorImage::load - Unable to find extention!");
    const std::string paletteName = std::string(fileName, static_cast<size_t>(dot - fileName)) + ".ACT";
    CInStreamFile act;
    if (!act.openInDir("art", paletteName.c_str())) FATAL("CVantorImage::load - Unable to load palette!");
    std::memset(palette, 0, sizeof palette);
    act.read(palette, 768); // a short palette leaves its missing colours black
    for (int i = 0; i < 256; ++i) {
        const uint32_t r = palette[i][0], g = palette[i][1], b = palette[i][2];
        // Each divisor scales an 8-bit channel down before its shift puts it in place: with
        // divisor 8 and shift 10, red 255 becomes 31 << 10 = 31744. A zero divisor counts as 1 to
        // avoid dividing by zero.
        colorTable[i] = static_cast<uint16_t>((r / (gRedDivisor ? gRedDivisor : 1)) << gRedShift |
                                              (g / (gGreenDivisor ? gGreenDivisor : 1)) << gGreenShift |
                                              (b / (gBlueDivisor ? gBlueDivisor : 1)) << gBlueShift);
        // The lookup index keeps five bits per channel: pure red gives 31 * 1024 = 31744 and white
        // 32767, so gQuickMap must cover 32768 entries.
        remapTable[i] = gQuickMap[(r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3)];
    }
}
