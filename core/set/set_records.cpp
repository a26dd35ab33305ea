/*
 * Parses camera and light records from a set's text and carries them into the engine's view and
 * light objects. The read methods consume fields strictly in file order, with the version deciding
 * which fields and comment lines exist, so a skipped or reordered call would shift everything
 * after it. Defaults come from reset and stay where an older version has no field. For a light,
 * create makes the engine object and fetches the filter handles, updateEngineLight copies
 * placement and shape, and process advances the clocks and filter index kept in the record by the
 * frame time.
 */
#include "core/set/set_records.h"

#include "core/base/console.h"
#include "core/base/fatal.h"
#include "core/base/game_state.h"
#include "core/camera/light_buffer.h"
#include "core/light/filter.h"
#include "core/math/matrix.h"
#include "core/set/set.h"
#include "core/set/set_text.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Angles are written x, z, y.
void readAngles(CSetText& text, CVector* angles) {
    float a[3];
    // The target is written only when all three numbers parse, so an earlier default survives a
    // failed read.
    if (text.floats(a, 3)) *angles = CVector(a[0], a[2], a[1]);
}

void readVector(CSetText& text, CVector* v) {
    float a[3];
    if (text.floats(a, 3)) *v = CVector(a[0], a[1], a[2]);
}

// Frame time in 16.16, so 0.5 gives 32768. The negated test also turns NaN into 0, and the upper
// clamp keeps the cast within the range of int32_t.
int32_t frameTimeFixed() {
    const float t = gGameState->frameTime * 65536.0f;
    if (!(t > -2147483648.0f)) return 0;
    if (t >= 2147483647.0f) return INT32_MAX;
    return static_cast<int32_t>(t);
}

// 16.16 offset plus time x speed, wrapping as 32 bits.
int32_t scroll(int32_t offset, int32_t time, int32_t speed) {
    // The product needs 64 bits: time 32768 (0.5) at speed 131072 (2.0) gives a step of 65536, or
    // 1.0. The unsigned addition below keeps the wrap well defined.
    const int64_t step = (static_cast<int64_t>(time) * speed) >> 16;
    return static_cast<int32_t>(static_cast<uint32_t>(offset) + static_cast<uint32_t>(step));
}

} // namespace

void readFogBlock(CSetText& text, SFogBlock* fog, int version) {
    text.comment();
    int rgb[3];
    if (text.ints(rgb, 3)) {
        fog->fogR = rgb[0];
        fog->fogG = rgb[1];
        fog->fogB = rgb[2];
    }
    text.comment();
    text.floats(fog->fogVel, 3);
    text.floats(fog->fogScalars, 2);
    // Versions before 26 carry no temperature and keep this value.
    fog->temperature = 50.0f;
    if (version >= 26) text.floats(&fog->temperature, 1);
}

void readFogParams(SFogSettings* settings, CSetText& text, int version) {
    readFogBlock(text, settings, version);
}

// The list pointer must be null before reset runs, because reset deletes whatever it points to.
C3DSCamera::C3DSCamera() : pvsCount(0), pvsList(nullptr) {
    reset();
}

C3DSCamera::~C3DSCamera() {
    freePvsList();
}

void C3DSCamera::freePvsList() {
    delete[] pvsList;
    pvsList = nullptr;
    pvsCount = 0;
}

void C3DSCamera::reset() {
    freePvsList();
    std::memset(name, 0, sizeof name);
    position = angles = CVector(0, 0, 0);
    std::memset(viewMatrix, 0, sizeof viewMatrix);
    ambient = 0.0f;
    cameraGroup = 0;
    fog = SFogBlock();
    reverbPreset = 0;
    directorGroup = 0;
    enabled = 0;
    fieldOfView = 28.0f;
    viewBoxMin = CVector(-300, -300, 0);
    viewBoxMax = CVector(300, 300, 300);
    panning = 0;
    useSetEnvironment = 1;
}

// The set's own fog has to be read before its cameras, since a camera that uses the set's
// environment takes a copy of it here, not a reference. Ambient, groups and the PVS list are not
// part of this block and keep their values.
void C3DSCamera::read(CSetText& text, int version, const SFogBlock& setFog) {
    const bool comments = version >= 11;
    if (comments) text.comment();
    text.name(name, sizeof name);
    if (comments) text.comment();
    readVector(text, &position);
    if (comments) text.comment();
    readAngles(text, &angles);
    if (comments) text.comment();
    text.floats(&fieldOfView, 1);
    text.comment();
    for (int row = 0; row < 3; ++row)
        text.floats(viewMatrix + row * 3, 3);
    // Versions before 18 have no such flag, so their cameras take the set's fog.
    useSetEnvironment = 1;
    if (version >= 18) text.ints(&useSetEnvironment, 1);
    if (useSetEnvironment)
        fog = setFog;
    else
        readFogBlock(text, &fog, version);
    if (version >= 23) {
        text.comment();
        readVector(text, &viewBoxMin);
        readVector(text, &viewBoxMax);
        text.comment();
        text.ints(&reverbPreset, 1);
    }
    if (version == 27) {
        text.comment();
        int flag = 0;
        text.ints(&flag, 1);
        if (flag) FATAL("Panning cameras not supported, bucko!");
    }
    panning = 0;
}

// Replaces the camera's PVS list with the one in the text. The stored count is the number of
// entries actually read, not the number announced: a count of 10 followed by 7 readable lines
// gives 7. With no entries the list stays null and the count 0.
void C3DSCamera::readPvsList(CSetText& text) {
    int count = 0;
    text.ints(&count, 1);
    if (count < 0) FATAL("%s: PVS list count %d is negative", text.fileName(), count);
    freePvsList();
    std::vector<int32_t> entries;
    // Grown as lines arrive, so a count the file cannot hold costs nothing.
    entries.reserve(static_cast<size_t>(count < 4096 ? count : 4096));
    for (int i = 0; i < count; ++i) {
        int cube = 0;
        if (!text.ints(&cube, 1)) break;
        entries.push_back(cube);
    }
    if (entries.empty()) return;
    pvsList = new (std::nothrow) int32_t[entries.size()];
    if (!pvsList) FATAL("Out of memory for pvsList - %d", count);
    std::memcpy(pvsList, entries.data(), entries.size() * sizeof(int32_t));
    pvsCount = static_cast<int32_t>(entries.size());
}

// Compacts the list in place, keeping the order of entries in 0..cubeCount-1. With 100 cubes, {3,
// 900, 5} becomes {3, 5} and the count drops to 2; the allocation keeps its size.
void C3DSCamera::dropPvsOutside(int cubeCount) {
    int kept = 0;
    for (int i = 0; i < pvsCount; ++i)
        if (pvsList[i] >= 0 && pvsList[i] < cubeCount) pvsList[kept++] = pvsList[i];
    if (kept == pvsCount) return;
    if (gConsole)
        gConsole->printf("Camera %s: %d PVS entries outside the grid dropped\n", name, pvsCount - kept);
    pvsCount = kept;
}

// Copies the record into the live view. The ambient level is applied before the console checks,
// which only report and never clamp it.
void C3DSCamera::apply(CVantorCamera* view) const {
    if (panning) FATAL("C3DSCamera::apply - shouldn't ever do this on panning camera '%s'!", name);
    view->position = position;
    std::memcpy(view->orientation.m, viewMatrix, sizeof view->orientation.m);
    view->orientationExtra = viewMatrix[9];
    view->fieldOfView = fieldOfView;
    std::memcpy(view->name, name, sizeof view->name);
    view->setAmbientLight(ambient);
    if (gConsole) {
        if (ambient < gSet->defaultAmbient) gConsole->printf("Ambient set low by script\n");
        if (ambient > 0.25f) gConsole->printf("Ambient set ridiculously high\n");
    }
}

int C3DSCamera::isInViewBox(const CVector& point, float r) const {
    CMatrix m;
    std::memcpy(m.m, viewMatrix, sizeof m.m);
    // The transposed matrix undoes the camera's rotation, provided its rows are orthonormal, and
    // so gives the point in camera space.
    const CVector local = m.transformTransposed(point - position);
    // Each axis is widened by r, with touching edges counted as inside. Against a minimum x of
    // -300, a local x of -305 with r 10 passes, as -295 is not below -300. A sphere just off a
    // corner can pass too, so this is a coarse test.
    return local.x + r >= viewBoxMin.x && local.x - r <= viewBoxMax.x && local.y + r >= viewBoxMin.y &&
           local.y - r <= viewBoxMax.y && local.z + r >= viewBoxMin.z && local.z - r <= viewBoxMax.z;
}

void C3DSLight::reset() {
    // Clearing the raw bytes also zeroes the clocks, filter handles and visibility table. It
    // requires that the record holds no virtual functions or members that own memory.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    shadowMapWidth = shadowMapHeight = 256;
    // An on time of 1.0 or more means steady light, as process blinks only below that.
    blinkOnTime = blinkPeriod = 1.0f;
    fieldOfView = 28.0f;
    depthScale = 1.0f;
    spread = 1.0f;
    filterKind = 1;
}

void C3DSLight::read(CSetText& text, int version) {
    const bool comments = version >= 11;
    auto c = [&]() {
        if (comments) text.comment();
    };
    c();
    text.restOfLine(name, sizeof name);
    c();
    readVector(text, &position);
    c();
    readAngles(text, &angles);
    c();
    text.floats(&fieldOfView, 1);
    if (version >= 21) {
        text.comment();
        text.floats(&depthScale, 1);
    }
    if (version >= 22) {
        text.comment();
        text.floats(&spread, 1);
    }
    c();
    text.ints(&type, 1);
    c();
    float values[5];
    // The line holds three colour values, then colorExtra, then the radius.
    if (text.floats(values, 5)) {
        std::memcpy(color, values, sizeof color);
        colorExtra = values[3];
        radius = values[4];
    }
    c();
    int size[2];
    if (text.ints(size, 2)) {
        shadowMapWidth = size[0];
        shadowMapHeight = size[1];
    }
    c();
    int count = 0;
    text.ints(&count, 1);
    // Checked before the loop below writes into the fixed filter arrays.
    if (count < 0 || count > kMaxLightFilters)
        FATAL("%s: light '%s' has %d filters (at most %d)", text.fileName(), name, count, kMaxLightFilters);
    if (version >= 9) {
        c();
        text.ints(&filterKind, 1);
    }
    filterCount = count;
    for (int i = 0; i < count; ++i) {
        if (version >= 16)
            text.floatIntName(&filterTimes[i], &filterShifts[i], filterNames[i], sizeof filterNames[i]);
        else
            text.floatName(&filterTimes[i], filterNames[i], sizeof filterNames[i]);
    }
    c();
    text.ints(&currentFilter, 1);
    // Index 0 is accepted even with no filters, since process looks at the index only when
    // filterCount is above 0.
    if (currentFilter < 0 || (currentFilter >= filterCount && currentFilter != 0)) {
        if (gConsole)
            gConsole->printf("%s: light '%s' first filter frame %d outside its filters\n", text.fileName(),
                             name, currentFilter);
        currentFilter = 0;
    }
    if (version >= 19) {
        text.comment();
        int scrollValues[5];
        if (text.ints(scrollValues, 5)) {
            filterAnimated = scrollValues[0];
            scrollSpeedU = scrollValues[1];
            scrollSpeedV = scrollValues[2];
            scrollOffsetU = scrollValues[3];
            scrollOffsetV = scrollValues[4];
        }
    }
    c();
    float blink[2];
    if (text.floats(blink, 2)) {
        blinkOnTime = blink[0];
        blinkPeriod = blink[1];
    }
    text.comment();
    std::memset(visibleFrom, 0, sizeof visibleFrom);
    std::memset(screenBox, 0, sizeof screenBox);
    // From version 11 the list is sparse: each line names a camera and gives its screen box, and
    // unlisted cameras stay not visible. A camera listed twice keeps the later box.
    if (version >= 11) {
        int entries = 0;
        text.ints(&entries, 1);
        for (int i = 0; i < entries; ++i) {
            int entry[5];
            if (!text.ints(entry, 5)) break;
            // Negative numbers are refused with the same text as those past the table.
            if (entry[0] < 0 || entry[0] >= kMaxSetCameras)
                FATAL("Invalid camera number in visiblilty list!");
            visibleFrom[entry[0]] = 1;
            std::memcpy(screenBox[entry[0]], entry + 1, sizeof screenBox[0]);
        }
    } else {
        // Older versions have one line per camera in order, with the flag first. Before version 2
        // the line is the flag alone, so the box keeps the default 1..318 by 1..238.
        const int lines = version < 7 ? 100 : 200;
        for (int i = 0; i < lines; ++i) {
            int entry[5] = {0, 1, 318, 1, 238};
            if (!(version < 2 ? text.ints(entry, 1) : text.ints(entry, 5))) break;
            visibleFrom[i] = entry[0] != 0;
            std::memcpy(screenBox[i], entry + 1, sizeof screenBox[0]);
        }
    }
    radiusSquared = radius * radius;
    // A zero radius gets an inverse of 0 in place of a division by zero.
    inverseRadius = radius != 0.0f ? 1.0f / radius : 0.0f;
}

// Returns a new engine light that the caller owns. The filter handles are fetched here, so this
// must come before process, advanceFilter or setFilterFrame hands one to a light. Depth scale and
// spread are not set here; updateEngineLight applies them.
CVantorLight* C3DSLight::create() {
    if (shadowMapWidth < 1 || shadowMapWidth > kMaxShadowMapSize || shadowMapHeight < 1 ||
        shadowMapHeight > kMaxShadowMapSize)
        FATAL("C3DSLight::create - shadow map %d x %d outside 1..%d", shadowMapWidth, shadowMapHeight,
              kMaxShadowMapSize);
    CVantorLight* light = new (std::nothrow) CVantorLight(shadowMapWidth, shadowMapHeight);
    if (!light) FATAL("C3DSLight::create - Out of memory!");
    std::memcpy(light->name, name, sizeof light->name);
    light->init();
    light->round = filterCount == 0 ? 1 : filterKind;
    light->position = position;
    light->orientation.fromEulerAngles(angles);
    light->fieldOfView = fieldOfView;
    for (int i = 0; i < filterCount; ++i)
        filterHandles[i] = gFilterCache.getFilter(filterNames[i], filterKind);
    return light;
}

void C3DSLight::updateEngineLight(CVantorLight* light) const {
    light->position = position;
    light->orientation.fromEulerAngles(angles);
    light->fieldOfView = fieldOfView;
    // Converted to 16.16, so a depth scale of 0.5 becomes 32768.
    light->verticalScale = static_cast<int32_t>(depthScale * 65536.0f);
    light->setSpread(spread);
    std::memcpy(light->name, name, sizeof light->name);
    if (filterAnimated) light->allocateFilter();
}

// Filter and blink clocks run even when the light is out of view, so its animation is in step when
// it reappears; only handing the filter to the engine light is skipped.
void C3DSLight::process(CVantorLight* light, int inView) {
    if (!light) FATAL("C3DSLight::process - NULL CVantorLight pointer!");
    const float frameTime = gGameState->frameTime;
    if (filterCount > 0) {
        const float time = filterTimes[currentFilter];
        // A frame time of 0 holds the current filter. Otherwise at most one frame is advanced per
        // call and the remainder is carried: with time 0.1, a clock of 0.09 plus 0.03 moves on and
        // leaves 0.02.
        if (time > 0.0f) {
            filterClock += frameTime;
            if (filterClock > time) {
                filterClock -= time;
                currentFilter = (currentFilter + 1) % filterCount;
            }
        }
        const int32_t step = frameTimeFixed();
        scrollOffsetU = scroll(scrollOffsetU, step, scrollSpeedU);
        scrollOffsetV = scroll(scrollOffsetV, step, scrollSpeedV);
        if (inView)
            light->setFilter(filterHandles[currentFilter], filterShifts[currentFilter], scrollOffsetU,
                             scrollOffsetV);
    }
    if (blinkOnTime < 1.0f) {
        blinkClock += frameTime;
        if (blinkClock > blinkPeriod) blinkClock -= blinkPeriod;
        // With an on time of 0.25 and a period of 1.0, the light is lit for the first quarter of
        // each cycle.
        light->on = blinkClock <= blinkOnTime;
    } else {
        light->on = 1;
    }
    // Comes last so that the set's switch overrides both the blinking and the steady case.
    if (!gSet->lightsOn) light->on = 0;
}

// Steps to the next filter at once, wrapping after the last, without touching the filter clock.
// The zero offsets apply to this call only; the record's scroll offsets are kept, and process uses
// them again.
void C3DSLight::advanceFilter(CVantorLight* light) {
    if (!light) FATAL("C3DSLight::advanceFilter - NULL CVantorLight pointer!");
    if (filterCount <= 0) return;
    currentFilter = (currentFilter + 1) % filterCount;
    light->setFilter(filterHandles[currentFilter], filterShifts[currentFilter], 0, 0);
}

// Unlike advanceFilter, a light without filters is fatal here, because no index is then valid.
void C3DSLight::setFilterFrame(int index, CVantorLight* light) {
    if (!light) FATAL("C3DSLight::advanceFilter - NULL CVantorLight pointer!");
    if (index < 0 || index >= filterCount) FATAL("C3DSLight::setFilterFrame - invalid filter frame number");
    currentFilter = index;
    light->setFilter(filterHandles[currentFilter], filterShifts[currentFilter], 0, 0);
}

// Appends a filter to the end of the cycle and fetches its handle immediately, using the record's
// current filterKind. The filter being shown does not change.
void C3DSLight::addFilter(const char* filterName, float frameTime, int shift) {
    if (filterCount >= kMaxLightFilters)
        FATAL("C3DSLight::addFilter - too many filters (max is %d)", kMaxLightFilters);
    char* slot = filterNames[filterCount];
    std::strncpy(slot, filterName, sizeof filterNames[0] - 1);
    // strncpy leaves a long name unterminated, so the last byte is set by hand. The cache is then
    // asked for the shortened name, the same one create would use.
    slot[sizeof filterNames[0] - 1] = 0;
    filterTimes[filterCount] = frameTime;
    filterShifts[filterCount] = shift;
    filterHandles[filterCount] = gFilterCache.getFilter(slot, filterKind);
    ++filterCount;
}
