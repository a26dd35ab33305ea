/*
 * Looks up ground materials and runs a wrapping height-field terrain: loading its cells, answering
 * height and normal queries, and drawing the part near the camera. Loading fills one cell array,
 * which the queries and the renderer then read through the same wrapping accessor. Each cell is
 * two triangles whose diagonal alternates with the parity of column plus row, and the height,
 * normal and drawing code must agree on that split or objects would not sit on the ground that is
 * seen. Queries work without cells, giving height 0 and a straight-up normal, and drawing then
 * does nothing.
 */
#include "core/ground/ground.h"

#include "core/base/console.h"
#include "core/base/fatal.h"
#include "engine/2d/display_list.h"
#include "engine/file/file.h"
#include "engine/fixed/fixed_view.h"
#include "engine/render/texture_list.h"
#include "engine/seams/render_seams.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

CGround gGround;

namespace {

struct SGroundTypeRow {
    const char* name;
    const char* footstep;
    int colour;
};

// Values 0..14; others answer as the last row.
constexpr SGroundTypeRow kGroundTypes[] = {
    {"DEFAULT", "dirt", 253}, {"NONE", "dirt", 5},    {"CONCRETE", "rock", 248}, {"DIRT", "dirt", 2},
    {"GRASS", "dirt", 250},   {"METAL", "dirt", 248}, {"WATER", "dirt", 4},      {"WOOD", "wood", 3},
    {"MARBLE", "dirt", 6},    {"MUD", "dirt", 1},     {"CARPET", "dirt", 249},   {"DEFAULT", "dirt", 1},
    {"GLASS", "dirt", 252},   {"GRAVEL", "dirt", 7},  {"LEAVES", "leaves", 253},
};
constexpr SGroundTypeRow kOtherGroundType = {"DEFAULT", "dirt", 253};

// Type 0 takes the fallback branch along with negative and too large values; the fallback row
// holds the same values as row 0, so the answer matches the table.
const SGroundTypeRow& groundRow(int type) {
    return type >= 1 && type <= 14 ? kGroundTypes[type] : kOtherGroundType;
}

// Reads from the current position in 4096-byte pieces until fread returns 0, so a read error ends
// the data just as the end of the file does. The caller still owns the file and closes it.
std::vector<uint8_t> readWhole(std::FILE* file) {
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    return bytes;
}

constexpr int kFirstGroundSlot = 32;
constexpr int kGroundRenderMode = 589;

} // namespace

const char* groundTypeName(int type) {
    return groundRow(type).name;
}

const char* footstepSurfaceName(int type) {
    return groundRow(type).footstep;
}

int groundTypeDebugColour(int type) {
    return groundRow(type).colour;
}

std::FILE* eopen(const char* directory, const char* name, const char* extension, const char* mode) {
    char buffer[80];
    if (std::strlen(name) >= sizeof buffer) FATAL("eopen - Cannot open file");
    std::strcpy(buffer, name);
    // The first dot counts, so with extension "clr" both "train.raw" and "train.v2.raw" become
    // "train.clr".
    char* dot = std::strchr(buffer, '.');
    if (!dot) FATAL("eopen - ext not found!");
    // Counts the characters up to and including the dot plus the new extension; reaching 80 would
    // leave no room for the terminating zero.
    if (static_cast<size_t>(dot + 1 - buffer) + std::strlen(extension) >= sizeof buffer)
        FATAL("eopen - Cannot open file");
    std::strcpy(dot + 1, extension);
    std::FILE* file = openFile(directory, buffer, mode);
    if (!file) FATAL("eopen - Cannot open file");
    return file;
}

// Both pointers are nulled after deletion, so init and the destructor can call this again without
// a double delete.
void CGround::release() {
    delete[] cells;
    cells = nullptr;
    delete textures;
    textures = nullptr;
}

void CGround::init() {
    release();
    // The size comes from the current width and height, and cell() indexes with the masks, so
    // dimensions and masks must be changed together and before this allocation.
    cells = new (std::nothrow) SGroundCell[static_cast<size_t>(width) * static_cast<size_t>(height)]();
    if (!cells) FATAL("CGround::init - Out of memory");
    textures = new (std::nothrow) CTextureList;
    if (!textures) FATAL("CGround::init - Out of memory2");
}

// Needs cells already allocated for width times height. Each of them is written, so nothing from
// an earlier load remains.
void CGround::readCells(const uint8_t* raw, size_t rawSize, const uint8_t* clr, size_t clrSize,
                        const char* name) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        // The largest byte gives 255 * 128 = 32640, which still fits in int16_t.
        cells[i].height = static_cast<int16_t>(i < rawSize ? raw[i] * 128 : 0);
        // Two bytes per cell, low byte first: 0x05 0x01 gives 261. Both bytes must be present, so
        // an odd last byte is ignored.
        cells[i].texture = static_cast<int16_t>(i * 2 + 1 < clrSize ? clr[i * 2] | (clr[i * 2 + 1] << 8) : 0);
    }
    if (gConsole && rawSize < count)
        gConsole->printf("%s: height file short, the rest of the ground is 0\n", name);
    if (gConsole && clrSize < count * 2)
        gConsole->printf("%s: texture file short, the rest of the ground is 0\n", name);
}

void CGround::load(const char* name) {
    // Existing cells and texture list are reused by a later load; init runs when either is
    // missing.
    if (!cells || !textures) init();
    std::FILE* file = eopen("data", name, "raw", "rb");
    const std::vector<uint8_t> raw = readWhole(file);
    std::fclose(file);
    file = eopen("data", name, "clr", "rb");
    const std::vector<uint8_t> clr = readWhole(file);
    std::fclose(file);
    readCells(raw.data(), raw.size(), clr.data(), clr.size(), name);
    textures->load(name);
}

// With the default cell size s is 2048, so x = 5120 gives column 2 and fraction 32768, half a
// cell. Negative input wraps: x = -1 becomes 0xFFFFFFFF, which lands in column 255 near its far
// edge. Masking with s - 1 requires s to be a power of two.
CGround::SGroundPoint CGround::locate(int32_t z, int32_t x) const {
    const uint32_t s = static_cast<uint32_t>(cellSize) * 256;
    const uint32_t ux = static_cast<uint32_t>(x), uz = static_cast<uint32_t>(z);
    SGroundPoint at;
    at.column = static_cast<int>((ux / s) & static_cast<uint32_t>(widthMask));
    at.row = static_cast<int>((uz / s) & static_cast<uint32_t>(heightMask));
    at.fx = static_cast<int32_t>((static_cast<uint64_t>(ux & (s - 1)) << 16) / s);
    at.fz = static_cast<int32_t>((static_cast<uint64_t>(uz & (s - 1)) << 16) / s);
    return at;
}

int32_t CGround::getHeight(int32_t z, int32_t x) {
    if (!cells) return 0;
    const SGroundPoint at = locate(z, x);
    const int c = at.column, r = at.row;
    const int32_t fx = at.fx, fz = at.fz;
    // Corner offsets go through cell(), so the last column and row interpolate towards the first
    // ones.
    auto H = [&](int dc, int dr) { return static_cast<int32_t>(cell(c + dc, r + dr).height) * heightScale; };
    if ((c & 1) == (r & 1)) {
        // Starts at the near corner and walks along the triangle's two straight edges. With corner
        // heights 0, 1280 at (1, 0) and 2560 at (1, 1), fx a half and fz a quarter, the result is
        // 640 + 320 = 960.
        if (fz < fx) return H(0, 0) + fm(fx, H(1, 0) - H(0, 0)) + fm(fz, H(1, 1) - H(1, 0));
        return H(0, 0) + fm(fz, H(0, 1) - H(0, 0)) + fm(fx, H(1, 1) - H(0, 1));
    }
    // Here the diagonal joins (1, 0) and (0, 1), so x is measured back from the right edge and fz
    // < gx picks the triangle holding (0, 0).
    const int32_t gx = 65536 - fx;
    if (fz < gx) return H(1, 0) + fm(fz, H(0, 1) - H(0, 0)) + fm(gx, H(0, 0) - H(1, 0));
    return H(1, 0) + fm(fz, H(1, 1) - H(1, 0)) + fm(gx, H(0, 1) - H(1, 1));
}

// Uses the same triangle choice as getHeight. Each horizontal component is the height drop across
// one cell along that axis, and y is the cell's width in the same units, so a rise of 2048 along x
// gives (-2048, 2048, 0), a 45-degree slope, before normalizing.
void CGround::getNormal(int32_t z, int32_t x, int32_t out[3]) {
    out[0] = out[2] = 0;
    out[1] = 65535;
    if (!cells) return;
    const SGroundPoint at = locate(z, x);
    const int c = at.column, r = at.row;
    const int32_t fx = at.fx, fz = at.fz;
    auto H = [&](int dc, int dr) { return static_cast<int32_t>(cell(c + dc, r + dr).height) * heightScale; };
    int32_t n[3];
    if ((c & 1) == (r & 1)) {
        if (fz < fx) {
            n[0] = H(0, 0) - H(1, 0);
            n[2] = H(1, 0) - H(1, 1);
        } else {
            n[0] = H(0, 1) - H(1, 1);
            n[2] = H(0, 0) - H(0, 1);
        }
    } else if (fz < 65536 - fx) {
        n[0] = H(0, 0) - H(1, 0);
        n[2] = H(0, 0) - H(0, 1);
    } else {
        n[0] = H(0, 1) - H(1, 1);
        n[2] = H(1, 0) - H(1, 1);
    }
    n[1] = cellSize * 256;
    normalizeFixedVectorFP(n);
    std::memcpy(out, n, sizeof n);
}

void CGround::render() {
    sentCells = 0;
    if (!cells) return;
    const int32_t s = cellSize * 256;
    int32_t eye[3];
    getCameraPosition(eye);
    auto cellOf = [&](int64_t v) {
        int64_t q = v / s;
        // Division truncates towards zero, so without this step -1 would share cell 0 with +1.
        if (v < 0) --q;
        return static_cast<int32_t>(q);
    };
    originColumn = cellOf(eye[0]);
    originRow = cellOf(eye[2]);

    // The view pyramid's apex and its four corners at the far depth, in world cells around the origin
    // (camera space is V transposed times world space).
    const int64_t depth = static_cast<int64_t>(viewHalfDepth) * s;
    // The view rotation carries the projection's scale: the view's sides are x = +-z and y = +-z.
    const int64_t spreadX = depth, spreadY = depth;
    // Starting at 0 keeps the camera's own cell, the pyramid's apex, inside the ranges. The box
    // around apex and corners then covers the whole pyramid.
    int32_t lowC = 0, highC = 0, lowR = 0, highR = 0;
    for (int corner = 0; corner < 4; ++corner) {
        // 64-bit because the default depth of 30 * 2048 = 61440 times a 16.16 factor near 1
        // already exceeds 32 bits.
        const int64_t local[3] = {corner & 1 ? spreadX : -spreadX, corner & 2 ? spreadY : -spreadY, depth};
        int64_t world[3];
        for (int a = 0; a < 3; ++a)
            world[a] = eye[a] + ((gFixedView.inverseV[a] * local[0] + gFixedView.inverseV[3 + a] * local[1] +
                                  gFixedView.inverseV[6 + a] * local[2]) >>
                                 16);
        lowC = std::min(lowC, cellOf(world[0]) - originColumn);
        highC = std::max(highC, cellOf(world[0]) - originColumn);
        lowR = std::min(lowR, cellOf(world[2]) - originRow);
        highR = std::max(highR, cellOf(world[2]) - originRow);
    }
    // Two spare cells are added on each side, then the range is clamped to the view half sizes,
    // which also bounds the vertex slots used below.
    columnRange[0] = std::max(lowC - 2, -viewHalfWidth);
    columnRange[1] = std::min(highC + 2, viewHalfWidth);
    rowRange[0] = std::max(lowR - 2, -viewHalfDepth);
    rowRange[1] = std::min(highR + 2, viewHalfDepth);

    // By default a row has 62 vertices, columns -30 to 31, and slots run from 32 to 3875. The
    // stride comes from the half depth while columns span the half width, so the width must not
    // exceed the depth or rows would share slots.
    const int rowStride = 2 * viewHalfDepth + 2;
    auto slotOf = [&](int column, int row) {
        return rowStride * (row + viewHalfDepth) + column + viewHalfWidth + kFirstGroundSlot;
    };
    // Goes one past each range because the last cells need their far corners.
    for (int row = rowRange[0]; row <= rowRange[1] + 1; ++row)
        for (int column = columnRange[0]; column <= columnRange[1] + 1; ++column) {
            const int wc = originColumn + column, wr = originRow + row;
            // The position uses the unwrapped column and row while the height lookup wraps, so the
            // terrain repeats endlessly around the camera.
            const int32_t p[3] = {wc * s, cell(wc, wr).height * heightScale, wr * s};
            const int slot = slotOf(column, row);
            SRenderVertex& v = gRenderVertices[slot];
            int32_t camera[3];
            worldToCamera(p, camera);
            v.x = camera[0];
            v.y = camera[1];
            v.z = camera[2];
            projectVertex(slot);
            v.shade = v.green = v.blue = 0x3FFF;
            // Fog grows linearly with depth: 15 cells away, 30720 * 256 / 240 = 32768, and at 30
            // cells it reaches the 0xFFFF cap. Points at or behind the camera get none.
            const int64_t fog = v.z <= 0 ? 0 : static_cast<int64_t>(v.z) * 256 / (cellSize * viewHalfWidth);
            v.fog = static_cast<int32_t>(std::min<int64_t>(fog, 0xFFFF));
        }

    rendererSetScreenSpaceCulling(true);
    auto drawRow = [&](int row) {
        for (int column = columnRange[0]; column <= columnRange[1]; ++column) {
            vertexSlots[0] = slotOf(column, row);
            vertexSlots[1] = slotOf(column + 1, row);
            vertexSlots[2] = slotOf(column + 1, row + 1);
            vertexSlots[3] = slotOf(column, row + 1);
            // A bit survives when all four corners have it, so a cell is skipped when its corners
            // share both the outside flag and a low-byte bit. Corners outside with no such bit in
            // common still send the cell.
            uint32_t common = 0xFFFFFFFFu;
            for (int slot : vertexSlots)
                common &= static_cast<uint32_t>(gRenderVertices[slot].screenX);
            if ((common & kClipOutside) && (common & 0xFF)) continue;
            const int wc = originColumn + column, wr = originRow + row;
            if (textures) textures->selectTexture(cell(wc, wr).texture);
            const int32_t u[4] = {8 << 16, 248 << 16, 248 << 16, 8 << 16};
            const int32_t w[4] = {8 << 16, 8 << 16, 248 << 16, 248 << 16};
            // Neighbouring cells share vertex slots but need different coordinates: one vertex is
            // the right edge (248) of one cell and the left edge (8) of the next. They are
            // therefore rewritten just before each cell's polygons.
            for (int i = 0; i < 4; ++i) {
                gRenderVertices[vertexSlots[i]].u = u[i];
                gRenderVertices[vertexSlots[i]].v = w[i];
            }
            const SFacePlane none{0, 0, 0, 0};
            // Split along the diagonal from (c, r) when column and row share their parity.
            if ((wc & 1) == (wr & 1)) {
                const int a[3] = {vertexSlots[0], vertexSlots[1], vertexSlots[2]};
                const int b[3] = {vertexSlots[0], vertexSlots[2], vertexSlots[3]};
                rendererTexturedPoly(3, a, none, kGroundRenderMode);
                rendererTexturedPoly(3, b, none, kGroundRenderMode);
            } else {
                // The other diagonal, from (c + 1, r) to (c, r + 1), matching the second half of
                // getHeight.
                const int a[3] = {vertexSlots[0], vertexSlots[1], vertexSlots[3]};
                const int b[3] = {vertexSlots[1], vertexSlots[2], vertexSlots[3]};
                rendererTexturedPoly(3, a, none, kGroundRenderMode);
                rendererTexturedPoly(3, b, none, kGroundRenderMode);
            }
            ++sentCells;
        }
    };
    // Rows are drawn from both ends of the range towards the camera's row, which comes last, so
    // nearer rows go over farther ones.
    for (int row = rowRange[0]; row <= -1; ++row)
        drawRow(row);
    for (int row = rowRange[1]; row >= 0; --row)
        drawRow(row);
    rendererSetScreenSpaceCulling(false);
}
