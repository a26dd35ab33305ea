// The set's load: the set file's text in its versions, then the geometry, thumbnails and set model.
#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/path/path_map.h"
#include "core/path/world_grid.h"
#include "core/set/loading_indicator.h"
#include "core/set/set.h"
#include "core/set/set_model.h"
#include "core/set/set_text.h"
#include "core/set/train_ground.h"
#include "core/set/water.h"
#include "core/set/zthumb.h"
#include "engine/2d/buffer_ops.h"
#include "engine/2d/draw2d.h"
#include "engine/2d/font2d.h"
#include "support/message/message.h"
#include "support/stream/stream.h"
#include "wincore/display/frame_buffer.h"
#include "wincore/input.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// The comparison ignores case and stops at the prefix's length, so "NDUN2" starts with "ndun". An
// empty prefix matches every text.
bool startsWith(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

struct SPrefixValue {
    const char* prefix;
    int value;
};

// Later matches override earlier ones.
int valueByPrefix(const char* geometry, int start, const SPrefixValue* table, int count) {
    int value = start;
    for (int i = 0; i < count; ++i)
        if (startsWith(geometry, table[i].prefix)) value = table[i].value;
    return value;
}

constexpr SPrefixValue kRoomTypeByPrefix[] = {
    {"mauso", 2}, {"h109", 0}, {"smill", 3}, {"pier59", 0}, {"ndun", 3}};
constexpr SPrefixValue kGroundTypeByPrefix[] = {{"mauso", 8},  {"h109", 3},   {"smill", 2},
                                                {"pier59", 7}, {"castle", 2}, {"ndun", 8}};

// The name part of a path: no directory, no extension.
bool namePartIs(const char* path, const char* expected) {
    const char* start = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
    // The search starts after the last separator, so a dot in a directory name is not taken for
    // the extension. "maps.old\train.geo" gives the five characters "train"; with no dot the whole
    // rest counts.
    const char* dot = std::strrchr(start, '.');
    const size_t length = dot ? static_cast<size_t>(dot - start) : std::strlen(start);
    return length == std::strlen(expected) && strncasecmp(start, expected, length) == 0;
}

// A name from data that becomes a file name stays a plain name in its folder.
bool isPlainName(const char* name) {
    if (!*name || std::strstr(name, "..")) return false;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') return false;
    return true;
}

// Takes three rows: centre, half extents, angles. A row that floats() turns down leaves centre or
// half extents as the caller set them, so callers assign a fresh box first; the angles then fall
// back to zero.
void readBox(CSetText& text, SSetBox* box) {
    float v[3];
    if (text.floats(v, 3)) box->centre = CVector(v[0], v[1], v[2]);
    if (text.floats(v, 3)) box->halfExtents = CVector(v[0], v[1], v[2]);
    CVector angles(0, 0, 0);
    if (text.floats(v, 3)) angles = CVector(v[0], v[2], v[1]); // written x, z, y
    box->orientation.fromEulerAngles(angles);
}

// The counts come from the file and drive loops that write into fixed arrays, so each is checked
// before its loop. Zero and the limit itself pass.
void checkCount(const char* fileName, const char* what, int count, int limit) {
    if (count < 0 || count > limit) FATAL("%s: %d %s (at most %d)", fileName, count, what, limit);
}

} // namespace

// The transposed rotation is the inverse, so it turns the offset from the centre into the box's
// own axes, where three range tests are enough. The faces belong to the box: with a half extent of
// 2, a local x of -2 is still inside.
bool SSetBox::contains(const CVector& p) const {
    const CVector local = orientation.transformTransposed(p - centre);
    return std::fabs(local.x) <= halfExtents.x && std::fabs(local.y) <= halfExtents.y &&
           std::fabs(local.z) <= halfExtents.z;
}

// Reads by position: each value is known only by its place, so rows that are no longer used must
// still be consumed, and the version gates must stay in file order. Defaults are assigned before
// each gate, so an older file does not inherit the previous set's values. geometryFile must have
// room for 32 bytes, since the whole buffer is copied.
void CVantorSet::readSetFile(CInStream* in, const char* fileName, char* geometryFile) {
    CSetText text(in, fileName);
    int v = 0;
    text.ints(&v, 1);
    version = v;
    float ignoredFloat = 0;
    char ignoredName[256];
    text.floats(&ignoredFloat, 1);
    text.name(ignoredName, sizeof ignoredName);
    char geometry[32] = {};
    text.name(geometry, sizeof geometry);
    std::memcpy(geometryFile, geometry, sizeof geometry);
    text.floats(&defaultAmbient, 1);

    // The default direction has length 1, as three squares of 1/3 add up to 1. The zero intensity
    // keeps the sun out of both the light buffer and the vertex light until a file of version 30
    // or later gives one.
    const float k = 1.0f / std::sqrt(3.0f);
    sunDirection = CVector(-k, -k, -k);
    sunIntensity = 0.0f;
    if (v >= 30) {
        float sun[4];
        if (text.floats(sun, 4)) {
            sunDirection = CVector(sun[0], sun[1], sun[2]);
            sunIntensity = sun[3];
        }
    }
    if (v == 0)
        for (int i = 0; i < 3; ++i)
            text.comment();
    fog = SFogBlock();
    if (v >= 17) {
        readFogBlock(text, &fog, v);
    } else {
        // Before version 17 the fog is spread over separate rows. The first number of the colour
        // row and the last two of the scalar row are read and dropped.
        text.comment();
        int colour[4];
        if (text.ints(colour, 4)) {
            fog.fogR = colour[1];
            fog.fogG = colour[2];
            fog.fogB = colour[3];
        }
        text.comment();
        text.floats(fog.fogVel, 3);
        float scalars[4];
        if (text.floats(scalars, 4)) {
            fog.fogScalars[0] = scalars[0];
            fog.fogScalars[1] = scalars[1];
        }
    }
    text.comment();
    float water[2];
    if (text.floats(water, 2)) {
        gWater.level = water[0];
        gWater.tileSize = water[1];
    }
    gWaterShared.waveAmplitude = 0.25f;
    gWaterShared.waterFramePeriod = 8192;
    gWaterShared.waterScrollU = gWaterShared.waterScrollV = 0.0f;
    if (v >= 31) {
        text.comment();
        text.floatIntFloatFloat(&gWaterShared.waveAmplitude, &gWaterShared.waterFramePeriod,
                                &gWaterShared.waterScrollU, &gWaterShared.waterScrollV);
    }
    text.comment();
    text.intName(&setModelOn, setModelName, sizeof setModelName);
    // The name decides the waves just for versions below 5; from 5 on, the file's own number
    // replaces this.
    gWater.wavesOn = startsWith(geometry, "ndun") ? 1 : 0;
    if (v >= 5) {
        text.comment();
        text.ints(&gWater.wavesOn, 1);
    }
    skyOn = 1;
    if (v >= 6) {
        text.comment();
        text.ints(&skyOn, 1);
    }
    skyParam = 16384;
    std::strcpy(skyName, "NITESKY.RAW");
    if (v >= 12) text.intName(&skyParam, skyName, sizeof skyName);
    if (v >= 13) {
        text.comment();
        int ignored = 0;
        text.intName(&ignored, ignoredName, sizeof ignoredName);
    }
    weatherMode = 0;
    if (v >= 25) {
        text.comment();
        text.ints(&weatherMode, 1);
    }
    compassOffset = 0.0f;
    if (v >= 29) {
        text.comment();
        text.floats(&compassOffset, 1);
    }

    // The whole name part must match: "train.geo" turns the ground on, "train2.geo" does not.
    if (namePartIs(geometry, "train")) {
        trainGroundOn = 1;
        initTrainGround();
    } else {
        clearTrainGround();
        trainGroundOn = 0;
    }

    if (v >= 11) text.comment();
    int count = 0;
    text.ints(&count, 1);
    checkCount(fileName, "lights", count, kMaxSetLights);
    lightCount = 0;
    for (int i = 0; i < count; ++i) {
        lights[i].reset();
        lights[i].read(text, v);
        lightCount = i + 1;
    }

    if (v >= 11) text.comment();
    count = 0;
    text.ints(&count, 1);
    checkCount(fileName, "cameras", count, kMaxSetCameras);
    // Clears the previous set's cameras while their count is still known. Going from 12 cameras to
    // 5, slots 5 to 11 are reset here alone, as the loop below touches just the new ones.
    for (int i = 0; i < cameraCount; ++i)
        cameras[i].reset();
    cameraCount = 0;
    for (int i = 0; i < count; ++i) {
        cameras[i].reset();
        cameras[i].read(text, v, fog);
        cameraCount = i + 1;
    }

    roomCount = 0;
    if (v >= 1) {
        text.comment();
        defaultRoomType = 0;
        text.ints(&defaultRoomType, 1);
        count = 0;
        text.ints(&count, 1);
        checkCount(fileName, "rooms", count, kMaxSetRooms);
        for (int i = 0; i < count; ++i) {
            rooms[i] = SRoom();
            readBox(text, &rooms[i]);
            text.ints(&rooms[i].value, 1);
            roomCount = i + 1;
        }
    } else {
        // Version 0 has no room rows, so the type follows the geometry's name: "smill2" gives 3,
        // an unlisted name 0.
        defaultRoomType = valueByPrefix(geometry, 0, kRoomTypeByPrefix, std::size(kRoomTypeByPrefix));
    }

    if (v >= 3) {
        text.comment();
        defaultGroundType = 2;
        text.ints(&defaultGroundType, 1);
    } else {
        defaultGroundType = valueByPrefix(geometry, 2, kGroundTypeByPrefix, std::size(kGroundTypeByPrefix));
    }

    reverbPreset = 0;
    if (v >= 24) {
        text.comment();
        text.ints(&reverbPreset, 1);
    }

    if (v >= 4 && v <= 9) {
        text.comment();
        int blocks = 0;
        text.ints(&blocks, 1);
        // These blocks are read past and not kept. The atEnd() tests stop both loops when a count
        // is larger than what the file holds.
        for (int i = 0; i < blocks && !text.atEnd(); ++i) {
            int lines = 0;
            if (!text.quotedNameCount(&lines)) continue;
            for (int j = 0; j < lines && !text.atEnd(); ++j)
                text.comment();
        }
    }

    directorBoxCount = 0;
    if (v >= 5) {
        text.comment();
        count = 0;
        text.ints(&count, 1);
        checkCount(fileName, "director boxes", count, kMaxDirectorBoxes);
        for (int i = 0; i < count; ++i) {
            directorBoxes[i] = SVDBox();
            readBox(text, &directorBoxes[i]);
            directorBoxCount = i + 1;
        }
        groupDirectorBoxes();
    }

    if (v == 14) {
        text.comment();
        text.comment();
    }

    // The lists stand after everything else, in camera order, so they need a second pass over
    // cameras that were read above.
    if (v >= 20) {
        text.comment();
        for (int i = 0; i < cameraCount; ++i)
            cameras[i].readPvsList(text);
    }
}

// Releases what the old set held, reads the set file, then loads what the file names: geometry,
// thumbnails and set model. The order matters, because each later step uses names or counts filled
// in by readSetFile.
void CVantorSet::load(const char* path) {
    gLevelIndicator.step(translateMessage("Loading set"), 0);
    setModel().free();
    for (int i = 0; i < kMaxSetCameras; ++i)
        cameras[i].freePvsList();
    clearTrainGround();
    freeZThumbs();

    CInStreamFile in;
    // The tests run from left to right: null is caught first, and openInDir sees nothing but a
    // plain name inside "models".
    if (!path || !isPlainName(path) || !in.openInDir("models", path))
        FATAL("CVantorSet::Unable to open %s", path ? path : "");
    char geometry[32] = {};
    readSetFile(&in, path, geometry);
    in.close();

    gLevelIndicator.step(translateMessage("Loading set geometry"), 0);
    // Sets that share a geometry keep the loaded grid, and just the actor volumes are reset. A new
    // geometry resets the path maps as well, even when its load failed.
    if (strcasecmp(geometry, geometryName) != 0) {
        std::memcpy(geometryName, geometry, sizeof geometryName);
        if (!isPlainName(geometry) || !gWorldGrid.load(geometry)) {
            gWorldGrid.clear();
            clearFrameBuffer();
            drawString2D("Warning!  No .GEO file.  Press any key", 0, 0);
            flipScreen();
            // Keys pressed during the load are thrown away, so that an old one does not dismiss
            // the warning. Loading then goes on with an empty grid.
            flushInput();
            waitForTypedKey();
        }
        resetAllPathMaps();
    } else {
        resetActorVolumes();
    }
    // The product is taken in 64 bits, since 2048 x 2048 x 1024 cubes is already 2^32. It is
    // capped to fit the int parameter, and is 0 without a grid. The camera lists were read before
    // the geometry, so they can be checked against its size only now.
    const int64_t cubes = static_cast<int64_t>(gWorldGrid.countX) * gWorldGrid.countY * gWorldGrid.countZ;
    for (int i = 0; i < cameraCount; ++i)
        cameras[i].dropPvsOutside(gWorldGrid.cubes ? static_cast<int>(cubes < INT32_MAX ? cubes : INT32_MAX)
                                                   : 0);

    gLevelIndicator.step(translateMessage("Loading thumbs"), 0);
    loadZThumbs(zThumbFileName(geometry).c_str());

    if (setModelOn) setModel().load(setModelName);
    for (int i = 0; i < cameraCount; ++i) {
        cameras[i].ambient = defaultAmbient;
        cameras[i].cameraGroup = 0;
        cameras[i].enabled = 1;
    }
    // render() sees this after its first frame, clears the frame buffer once and resets the flag.
    setJustLoaded = 1;
}
