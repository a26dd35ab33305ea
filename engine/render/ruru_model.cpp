/*
 * Reads models from disk, checks them, animates them and frees them. A model is a flat list of
 * records that each begin with an opcode word, ended by opcode 0, and the walks here step from
 * record to record by the size that modelRecordSize derives. fetchModel accepts a block only after
 * checkModel has walked it, then remembers its address so that freeModel may walk it again. For a
 * key-frame record, setupKeyFrames loads a base model and one vertex block per key, and
 * animateKeyFrames blends those keys into the base's vertices and recomputes its planes. The
 * loaded keys live in a table keyed by the record's address, so a bound record must stay where it
 * is until it is freed. The tables take no lock.
 */
#include "engine/render/ruru_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "core/base/fatal.h"
#include "engine/file/file.h"
#include "engine/raster/texture_cache.h"

int32_t gAnimationClock = 0;

// The sum is made unsigned because signed overflow is undefined, and the mask drops the sign bit
// so the clock stays at 0 or above: 0x7FFFFFFF plus 1 tick gives 0. An animation can jump at that
// wrap, since its length need not divide 2^31.
void advanceAnimationClock(int32_t ticks) {
    gAnimationClock = static_cast<int32_t>(
        (static_cast<uint32_t>(gAnimationClock) + static_cast<uint32_t>(ticks)) & 0x7FFFFFFF);
}

namespace {

// Copying through memcpy lets a word be read at any byte offset without alignment or aliasing
// trouble. Nothing is bounds-checked, so the caller must know that offset + 4 bytes exist.
int32_t wordAt(const uint8_t* record, int offset) {
    int32_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

void putWord(uint8_t* record, int offset, int32_t value) {
    std::memcpy(record + offset, &value, sizeof value);
}

// Kinds with the vertex count at byte 4, a 24-byte head and then one index word per vertex.
bool isPolyKind(int opcode) {
    switch (opcode) {
    case 5:
    case 6:
    case 7:
    case 8:
    case 15:
    case 21:
    case 25:
    case 26:
    case 27:
    case 33:
    case 36:
    case 37:
    case 46:
    case 47:
    case 59:
    // Kinds without a size rule that the interpreter's handlers step past as polygon records.
    case 35:
    case 39:
    case 40:
    case 42:
    case 43:
    case 44:
    case 45:
    case 48:
    case 49:
    case 50:
    case 53:
    case 54:
    case 55:
    case 57:
    case 58:
    case 60:
    case 63:
        return true;
    default:
        return false;
    }
}

// Kinds with the same 24-byte head as the polygon kinds but three words per vertex, of which the
// first is the vertex index.
bool isFaceKind(int opcode) {
    switch (opcode) {
    case 14:
    case 17:
    case 24:
    case 30:
    case 34:
    case 41:
    case 51:
    case 52:
    case 56:
    case 62:
    case 65:
    case 66:
        return true;
    default:
        return false;
    }
}

// The offset of the one count field of a variable record, 0 for a fixed one.
int countOffset(int opcode) {
    // 0 can stand for "no count" because byte 0 of a record holds its opcode.
    if (isPolyKind(opcode) || isFaceKind(opcode) || opcode == 22) return 4;
    if (opcode == 2 || opcode == 3 || opcode == 4 || opcode == 29 || opcode == 31) return 8;
    return 0;
}

// The arithmetic is 64-bit so that a huge count from a damaged file gives a huge size, which the
// caller can compare with the bytes left, instead of wrapping to a small one. A face of 3 vertices
// takes 24 + 36 = 60 bytes, one of 4 takes 72, and a polygon of 4 takes 40. A negative count gives
// -1.
int64_t sizeFromCount(int opcode, int64_t n) {
    if (n < 0) return -1;
    if (isPolyKind(opcode)) return 24 + 4 * n;
    if (isFaceKind(opcode)) return 24 + 12 * n;
    switch (opcode) {
    case 2:
    case 3:
        return 12 + 12 * n;
    case 4:
        return 12 + 8 * n;
    case 22:
        return 8 + 4 * n;
    case 29:
        return 28 + 32 * n;
    case 31:
        return 12 + 4 * n;
    default:
        return -1;
    }
}

// An opcode absent from this table and from the counted kinds has no known size. The -1 makes
// checkModel reject the list and makes the other walks stop, as nothing after such a record can be
// found.
int64_t fixedSize(int opcode) {
    switch (opcode) {
    case 0:
        return 4;
    case 1:
        return 16;
    case 9:
        return 32;
    case 10:
    case 11:
    case 18:
    case 20:
    case 61:
        return 8;
    case 12:
        return 28;
    case 13:
        return 24;
    case 16:
        return 20;
    case 23:
        return 12;
    case 32:
        return 344;
    case 38:
        return 15712;
    case 64:
        return 72;
    default:
        return -1;
    }
}

// True when a zero byte lies within the field, so that the name can be used as a C string without
// reading into the next field.
bool nameEnds(const uint8_t* field, size_t size) {
    return std::memchr(field, 0, size) != nullptr;
}

std::string at(size_t offset, const std::string& problem) {
    return "record at byte " + std::to_string(offset) + ": " + problem;
}

bool vertexInRange(int32_t index) {
    return index >= 0 && index < GLOBAL_VERTEX_COUNT;
}

// The checks of one record whose bytes are known to lie inside the file.
std::string checkRecord(const uint8_t* r, int opcode, int64_t size) {
    // The count is already known not to be negative here, because checkModel turns away a record
    // whose size is -1 before it calls this.
    const int32_t n = countOffset(opcode) ? wordAt(r, countOffset(opcode)) : 0;
    if (opcode == 2 || opcode == 3 || opcode == 4 || opcode == 31) {
        const int32_t first = wordAt(r, 4);
        // Written as a subtraction because first + n could overflow 32 bits, while the table size
        // minus a count of 0 or more cannot.
        if (first < 0 || first > GLOBAL_VERTEX_COUNT - n)
            return "vertices " + std::to_string(first) + " + " + std::to_string(n) +
                   " outside the vertex table";
    } else if (isPolyKind(opcode) || opcode == 22 || opcode == 66) {
        // Opcode 22 has an 8-byte head, the others 24. Opcode 66 is sized as a face but is tested
        // both ways: its first n words after the head here, then every third word in the face test
        // below.
        const int head = opcode == 22 ? 8 : 24;
        for (int i = 0; i < n; ++i)
            if (!vertexInRange(wordAt(r, head + 4 * i)))
                return "vertex index " + std::to_string(wordAt(r, head + 4 * i)) +
                       " outside the vertex table";
    }
    if (isFaceKind(opcode)) {
        for (int i = 0; i < n; ++i)
            if (!vertexInRange(wordAt(r, 24 + 12 * i)))
                return "vertex index " + std::to_string(wordAt(r, 24 + 12 * i)) + " outside the vertex table";
    }
    switch (opcode) {
    case 13:
        if (!nameEnds(r + 8, 16)) return "texture name not ended inside its field";
        break;
    case 64:
        if (!nameEnds(r + 8, 64)) return "texture name not ended inside its field";
        break;
    case 20:
        // computeModelExtents and setupKeyFrames divide by this word.
        if (wordAt(r, 4) == 0) return "scale of 0";
        break;
    case 29:
        if (n < 1) return "animated texture of no frames";
        if (wordAt(r, 16) <= 0)
            return "animated texture of " + std::to_string(wordAt(r, 16)) + " ticks per frame";
        for (int i = 0; i < n; ++i)
            if (!nameEnds(r + 28 + 32 * i, 16)) return "animated texture frame name over 15 characters";
        break;
    case 32: {
        const auto* key = reinterpret_cast<const SKeyFrameRecord*>(r);
        const int32_t keys = wordAt(r, offsetof(SKeyFrameRecord, keyCount));
        const int32_t ticks = wordAt(r, offsetof(SKeyFrameRecord, ticksPerKey));
        const int32_t time = wordAt(r, offsetof(SKeyFrameRecord, time));
        if (keys < 1 || keys > kMaxKeyFrames) return std::to_string(keys) + " keys, not 1 to 16";
        // The upper limit keeps keys * ticks inside 32 bits in the next test: 16 keys of 134217727
        // ticks make 2147483632, just under INT32_MAX.
        if (ticks <= 0 || ticks > INT32_MAX / kMaxKeyFrames) return std::to_string(ticks) + " ticks per key";
        if (time < 0 || time >= keys * ticks)
            return "time position " + std::to_string(time) + " outside the keys";
        // Only the names of the keys in use are checked; the remaining name fields may hold
        // anything.
        for (int i = 0; i < keys; ++i)
            if (!nameEnds(reinterpret_cast<const uint8_t*>(key->keyNames[i]), 16) || key->keyNames[i][0] == 0)
                return "key model name " + std::to_string(i) + " empty or not ended inside its field";
        break;
    }
    default:
        break;
    }
    (void)size;
    return "";
}

// Key-frame records and the models loaded for them, held beside the record because its own bytes
// come from the file. Pointers to an entry stay valid while others are added, as unordered_map
// does not move its elements, but end when the entry is erased.
std::unordered_map<const SKeyFrameRecord*, SKeyFrameModels>& boundKeyFrames() {
    static std::unordered_map<const SKeyFrameRecord*, SKeyFrameModels> table;
    return table;
}

// The blocks fetchModel returned: their lists passed the check, so freeModel may walk them.
std::unordered_set<const uint8_t*>& checkedModels() {
    static std::unordered_set<const uint8_t*> models;
    return models;
}

// The entry is copied and erased before anything is freed, because freeModel can come back into
// this function and change the table. Keys that were never loaded are null, which freeModel
// ignores.
void releaseKeyFrames(const SKeyFrameRecord* record) {
    auto found = boundKeyFrames().find(record);
    if (found == boundKeyFrames().end()) return;
    SKeyFrameModels models = found->second;
    boundKeyFrames().erase(found);
    freeModel(models.base);
    for (uint8_t* key : models.keys)
        freeModel(key);
}

// The vertices of a model's vertex block (the record at `block`), as x, y, z triples.
int32_t* blockVertices(uint8_t* block) {
    // The 12 bytes skipped are the opcode, the first vertex slot and the count.
    return reinterpret_cast<int32_t*>(block + 12);
}

// Converting an out-of-range double to an integer is undefined, hence the clamp. The first test is
// negated so that a NaN, which fails every comparison, also takes that branch and gives INT32_MIN.
int32_t clampToInt(double value) {
    if (!(value > INT32_MIN)) return INT32_MIN;
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// Takes the plane from the first three vertices only: the cross product of the two edges, scaled
// to length 65535, and its dot product with the first vertex as the distance. stride is the number
// of words between vertex indices. Corners (0,0,5), (1,0,5), (1,1,5) give normal (0,0,65535) and
// distance 327675. A record with fewer than three vertices, or with one of those three indices
// outside the block, keeps the plane it had.
template <typename Record>
void calcPlane(const int32_t* vertices, int vertexCount, Record* record, int stride, bool round) {
    if (record->count < 3) return;
    const int32_t* indices = reinterpret_cast<const int32_t*>(record + 1);
    double p[3][3];
    for (int i = 0; i < 3; ++i) {
        const int32_t index = indices[i * stride];
        if (index < 0 || index >= vertexCount) return;
        for (int axis = 0; axis < 3; ++axis)
            p[i][axis] = vertices[index * 3 + axis];
    }
    const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double e2[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Three points on one line give a zero normal, and dividing by zero would turn it into NaN.
    // With this length the plane becomes four zero words, which the back-face test counts as
    // visible.
    if (length == 0) length = 65535;
    double scaled[3], distance = 0;
    for (int axis = 0; axis < 3; ++axis) {
        scaled[axis] = n[axis] / length * 65535;
        distance += scaled[axis] * p[0][axis];
    }
    // The distance was summed from the unrounded normal, so rounding each component here does not
    // add to its error.
    for (int axis = 0; axis < 3; ++axis)
        record->normal[axis] = clampToInt(round ? std::floor(scaled[axis] + 0.5) : std::trunc(scaled[axis]));
    record->distance = clampToInt(round ? std::floor(distance + 0.5) : std::trunc(distance));
}

} // namespace

// Reads the count field for counted kinds, so the caller must know that those bytes exist. The
// result is -1 when the record cannot be stepped past.
int64_t modelRecordSize(const uint8_t* record) {
    const int32_t opcode = wordAt(record, 0);
    const int count = countOffset(opcode);
    return count ? sizeFromCount(opcode, wordAt(record, count)) : fixedSize(opcode);
}

// Returns an empty string for a good list, otherwise the first problem with its byte offset. Bytes
// after the closing opcode 0 are not looked at. Each step moves forward by at least one word, so
// the walk ends.
std::string checkModel(const uint8_t* data, size_t size) {
    if (size < 4) return "shorter than one record";
    const int32_t first = wordAt(data, 0);
    if (first != 20 && first != 32) return "first record is opcode " + std::to_string(first);
    size_t offset = 0;
    for (;;) {
        if (size - offset < 4) return at(offset, "the file ends before the end of the list");
        const uint8_t* r = data + offset;
        const int32_t opcode = wordAt(r, 0);
        if (opcode == 0) return "";
        // The count field has to lie inside the file before modelRecordSize may read it.
        const int countAt = countOffset(opcode);
        if (countAt && size - offset < static_cast<size_t>(countAt) + 4)
            return at(offset, "the file ends inside it");
        const int64_t recordSize = modelRecordSize(r);
        // A counted kind gets -1 only for a negative count, so the two messages tell a bad count
        // from an opcode with no size.
        if (recordSize < 0) {
            if (countAt) return at(offset, "count " + std::to_string(wordAt(r, countAt)) + " below 0");
            return at(offset, "opcode " + std::to_string(opcode) + " cannot be stepped past");
        }
        if (static_cast<uint64_t>(recordSize) > size - offset) return at(offset, "the file ends inside it");
        const std::string problem = checkRecord(r, opcode, recordSize);
        if (!problem.empty()) return at(offset, problem);
        offset += static_cast<size_t>(recordSize);
    }
}

std::string checkKeyModel(const uint8_t* data, size_t size) {
    // 20 bytes are the 8-byte scale record plus the 12-byte head of the vertex block, the least
    // that the reads below touch.
    if (size < 20 || wordAt(data, 0) != 20) return "no scale record";
    if (wordAt(data, 4) == 0) return "scale of 0";
    if (wordAt(data, 8) != 2) return "no vertex block after the scale";
    const int64_t blockSize = modelRecordSize(data + 8);
    if (blockSize < 0 || static_cast<uint64_t>(blockSize) > size - 8) return "vertex block runs past the end";
    return "";
}

uint8_t* fetchModelStruct(const char*) {
    modelStructNotSupported();
}

void modelStructNotSupported() {
    FATAL("modelStruct not supported");
}

uint8_t* fetchModel(const char* name) {
    // Only the first dot in the name counts: "a.tx" goes to fetchModelStruct, while "a.b.t" is
    // loaded as an ordinary model.
    const char* dot = std::strchr(name, '.');
    if (dot && (dot[1] == 'T' || dot[1] == 't')) return fetchModelStruct(name);
    const int64_t size = getFileSize("models", name);
    if (size <= 0) FATAL("Unable to get file size: %s", name);
    std::FILE* file = openFile("models", name, "rb");
    if (!file) FATAL("Unable to open model: %s", name);
    // A file of INT32_MAX bytes or more is never allocated and ends in the same fatal error as a
    // failed malloc.
    auto* model = static_cast<uint8_t*>(size < INT32_MAX ? std::malloc(static_cast<size_t>(size)) : nullptr);
    if (!model) {
        std::fclose(file);
        FATAL("Out of model memory: %s", name);
    }
    const size_t got = std::fread(model, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    if (got != static_cast<size_t>(size)) {
        std::free(model);
        FATAL("Model file read error: %s", name);
    }
    if (!checkModel(model, got).empty()) {
        std::free(model);
        FATAL("Invalid model: %s", name);
    }
    // The caller owns the block and must release it with freeModel, not free. Otherwise its
    // address stays in the set, and a later allocation at the same place would pass for a checked
    // list.
    checkedModels().insert(model);
    return model;
}

// Loads just the first size bytes of a model, enough for a key's scale and vertex block, with 4
// spare bytes for an end record. The block is not entered in checkedModels, so freeModel does not
// walk it.
uint8_t* fetchModelPart(const char* name, int size) {
    std::FILE* file = openFile("models", name, "rb");
    if (!file) FATAL("Unable to open model: %s", name);
    auto* model = static_cast<uint8_t*>(size >= 0 ? std::malloc(static_cast<size_t>(size) + 4) : nullptr);
    if (!model) {
        std::fclose(file);
        FATAL("Out of partial model mem : %s", name);
    }
    const size_t got = std::fread(model, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    if (got != static_cast<size_t>(size)) {
        std::free(model);
        FATAL("Model read hose");
    }
    if (size < 4 || (model[0] != 20 && model[0] != 32)) {
        std::free(model);
        FATAL("Bad model!");
    }
    // The zero word is an opcode 0 record, which closes the cut-off list.
    putWord(model, size, 0);
    return model;
}

void freeModel(uint8_t* model) {
    if (!model) return;
    if (wordAt(model, 0) == 38) modelStructNotSupported();
    // Release what any key-frame record of the list has bound (the first record's included); only a
    // checked list is walked.
    const bool checked = checkedModels().erase(model) > 0;
    // An unchecked block may still begin with a key-frame record that has models bound. That one
    // record can be looked up by address without stepping through the list.
    if (!checked && wordAt(model, 0) == 32) releaseKeyFrames(reinterpret_cast<const SKeyFrameRecord*>(model));
    const uint8_t* r = model;
    // Bounds the walk to about a million records should the list have been altered since it was
    // checked.
    for (int guard = 0; checked && guard < 1 << 20; ++guard) {
        const int32_t opcode = wordAt(r, 0);
        if (opcode == 0) break;
        if (opcode == 32) releaseKeyFrames(reinterpret_cast<const SKeyFrameRecord*>(r));
        const int64_t size = modelRecordSize(r);
        if (size <= 0) break;
        r += size;
    }
    std::free(model);
}

// Leaves the bytes as they are. What remains is the walk, which is fatal on opcodes it does not
// accept and stops at a record that does not fit in the bytes left.
void byteSwapModel(uint8_t* model, int size) {
    int offset = 0;
    // 12 bytes cover the farthest count field, the word at byte 8, which the size depends on.
    while (size - offset >= 12) {
        uint8_t* r = model + offset;
        const int32_t opcode = wordAt(r, 0);
        if (opcode < 0 || opcode > 66 || opcode == 19 || opcode == 28 || (opcode >= 58 && opcode <= 60) ||
            opcode == 63)
            FATAL("Need a new byteswap!");
        const int recordSize = RURUSize(r);
        if (recordSize <= 0 || recordSize > size - offset) break;
        if (opcode != 13 && opcode != 29 && opcode != 32 && opcode != 38 && opcode != 64) {
            // The stored words are little-endian already: each is read and written back unchanged.
            for (int word = 0; word < recordSize / 4; ++word)
                putWord(r, 4 * word, wordAt(r, 4 * word));
        }
        offset += recordSize;
    }
}

// Measures the box, mean and radius of the model's first vertex block after scaling. For a
// key-frame record it loads the first key's model, measures that and frees it, so each such call
// reads the disk.
SModelExtents computeModelExtents(const uint8_t* model) {
    SModelExtents extents{};
    const int32_t first = wordAt(model, 0);
    if (first == 32) {
        uint8_t* base = fetchModel(reinterpret_cast<const SKeyFrameRecord*>(model)->keyNames[0]);
        extents = computeModelExtents(base);
        freeModel(base);
        return extents;
    }
    if (first == 38) modelStructNotSupported();
    if (first != 20 || wordAt(model, 4) == 0) FATAL("Unable to read magnify!");
    if (wordAt(model, 8) != 2) FATAL("Unable to read verticies in model!");
    // A 16.16 factor close to 65536 / scale. For a scale of 65536 it is 32767 * 2 = 65534, and a
    // coordinate of 100 becomes 6553400 >> 16 = 99, so results can fall one short.
    const int64_t f = static_cast<int64_t>(0x7FFFFFFF / wordAt(model, 4)) * 2;
    const int32_t count = wordAt(model, 16);
    const uint8_t* vertices = model + 20;
    int32_t low[3] = {}, high[3] = {};
    double sum[3] = {};
    for (int i = 0; i < count; ++i)
        for (int axis = 0; axis < 3; ++axis) {
            const int32_t value = wordAt(vertices, 12 * i + 4 * axis);
            // The first vertex seeds both limits; starting from 0 would wrongly pull the origin
            // into the box.
            low[axis] = i == 0 ? value : std::min(low[axis], value);
            high[axis] = i == 0 ? value : std::max(high[axis], value);
            sum[axis] += value;
        }
    auto scale = [f](int64_t v) { return static_cast<int32_t>((v * f) >> 16); };
    double squares = 0;
    for (int axis = 0; axis < 3; ++axis) {
        extents.minimum[axis] = scale(low[axis]);
        extents.maximum[axis] = scale(high[axis]);
        extents.mean[axis] = count ? scale(static_cast<int64_t>(sum[axis] / count)) : 0;
        // Widened to 64 bits first, since the absolute value of INT32_MIN does not fit in 32.
        extents.magnitude[axis] =
            static_cast<int32_t>(std::max(std::abs(static_cast<int64_t>(extents.minimum[axis])),
                                          std::abs(static_cast<int64_t>(extents.maximum[axis]))));
        squares += static_cast<double>(extents.magnitude[axis]) * extents.magnitude[axis];
    }
    // The length of the vector of the largest magnitudes, so a sphere about the model's origin,
    // not its mean, that encloses the box: magnitudes 3, 4 and 12 give 13.
    extents.radius = clampToInt(std::sqrt(squares));
    return extents;
}

// Selects each texture the list names, including every frame of animated ones. There is no length
// limit, so the list must be closed by opcode 0.
void precacheModelTextures(uint8_t* model) {
    if (wordAt(model, 0) == 38) modelStructNotSupported();
    uint8_t* r = model;
    for (;;) {
        const int32_t opcode = wordAt(r, 0);
        if (opcode == 0) return;
        if (opcode == 13) selectTexture(reinterpret_cast<STextureHandle*>(r));
        if (opcode == 64) selectTexture(reinterpret_cast<SLongTextureHandle*>(r));
        if (opcode == 29) {
            const int32_t frames = wordAt(r, 8);
            for (int i = 0; i < frames; ++i) {
                // A frame entry holds a name but is not a texture record itself, so a temporary
                // handle is filled for it. The last byte is forced to 0 so the name always ends.
                STextureHandle frame;
                std::memcpy(frame.name, r + 28 + 32 * i, sizeof frame.name);
                frame.name[sizeof frame.name - 1] = 0;
                selectTexture(&frame);
            }
        }
        const int64_t size = modelRecordSize(r);
        if (size <= 0) return;
        r += size;
    }
}

void precacheKeyFrameTextures(uint8_t* record) {
    if (wordAt(record, 0) != 32) {
        precacheModelTextures(record);
        return;
    }
    auto* key = reinterpret_cast<SKeyFrameRecord*>(record);
    setupKeyFrames(key);
    // The base alone is enough: the keys hold only a scale and vertices.
    precacheModelTextures(keyFrameModels(key)->base);
}

void calcFacePlane(const int32_t* vertices, int vertexCount, SFaceRecord* face) {
    // Faces carry three words per vertex and round to the nearest integer: 2.7 becomes 3.
    calcPlane(vertices, vertexCount, face, 3, true);
}

void calcPolyPlane(const int32_t* vertices, int vertexCount, SPolyRecord* poly) {
    // Polygons carry one word per vertex and drop the fraction: 2.7 becomes 2.
    calcPlane(vertices, vertexCount, poly, 1, false);
}

// Null when nothing is bound to the record. The pointer lasts until the record's models are
// released by freeModel.
SKeyFrameModels* keyFrameModels(const SKeyFrameRecord* record) {
    auto found = boundKeyFrames().find(record);
    return found == boundKeyFrames().end() ? nullptr : &found->second;
}

// Can be called repeatedly: models already loaded are kept and keys already rescaled are skipped.
// Afterwards all the keys have the base's vertex count and scale, which the blending in
// animateKeyFrames relies on.
void setupKeyFrames(SKeyFrameRecord* record) {
    SKeyFrameModels& models = boundKeyFrames()[record];
    if (!models.base) {
        // One byte longer than the field, so the copy ends in a zero even when all 16 bytes are
        // used.
        char name[17] = {};
        std::memcpy(name, record->keyNames[0], 16);
        models.base = fetchModel(name);
        if (wordAt(models.base, 0) != 20 || wordAt(models.base, 8) != 2) FATAL("Bad key frame");
    }
    // Sizes of the base's scale record and vertex block, which together are the part read from
    // each key file. With 100 vertices that is 8 + 1212 = 1220 bytes.
    const int s1 = RURUSize(models.base);
    const int s2 = RURUSize(models.base + s1);
    const int32_t baseScale = wordAt(models.base, 4);
    const int32_t baseCount = wordAt(models.base + s1, 8);
    const int keys = std::clamp(record->keyCount, 1, kMaxKeyFrames);
    for (int i = 0; i < keys; ++i) {
        // Key 0 is loaded here again although the base comes from the same file. animateKeyFrames
        // overwrites the base's vertices, so the original pose needs its own copy.
        if (models.keys[i]) continue;
        char name[17] = {};
        std::memcpy(name, record->keyNames[i], 16);
        models.keys[i] = fetchModelPart(name, s1 + s2);
    }
    for (int i = 0; i < keys; ++i) {
        uint8_t* key = models.keys[i];
        if (wordAt(key, 0) != 20 || wordAt(key, 8) != 2) FATAL("Bad key frame");
        // Blending pairs vertices by position, so a key with another count would mix unrelated
        // points or read past its block.
        if (wordAt(key, 16) != baseCount) FATAL("Key frame vertex mismatch");
        // With the base's vertex count the key's block fills the part exactly.
        if (!checkKeyModel(key, static_cast<size_t>(s1 + s2)).empty()) FATAL("Bad key frame");
        const int32_t keyScale = wordAt(key, 4);
        if (keyScale == baseScale) continue;
        // The ratio of the two scales in 16.16. A base scale of 0x20000 against a key scale of
        // 0x10000 gives 2.0, so a coordinate of 10 becomes 20.
        int64_t f =
            (std::abs(static_cast<int64_t>(baseScale)) << 16) / std::abs(static_cast<int64_t>(keyScale));
        f = std::min<int64_t>(f, (int64_t{32767} << 16) | 0xFFFF);
        if (baseScale < 0) f = -f;
        int32_t* vertices = blockVertices(key + 8);
        for (int v = 0; v < 3 * baseCount; ++v)
            vertices[v] = static_cast<int32_t>((static_cast<int64_t>(vertices[v]) * f) >> 16);
        // The key now holds the base's scale, so a second setup leaves it alone.
        putWord(key, 4, baseScale);
    }
}

// Poses the base model and returns it. The block still belongs to the record's binding, so the
// caller must not free it, and the next call for the same record overwrites the pose.
uint8_t* animateKeyFrames(SKeyFrameRecord* record) {
    SKeyFrameModels* models = keyFrameModels(record);
    if (!models || !models->base) {
        setupKeyFrames(record);
        models = keyFrameModels(record);
    }
    const int n = std::clamp(record->keyCount, 1, kMaxKeyFrames);
    const int64_t ticks = std::max(1, record->ticksPerKey);
    // The key position in 16.16, whole keys above and the fraction below: time 150 at 100 ticks
    // per key is 1.5, halfway from key 1 to key 2. It is taken from the stored time before the
    // line below replaces it, so the clock read in this call shows in the next pose.
    int64_t p = (static_cast<int64_t>(record->time) << 16) / ticks;
    p = std::clamp<int64_t>(p, 0, (int64_t{32767} << 16) | 0xFFFF);
    const int64_t span = n * ticks;
    // Adding span and reducing again keeps the result in 0 to span - 1 even for a negative clock.
    // With 4 keys of 100 ticks, clock 450 gives 50.
    record->time = static_cast<int32_t>(((gAnimationClock % span) + span) % span);
    const int k = static_cast<int>((p >> 16) % n);
    // The neighbours wrap round because the animation loops. With 4 keys and k = 3 they are 2, 0
    // and 1; with a single key all of them are key 0.
    const int prev = k == 0 ? n - 1 : k - 1;
    const int next = k + 1 == n ? 0 : k + 1;
    const int after = next + 1 == n ? 0 : next + 1;
    uint8_t* base = models->base;
    const int s1 = RURUSize(base);
    uint8_t* block = base + s1;
    if (wordAt(block, 0) != 2) FATAL("Bad keyframe 1");
    const double t = static_cast<double>(p & 0xFFFF) / 65536.0;
    // Catmull-Rom weights in 16.16 for the previous, current, next and following key. At t = 0
    // they are 0, 65536, 0, 0, so the pose is exactly key k. At t = 0.5 they are -4096, 36864,
    // 36864, -4096, which add up to 65536.
    const int64_t weight[4] = {static_cast<int64_t>((t * t - 0.5 * t * t * t - 0.5 * t) * 65536),
                               static_cast<int64_t>((1.5 * t * t * t - 2.5 * t * t + 1) * 65536),
                               static_cast<int64_t>((0.5 * t + 2 * t * t - 1.5 * t * t * t) * 65536),
                               static_cast<int64_t>((0.5 * t * t * t - 0.5 * t * t) * 65536)};
    const int32_t* keyVertices[4] = {
        blockVertices(models->keys[prev] + 8), blockVertices(models->keys[k] + 8),
        blockVertices(models->keys[next] + 8), blockVertices(models->keys[after] + 8)};
    const int32_t count = wordAt(block, 8);
    int32_t* vertices = blockVertices(block);
    for (int c = 0; c < 3 * count; ++c) {
        int64_t sum = 0;
        for (int key = 0; key < 4; ++key)
            sum += (weight[key] * keyVertices[key][c]) >> 16;
        vertices[c] = static_cast<int32_t>(sum);
    }
    // A record of opcode 23 must directly follow the vertex block. It is 12 bytes long, and the
    // polygon records are walked from just after it.
    uint8_t* marker = block + RURUSize(block);
    if (wordAt(marker, 0) != 23) FATAL("ZBP not found!");
    for (uint8_t* r = marker + 12;;) {
        const int32_t opcode = wordAt(r, 0);
        if (opcode == 0) break;
        // The planes came from the old vertices, so they have to be worked out again once the
        // blended ones are in place, or back-face tests would use the wrong pose.
        if (opcode == 24) calcFacePlane(vertices, count, reinterpret_cast<SFaceRecord*>(r));
        if (opcode == 25) calcPolyPlane(vertices, count, reinterpret_cast<SPolyRecord*>(r));
        const int64_t size = modelRecordSize(r);
        if (size <= 0) break;
        r += size;
    }
    return base;
}

// Recomputes the planes of a model whose vertices have changed, without needing any key frames
// bound. It is fatal if the list lacks a vertex block or a polygon of the kinds it handles.
void recomputeKeyFrameNormals(uint8_t* model) {
    uint8_t* block = nullptr;
    uint8_t* faces = nullptr;
    // Finds the first vertex block and the first polygon in whichever order they come and stops
    // once it has both.
    for (uint8_t* r = model; wordAt(r, 0) != 0 && !(block && faces);) {
        const int32_t opcode = wordAt(r, 0);
        if (opcode == 2 && !block) block = r;
        if ((opcode == 24 || opcode == 25 || opcode == 41) && !faces) faces = r;
        // Clears the low two bits to keep the step on whole words. A size of -1 becomes -4 and
        // still ends the walk.
        const int64_t size = modelRecordSize(r) & ~int64_t{3};
        if (size <= 0) break;
        r += size;
    }
    if (!block) FATAL("recomputeKeyFrameNormals: Cannot find vptr");
    if (!faces) FATAL("recomputeKeyFrameNormals: Cannot find fptr");
    const int32_t count = wordAt(block, 8);
    const int32_t* vertices = blockVertices(block);
    // Runs from the first polygon to the end of the list, always against the first vertex block.
    for (uint8_t* r = faces;;) {
        const int32_t opcode = wordAt(r, 0);
        if (opcode == 0) break;
        if (opcode == 24 || opcode == 41) calcFacePlane(vertices, count, reinterpret_cast<SFaceRecord*>(r));
        if (opcode == 25) calcPolyPlane(vertices, count, reinterpret_cast<SPolyRecord*>(r));
        const int64_t size = modelRecordSize(r);
        if (size <= 0) break;
        r += size;
    }
}
