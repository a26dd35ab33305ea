// Ground types (the material code of every world triangle: names, footstep words, debug colours) and
// gGround, the wrapping 256 x 256 height-field terrain of the train ride: heights from "<name>.raw",
// texture indices from "<name>.clr", textures from "<name>.tex", drawn around the camera.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class CTextureList;

const char* groundTypeName(int type);
const char* footstepSurfaceName(int type);
int groundTypeDebugColour(int type);

// Opens directory\name with the text after its first '.' replaced by extension. Fatal: a name of 80
// characters or more ("eopen - Cannot open file"), no '.' ("eopen - ext not found!"), or no such file.
std::FILE* eopen(const char* directory, const char* name, const char* extension, const char* mode);

struct SGroundCell {
    int16_t height;  // 1/256 units: a height-file byte times 128
    int16_t texture; // index into the texture list
};

class CGround {
  public:
    int32_t width = 256, height = 256;
    int32_t widthMask = 255, heightMask = 255;
    int32_t viewHalfWidth = 30, viewHalfDepth = 30;
    int32_t cellSize = 8;
    int32_t heightScale = 1;
    SGroundCell* cells = nullptr;
    CTextureList* textures = nullptr;
    int32_t originColumn = 0, originRow = 0;
    int32_t columnRange[2] = {0, 0}, rowRange[2] = {0, 0}; // relative to the origin, inclusive
    int32_t vertexSlots[4] = {};

    CGround() = default;
    ~CGround() { release(); }
    CGround(const CGround&) = delete;
    CGround& operator=(const CGround&) = delete;

    // Releases, then allocates the cells (zeroed) and an empty texture list.
    void init();
    void release();
    // Reads data\<name .raw>, data\<name .clr> and the texture list. A short file leaves the rest of its
    // cells zero, with a console line.
    void load(const char* name);
    // The checked core over the two files' bytes; the texture list is not touched.
    void readCells(const uint8_t* raw, size_t rawSize, const uint8_t* clr, size_t clrSize, const char* name);
    SGroundCell& cell(int column, int row) {
        return cells[(row & heightMask) * width + (column & widthMask)];
    }
    // z and x in 1/256 units (taken as unsigned); the result in 1/256 units.
    int32_t getHeight(int32_t z, int32_t x);
    // The unit normal (length 65535) of the triangle under the point.
    void getNormal(int32_t z, int32_t x, int32_t out[3]);
    // Draws the cells around the camera of the fixed-point layer that its view can see.
    void render();
    // How many cells the last render sent to the renderer.
    int sentCellCount() const { return sentCells; }

  private:
    // The cell under a point and the point's place inside it (16.16 fractions).
    struct SGroundPoint {
        int column, row;
        int32_t fx, fz;
    };
    SGroundPoint locate(int32_t z, int32_t x) const;
    int sentCells = 0;
};

extern CGround gGround;
