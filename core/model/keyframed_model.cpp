// The .kfm reader through a checked core that refuses what would make the model unsafe to draw or
// query, the boxes and normals, drawing by part and the collision triangle list.
#include "core/model/keyframed_model.h"

#include "core/base/fatal.h"
#include "core/set/set.h"
#include "engine/render/renderer.h"
#include "engine/render/ruru_model.h"
#include "support/stream/stream.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr const char* kBinaryReadError = "Error reading keyframed model file";
constexpr const char* kTextReadError = "Error reading KFM model";

// Writes the text, cut to the buffer's size, and returns 0 so a reader can refuse a file in one
// return statement.
int fail(char* error, int size, const char* text) {
    std::snprintf(error, static_cast<size_t>(size), "%s", text);
    return 0;
}

// Bytes left in the stream from its position; INT_MAX when the stream cannot tell.
int64_t remainingBytes(CInStream* stream) {
    const int here = stream->tell();
    if (here < 0 || !stream->seek(0, 2)) return INT_MAX;
    const int end = stream->tell();
    // Puts the position back, since the reader starts parsing from where the stream stood before
    // the measurement.
    stream->seek(here, 0);
    return end >= here ? end - here : 0;
}

// Reads in chunks of at most 16,777,216 bytes because the sizes are 64-bit while a chunk is an
// int. A request for 40,000,000 bytes becomes two full chunks and one of 6,445,568. A short chunk
// fails the whole read, leaving the earlier chunks written to the buffer.
bool readExact(CInStream* stream, void* out, int64_t size) {
    auto* bytes = static_cast<uint8_t*>(out);
    while (size > 0) {
        const int chunk = size > (1 << 24) ? (1 << 24) : static_cast<int>(size);
        if (stream->read(bytes, chunk) != chunk) return false;
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

// Vertices are stored in 1/256 units, so a stored 384 becomes 1.5.
CVector scaled(const int32_t v[3]) {
    return CVector(v[0] / 256.0f, v[1] / 256.0f, v[2] / 256.0f);
}

} // namespace

// Converts with truncation toward zero: 3.9 gives 3 and -3.9 gives -3. The limits are tested first
// because casting an out-of-range value is undefined in C++; 1e12 gives INT32_MAX. NaN, the one
// value unequal to itself, gives 0.
int32_t saturateToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Tells whether each coordinate still fits a 32-bit integer once multiplied by 256: just under
// 8388607 it stays below 2147483392. NaN fails the comparisons and is refused too.
bool isDrawablePosition(const CVector& p) {
    constexpr float kLimit = 8388607.0f; // 2^31 / 256
    return std::fabs(p.x) < kLimit && std::fabs(p.y) < kLimit && std::fabs(p.z) < kLimit;
}

// Consumes characters up to and including each newline, and stops early at the end of the stream.
// The text reader uses it to step over the line that stands before each value or block.
void skipLines(CInStream* stream, int count) {
    for (int i = 0; i < count; ++i)
        for (;;) {
            const int c = stream->get();
            if (c < 0) return;
            if (c == '\n') break;
        }
}

CKeyFramedModel::~CKeyFramedModel() {
    free();
}

// Releases the arrays and zeroes the counts, so a second call is harmless and loops over the
// counts do nothing. The name and the fixed part and material tables stay as they were.
void CKeyFramedModel::free() {
    delete[] vertexNormalList;
    delete[] vertexList;
    delete[] faceList;
    delete[] faceMaterialList;
    delete[] envMapOpacList;
    delete[] frameBoxList;
    delete[] collisionTriList;
    vertexNormalList = nullptr;
    vertexList = nullptr;
    faceList = nullptr;
    faceMaterialList = nullptr;
    envMapOpacList = nullptr;
    frameBoxList = nullptr;
    collisionTriList = nullptr;
    frameCount = vertexCount = polyCount = materialCount = partCount = collisionTriCount = 0;
    spareValue = twoSided = 0;
    // Holders test the generation for equality, so it does not matter that one load raises it
    // several times through load(), read() and allocate().
    ++generation;
}

// Drops the old data, then makes zeroed arrays for the new counts. The readers compare the counts
// with the stream's size before calling this, so a short file with huge counts is refused before
// memory is requested.
void CKeyFramedModel::allocate(int vertices, int polys, int materials, int parts, int frames) {
    free();
    vertexCount = vertices;
    polyCount = polys;
    materialCount = materials;
    partCount = parts;
    frameCount = frames;
    if (materials > kMaxKeyFramedMaterials) FATAL("Too many materials!");
    if (parts > kMaxKeyFramedParts) FATAL("Too many parts!");
    // The product is taken in 64 bits: 1,000 frames of 3,000,000 vertices make 3,000,000,000
    // cells, more than an int32_t holds.
    const int64_t cells = static_cast<int64_t>(frames > 0 ? frames : 0) * (vertices > 0 ? vertices : 0);
    vertexList = new (std::nothrow) int32_t[cells][3]();
    frameBoxList = new (std::nothrow) CBoundingBox3D[frames > 0 ? frames : 0]();
    if (polys > 0) {
        faceList = new (std::nothrow) SModelFace[polys]();
        faceMaterialList = new (std::nothrow) int32_t[polys]();
    }
    if (!vertexList || !frameBoxList || (polys > 0 && (!faceList || !faceMaterialList))) {
        free();
        FATAL("Out of memory in CKeyFramedModel::allocate.  frameCount=%d, vertexCount=%d, polyCount=%d",
              frames, vertices, polys);
    }
    // Vertex normals exist for single-frame models alone. With more frames the list stays null,
    // and transformFrame() hands that null to the lighting.
    if (frames == 1) {
        vertexNormalList = new (std::nothrow) int32_t[vertices > 0 ? vertices : 0][3]();
        if (!vertexNormalList) {
            free();
            FATAL("Out of memory for vertex normals in CKeyFramedModel::allocate.  vertexCount=%d", vertices);
        }
    }
}

void CKeyFramedModel::load(const char* fileName) {
    free();
    CInStreamFile stream;
    // A name that does not fit is refused rather than cut, since the manager finds loaded models
    // by comparing the full name.
    if (std::strlen(fileName) >= sizeof name || !stream.openInDir("models", fileName))
        FATAL("Can't open keyframed model %s", fileName);
    std::snprintf(name, sizeof name, "%s", fileName);
    char error[200];
    if (!read(&stream, error, sizeof error)) FATAL("%s", error);
}

// Reads either format, then derives the boxes and normals. Returns 1, or 0 with the reason in
// error and the model emptied, so a half-read file leaves no arrays or counts behind.
int CKeyFramedModel::read(CInStream* stream, char* error, int errorSize) {
    free();
    // Peeking leaves the byte in the stream for the chosen reader. A valid binary file opens with
    // version 3 or 4 as an integer, so on a little-endian machine its first byte is 3 or 4 and
    // cannot be mistaken for '/'.
    const int first = stream->peek();
    const int64_t available = remainingBytes(stream);
    const int ok = first == '/' ? readText(stream, available, error, errorSize)
                                : readBinary(stream, available, error, errorSize);
    if (!ok) {
        free();
        return 0;
    }
    calcBoundingBoxes();
    // Clears the hints that the binary reader copied from the file's records, so values saved on
    // disk do not reach the texture code.
    for (SLongTextureHandle& material : materialList)
        material.hint = 0;
    calcNormals();
    return 1;
}

// Faces of 3 or 4 vertices over existing vertices and materials, parts that add up to the faces, and no
// faces without a frame to draw them from.
int CKeyFramedModel::checkFaces(char* error, int errorSize, const char* text) {
    // Summed in 64 bits, so large part counts cannot wrap round to a total that happens to equal
    // polyCount.
    int64_t partFaces = 0;
    for (int i = 0; i < partCount; ++i) {
        if (partList[i].faceCount < 0) return fail(error, errorSize, text);
        partFaces += partList[i].faceCount;
    }
    // Parts own consecutive runs of faces. With counts 10 and 5, part 0 has faces 0 to 9 and part
    // 1 has faces 10 to 14. drawPolygons() walks these runs without a bounds check of its own and
    // relies on this test.
    if (partFaces != polyCount) return fail(error, errorSize, text);
    if (polyCount > 0 && frameCount < 1) return fail(error, errorSize, text);
    for (int i = 0; i < polyCount; ++i) {
        const SModelFace& face = faceList[i];
        if (face.count != 3 && face.count != 4) return fail(error, errorSize, text);
        if (faceMaterialList[i] < 0 || faceMaterialList[i] >= materialCount)
            return fail(error, errorSize, text);
        for (int k = 0; k < face.count; ++k)
            if (face.entries[k].index < 0 || face.entries[k].index >= vertexCount)
                return fail(error, errorSize, text);
    }
    return 1;
}

// Layout: six integers, a collision flag in version 4, then vertices frame by frame, faces, the
// material of each face, material records and parts. Arrays are read straight into memory, so the
// structures must keep the file's sizes: 12 bytes a vertex, 72 a face and 8 a part.
int CKeyFramedModel::readBinary(CInStream* stream, int64_t available, char* error, int errorSize) {
    int32_t header[7] = {};
    if (!readExact(stream, header, 24)) return fail(error, errorSize, kBinaryReadError);
    const int32_t version = header[0];
    if (version != 3 && version != 4) {
        std::snprintf(error, static_cast<size_t>(errorSize), "KFM file is invalid version %d", version);
        return 0;
    }
    int32_t collision = 0;
    if (version == 4 && !readExact(stream, &collision, 4)) return fail(error, errorSize, kBinaryReadError);
    const int32_t vertices = header[1], polys = header[2], materials = header[3], parts = header[4],
                  frames = header[5];
    if (vertices < 0 || polys < 0 || materials < 0 || parts < 0 || frames < 0)
        return fail(error, errorSize, kBinaryReadError);
    if (materials > kMaxKeyFramedMaterials) return fail(error, errorSize, "Too many materials!");
    if (parts > kMaxKeyFramedParts) return fail(error, errorSize, "Too many parts!");
    // A frame needs at least one vertex because calcBoundingBoxes() starts each box from the
    // frame's first one.
    if (frames > 0 && vertices == 0) return fail(error, errorSize, kBinaryReadError);
    // Computed in double, where large counts cannot overflow. The 76 is a 72-byte face plus its
    // 4-byte material index. The 24 or 28 for the header is included because available was
    // measured before the header was read.
    const double need = static_cast<double>(frames) * vertices * 12 + static_cast<double>(polys) * 76 +
                        materials * 24 + parts * 8 + (version == 4 ? 28 : 24);
    if (need > static_cast<double>(available)) return fail(error, errorSize, kBinaryReadError);
    allocate(vertices, polys, materials, parts, frames);
    if (!readExact(stream, vertexList, static_cast<int64_t>(frames) * vertices * 12))
        return fail(error, errorSize, kBinaryReadError);
    if (polys > 0 && (!readExact(stream, faceList, static_cast<int64_t>(polys) * 72) ||
                      !readExact(stream, faceMaterialList, static_cast<int64_t>(polys) * 4)))
        return fail(error, errorSize, kBinaryReadError);
    if (materials > 0) {
        for (SLongTextureHandle& material : materialList) {
            material = SLongTextureHandle{};
            material.opcode = 0;
        }
        for (int i = 0; i < materials; ++i) {
            STextureHandle record;
            if (!readExact(stream, &record, sizeof record)) return fail(error, errorSize, kBinaryReadError);
            materialList[i].opcode = record.opcode;
            materialList[i].hint = record.hint;
            std::memcpy(materialList[i].name, record.name, sizeof record.name); // the rest stays zero
        }
    }
    if (parts > 0 && !readExact(stream, partList, static_cast<int64_t>(parts) * 8))
        return fail(error, errorSize, kBinaryReadError);
    // Must come before the collision list is built, which sizes itself from the face counts and
    // uses the vertex indices unchecked.
    if (!checkFaces(error, errorSize, kBinaryReadError)) return 0;
    if (collision) buildCollisionTriList();
    return 1;
}

int CKeyFramedModel::readText(CInStream* stream, int64_t available, char* error, int errorSize) {
    // Skips one line, then reads a single integer from the next. False means no number was found
    // there.
    auto value = [&](int32_t* out) {
        skipLines(stream, 1);
        return scanStream(stream, "%d\n", out) == 1;
    };
    int32_t version = 0;
    if (!value(&version)) return fail(error, errorSize, kTextReadError);
    if (version < 5) {
        std::snprintf(error, static_cast<size_t>(errorSize), "KFM file is invalid version %d", version);
        return 0;
    }
    if (version > kKeyFramedTextVersion) {
        std::snprintf(error, static_cast<size_t>(errorSize),
                      "KFM file is version %d, this .exe can only handle up to version %d", version,
                      kKeyFramedTextVersion);
        return 0;
    }
    int32_t vertices, polys, materials, parts, frames;
    skipLines(stream, 1);
    if (scanStream(stream, "%d,%d,%d,%d,%d\n", &vertices, &polys, &materials, &parts, &frames) != 5)
        return fail(error, errorSize, kTextReadError);
    if (vertices < 0 || polys < 0 || materials < 0 || parts < 0 || frames < 0)
        return fail(error, errorSize, kTextReadError);
    if (materials > kMaxKeyFramedMaterials) return fail(error, errorSize, "Too many materials!");
    if (parts > kMaxKeyFramedParts) return fail(error, errorSize, "Too many parts!");
    if (frames > 0 && vertices == 0) return fail(error, errorSize, kTextReadError);
    // The shortest lines: "0,0,0\n" a vertex, "0,3, 0,0,0, 0,0,0, 0,0,0\n" a face.
    const double need = static_cast<double>(frames) * vertices * 6 + static_cast<double>(polys) * 26 +
                        materials * 2 + parts * 4;
    if (need > static_cast<double>(available)) return fail(error, errorSize, kTextReadError);
    allocate(vertices, polys, materials, parts, frames);
    int32_t collision = 0, opacityList = 0;
    // The flags present depend on the version, and their order is not the order of those versions:
    // twoSided, from version 8, precedes the opacity flag, from version 7. A version 5 file has
    // collision alone, a version 7 file collision, spareValue and the opacity flag.
    if (!value(&collision)) return fail(error, errorSize, kTextReadError);
    if (version >= 6 && !value(&spareValue)) return fail(error, errorSize, kTextReadError);
    if (version >= 8 && !value(&twoSided)) return fail(error, errorSize, kTextReadError);
    if (version >= 7 && !value(&opacityList)) return fail(error, errorSize, kTextReadError);
    skipLines(stream, 1);
    const int64_t cells = static_cast<int64_t>(frames) * vertices;
    for (int64_t i = 0; i < cells; ++i)
        if (scanStream(stream, "%d,%d,%d\n", &vertexList[i][0], &vertexList[i][1], &vertexList[i][2]) != 3)
            return fail(error, errorSize, kTextReadError);
    skipLines(stream, 1);
    for (int i = 0; i < polys; ++i) {
        SModelFace& face = faceList[i];
        // The count is checked before the loop below uses it to write into the face's fixed
        // entries.
        if (scanStream(stream, "%d,%d", &faceMaterialList[i], &face.count) != 2 || face.count < 3 ||
            face.count > 4)
            return fail(error, errorSize, kTextReadError);
        for (int k = 0; k < face.count; ++k) {
            SFaceVertex& entry = face.entries[k];
            if (scanStream(stream, ", %d,%d,%d", &entry.index, &entry.u, &entry.v) != 3)
                return fail(error, errorSize, kTextReadError);
        }
        scanStream(stream, "\n");
    }
    if (opacityList) {
        envMapOpacList = new (std::nothrow) uint8_t[polys > 0 ? polys : 0]();
        if (!envMapOpacList) FATAL("Out of memory for envMapOpacList");
        skipLines(stream, 1);
        for (int i = 0; i < polys; ++i) {
            int32_t opacity;
            if (scanStream(stream, "%d\n", &opacity) != 1) return fail(error, errorSize, kTextReadError);
            // Keeps the low eight bits, so 255 stays 255 and 256 becomes 0.
            envMapOpacList[i] = static_cast<uint8_t>(opacity);
        }
    }
    skipLines(stream, 1);
    for (int i = 0; i < materials; ++i) {
        char line[66] = {};
        if (scanStream(stream, "%65[^\n]\n", line) != 1 || std::strlen(line) >= sizeof materialList[i].name)
            return fail(error, errorSize, kTextReadError);
        // Copies the whole field from a zeroed buffer, so the bytes after the name are zero as
        // well.
        std::memcpy(materialList[i].name, line, sizeof materialList[i].name);
    }
    skipLines(stream, 1);
    for (int i = 0; i < parts; ++i)
        if (scanStream(stream, "%d,%d\n", &partList[i].partTag, &partList[i].faceCount) != 2)
            return fail(error, errorSize, kTextReadError);
    if (!checkFaces(error, errorSize, kTextReadError)) return 0;
    if (collision) buildCollisionTriList();
    return 1;
}

// Gives each frame its own box in model units and makes boundingBox cover them all. Frame 0
// replaces the old overall box, so nothing from an earlier model remains in it.
void CKeyFramedModel::calcBoundingBoxes() {
    for (int f = 0; f < frameCount; ++f) {
        int32_t(*row)[3] = vertexList + static_cast<int64_t>(f) * vertexCount;
        CBoundingBox3D& box = frameBoxList[f];
        box.min = box.max = scaled(row[0]);
        for (int i = 1; i < vertexCount; ++i)
            box.addPoint(scaled(row[i]));
        if (f == 0) boundingBox = box;
        boundingBox.addPoint(box.min);
        boundingBox.addPoint(box.max);
    }
}

// Sums the plane normals of the faces around each vertex and rescales the sum to length 65535. Two
// faces that both give (0, 65535, 0) sum to (0, 131070, 0), which scales back to (0, 65535, 0). A
// vertex without faces, or whose normals cancel out, gets a zero normal.
void CKeyFramedModel::calcNormals() {
    if (frameCount != 1) return;
    if (!vertexNormalList) FATAL("CKeyFramedModel::calcNormals() - vertexNormalList not allocated!");
    auto* sums = new int64_t[static_cast<size_t>(vertexCount) * 3]();
    for (int i = 0; i < polyCount; ++i) {
        SModelFace& face = faceList[i];
        calcFacePlane(&vertexList[0][0], vertexCount, &face);
        for (int k = 0; k < face.count && k < 4; ++k) {
            const int32_t index = face.entries[k].index;
            if (index < 0 || index >= vertexCount) continue;
            for (int axis = 0; axis < 3; ++axis)
                sums[index * 3 + axis] += face.normal[axis];
        }
    }
    for (int v = 0; v < vertexCount; ++v) {
        const int64_t* s = sums + v * 3;
        // Each component is converted to double before multiplying, as the square of a large sum
        // could overflow 64-bit integers.
        const double length = std::sqrt(static_cast<double>(s[0]) * s[0] + static_cast<double>(s[1]) * s[1] +
                                        static_cast<double>(s[2]) * s[2]);
        for (int axis = 0; axis < 3; ++axis)
            vertexNormalList[v][axis] =
                length <= 0 ? 0 : static_cast<int32_t>(static_cast<double>(s[axis]) * 65535.0 / length);
    }
    delete[] sums;
}

// Brings a frame into 0 to frameCount - 1: with 10 frames, 12 gives 9 and -3 gives 0. An empty
// model also gives 0, which is then not a valid frame, so callers need their own guard before
// reading data.
int CKeyFramedModel::clampFrame(int frame) const {
    if (frame > frameCount - 1) frame = frameCount - 1;
    return frame < 0 ? 0 : frame;
}

int32_t (*CKeyFramedModel::getFrameVertices(int frame) const)[3] {
    return vertexList + static_cast<int64_t>(clampFrame(frame)) * vertexCount;
}

void CKeyFramedModel::preloadTextures() {
    for (int i = 0; i < materialCount; ++i)
        CVR::texture(&materialList[i]);
}

void CKeyFramedModel::draw(int frame, const int32_t* partFlags, int32_t renderMode) {
    if (polyCount < 1) return;
    transformFrame(frame);
    drawPolygons(partFlags, renderMode);
}

// Rotates and lights one frame's vertices in gSet. It must run before drawPolygons(), which passes
// faces but no vertices and so draws from what was prepared here.
void CKeyFramedModel::transformFrame(int frame) {
    if (polyCount < 1) return;
    int32_t(*row)[3] = getFrameVertices(frame);
    gSet->rotateVerticies(vertexCount, row);
    gSet->lightVerticies(vertexCount, polyCount, faceList, row, 4, vertexNormalList);
}

// Draws the faces of the parts whose flag is nonzero, or of all parts when partFlags is null.
// Within a part, neighbouring faces of the same material go out as one batch.
void CKeyFramedModel::drawPolygons(const int32_t* partFlags, int32_t renderMode) {
    if (polyCount < 1) return;
    if (twoSided) {
        gRenderer->setScreenSpaceCulling(0);
        gRenderer->setPlaneCulling(0);
    } else if (frameCount > 0 || (boundingBox.max - boundingBox.min).length() > 250.0f) {
        gRenderer->setScreenSpaceCulling(1);
    }
    const bool shadow = gRenderer->isShadowMode() != 0;
    // The selected material is remembered across parts, so a part that starts with the material
    // the last one ended on does not select it again. No index is -1, so the first run always
    // selects its texture.
    int current = -1;
    int first = 0;
    for (int part = 0; part < partCount; ++part) {
        const int n = partList[part].faceCount;
        if (!partFlags || partFlags[part]) {
            // Shadows need no textures, so the part is drawn in one call whatever its materials.
            if (materialCount <= 1 || shadow) {
                if (!shadow) CVR::texture(&materialList[0]);
                gSet->drawFaceList(faceList + first, n, renderMode);
            } else {
                int runStart = first;
                // Finds runs of equal material: faces with materials 2, 2, 5, 2 make three draws,
                // because equal materials that are not adjacent are not merged.
                while (runStart < first + n) {
                    const int material = faceMaterialList[runStart];
                    int runEnd = runStart + 1;
                    while (runEnd < first + n && faceMaterialList[runEnd] == material)
                        ++runEnd;
                    if (material != current) {
                        CVR::texture(&materialList[material]);
                        current = material;
                    }
                    gSet->drawFaceList(faceList + runStart, runEnd - runStart, renderMode);
                    runStart = runEnd;
                }
            }
        }
        // Hidden parts advance the index too; otherwise the next visible part would draw the
        // hidden part's faces.
        first += n;
    }
    gRenderer->setScreenSpaceCulling(0);
    gRenderer->setClipping(1);
}

void CKeyFramedModel::buildCollisionTriList() {
    delete[] collisionTriList;
    collisionTriList = nullptr;
    collisionTriCount = 0;
    if (polyCount <= 0 || frameCount <= 0) return;
    int64_t count = 0;
    // A face of n vertices splits into n - 2 triangles, so a triangle adds one and a quad two.
    for (int i = 0; i < polyCount; ++i)
        count += faceList[i].count - 2;
    collisionTriList = new (std::nothrow) CVantorTriangle[static_cast<size_t>(count * frameCount)];
    if (!collisionTriList) FATAL("CKeyFramedModel::buildCollisionTriList - out of memory");
    // The stored count is per frame, while the array holds that many for each frame. Frame f
    // therefore starts at f * collisionTriCount.
    collisionTriCount = static_cast<int32_t>(count);
    orientCollisionTriList(CVector(0, 0, 0));
}

// Rebuilds the triangles of all frames, turned by the angles. It starts from the stored vertices
// rather than the previous triangles, so rounding does not build up over repeated turns. The
// output order, frame by frame, must match the way the queries index the list.
void CKeyFramedModel::orientCollisionTriList(const CVector& angles) {
    collisionAngles = angles;
    collisionMatrix.fromEulerAngles(angles);
    CVantorTriangle* out = collisionTriList;
    for (int f = 0; f < frameCount; ++f) {
        int32_t(*row)[3] = vertexList + static_cast<int64_t>(f) * vertexCount;
        for (int i = 0; i < polyCount; ++i) {
            const SModelFace& face = faceList[i];
            const CVector a = collisionMatrix.transform(scaled(row[face.entries[0].index]));
            CVector b = collisionMatrix.transform(scaled(row[face.entries[1].index]));
            // Fans out from the first vertex: a quad 0, 1, 2, 3 gives triangles 0, 1, 2 and 0, 2,
            // 3.
            for (int k = 2; k < face.count; ++k) {
                const CVector c = collisionMatrix.transform(scaled(row[face.entries[k].index]));
                (out++)->setTriangle(a, b, c);
                b = c;
            }
        }
    }
}

// The list and its angles belong to the shared model, not to an instance. Two actors using one
// model at different angles therefore cause a rebuild each time their queries alternate.
void CKeyFramedModel::reorientIfNeeded(const CVector& angles) {
    if (angles.x != collisionAngles.x || angles.y != collisionAngles.y || angles.z != collisionAngles.z)
        orientCollisionTriList(angles);
}

// Passes the same sweep record to each triangle of the clamped frame, after turning the list to
// the given angles. A model without a collision list is fatal here, unlike in rayIntersect().
void CKeyFramedModel::intersectCylinderXZ(int frame, SCylinderSweep* sweep, const CVector& angles) {
    frame = clampFrame(frame);
    if (!collisionTriList)
        FATAL(
            "Tried to call CKeyFramedModel::intersectCylinderXZ for model %s but this model does not have a "
            "collision triangle list!",
            name);
    reorientIfNeeded(angles);
    const CVantorTriangle* tris = collisionTriList + static_cast<int64_t>(frame) * collisionTriCount;
    for (int i = 0; i < collisionTriCount; ++i)
        tris[i].sweepCylinder(sweep);
}

// Tests the triangles of one frame against the same height value and returns 1 if at least one of
// them raised it, else 0.
int CKeyFramedModel::getFloorHeight(int frame, const CVector& point, float radius, float* height,
                                    const CVector& angles) {
    frame = clampFrame(frame);
    if (!collisionTriList)
        FATAL("Tried to call CKeyFramedModel::getFloorHeight for model %s but this model does not have a "
              "collision triangle list!",
              name);
    reorientIfNeeded(angles);
    const CVantorTriangle* tris = collisionTriList + static_cast<int64_t>(frame) * collisionTriCount;
    int raised = 0;
    for (int i = 0; i < collisionTriCount; ++i)
        if (tris[i].raiseFloorHeight(point, radius, height)) raised = 1;
    return raised;
}

// The stored list is turned by collisionMatrix; the segment comes in model space, so it is turned the same
// way and the normal found is turned back.
float CKeyFramedModel::rayIntersect(int frame, const CVector& start, const CVector& delta,
                                    CVector* normalOut) {
    frame = clampFrame(frame);
    // Must precede the box test, since an empty model has no box to read. A result of 2 means a
    // miss; hits lie between 0 and 1 along delta.
    if (frameCount < 1) return 2.0f;
    // The frame boxes are built from unturned vertices, so they are tested with the segment as
    // given, before any turning.
    const float box = frameBoxList[frame].intersectRay(start, delta);
    if (box < 0.0f || box > 1.0f) return 2.0f;
    float best = 2.0f;
    auto consider = [&](const CVantorTriangle& tri, const CVector& s, const CVector& d, bool turned) {
        const float t = tri.intersectSegment(s, d);
        // Hits farther than the best so far are dropped. On an exact tie the later triangle wins
        // and supplies the normal.
        if (t > best || t < 0.0f || t > 1.0f) return;
        best = t;
        if (normalOut) *normalOut = turned ? collisionMatrix.transformTransposed(-tri.normal) : -tri.normal;
    };
    if (collisionTriList) {
        // Uses whatever orientation the last query left, without a rebuild. Turning segment and
        // triangles by the same matrix leaves the hit fraction unchanged, apart from rounding.
        const CVector s = collisionMatrix.transform(start);
        const CVector d = collisionMatrix.transform(delta);
        const CVantorTriangle* tris = collisionTriList + static_cast<int64_t>(frame) * collisionTriCount;
        for (int i = 0; i < collisionTriCount; ++i)
            consider(tris[i], s, d, true);
        return best;
    }
    // Without a collision list, the triangles are made on the fly from the frame's faces in model
    // space, so the normal needs no turning back.
    int32_t(*row)[3] = getFrameVertices(frame);
    CVantorTriangle scratch;
    for (int i = 0; i < polyCount; ++i) {
        const SModelFace& face = faceList[i];
        const CVector a = scaled(row[face.entries[0].index]);
        CVector b = scaled(row[face.entries[1].index]);
        for (int k = 2; k < face.count; ++k) {
            const CVector c = scaled(row[face.entries[k].index]);
            scratch.setTriangle(a, b, c);
            consider(scratch, start, delta, false);
            b = c;
        }
    }
    return best;
}
