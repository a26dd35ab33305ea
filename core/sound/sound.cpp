/*
 * Turns sound strings into playing effects and runs the continuous sound of a set: wind, water,
 * ambience and train noise. A string is split into a name pattern and options, the pattern is
 * matched against the files listed by init, and one match is started with its options pushed
 * around the call. startGameSound resets the state that process then advances by the frame time,
 * calling updateListener first because the wind follows the openness measured there. Facts about
 * the game come through soundWorld, so the world can be swapped.
 */
#include "core/sound/sound.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/console.h"
#include "core/base/crt_rand.h"
#include "core/base/fatal.h"
#include "core/base/lent_service.h"
#include "core/math/random.h"
#include "core/sound/sound_world.h"
#include "engine/file/wildcard.h"
#include "sound/sndmain.h"

CSound gSound;

namespace {
CSoundWorld* gWorld = nullptr;

// The world before the game lends its own: no set, no camera, nothing in the way.
class CNoSoundWorld final : public CSoundWorld {
  public:
    const char* setName() override { return ""; }
    int isTrainSet() override { return 0; }
    float waterValue() override { return 0.0f; }
    int currentCameraIndex() override { return -1; }
    int roomTypeAt(const CVector&) override { return 0; }
    float ceilingHeight(const CVector& point) override { return point.y; }
    bool gridBlocks(const CVector&, const CVector&) override { return false; }
    float frameTime() override { return 0.0f; }
    bool headViewActive() override { return false; }
    bool headViewEye(CVector*, float*) override { return false; }
    bool cameraView(CVector*, float*) override { return false; }
    void screenSize(int* width, int* height) override { *width = *height = 0; }
    bool cameraPointAt(int, int, CVector*) override { return false; }
    void restartEventSounds() override {}
    void* setSource() override { return nullptr; }
};
constinit CLentWithDefault<CSoundWorld, CNoSoundWorld> gGameSoundWorld;

struct SReverbPreset {
    const char* name;
    float volume, decayTime, damping;
};
// A row's position is the index taken by setReverbPreset and returned by the picker, so inserting
// a row renumbers those after it.
const SReverbPreset kReverbPresets[kNumReverbPresets] = {
    {"OFF", 0, 0, 0},
    {"GENERIC", 0.5f, 1.493f, 0.5f},
    {"PADDEDCELL", 0.25f, 0.1f, 0},
    {"ROOM", 0.417f, 0.4f, 0.666f},
    {"BATHROOM", 0.653f, 1.499f, 0.166f},
    {"LIVINGROOM", 0.208f, 0.478f, 0},
    {"STONEROOM", 0.5f, 2.309f, 0.888f},
    {"AUDITORIUM", 0.403f, 4.279f, 0.5f},
    {"CONCERTHALL", 0.5f, 3.961f, 0.5f},
    {"CAVE", 0.5f, 2.886f, 1.304f},
    {"ARENA", 0.361f, 7.284f, 0.332f},
    {"HANGAR", 0.5f, 10, 0.3f},
    {"CARPETEDHALLWAY", 0.153f, 0.259f, 2},
    {"HALLWAY", 0.361f, 1.493f, 0},
    {"STONECORRIDOR", 0.444f, 2.697f, 0.638f},
    {"ALLEY", 0.25f, 1.752f, 0.776f},
    {"FOREST", 0.111f, 3.145f, 0.472f},
    {"CITY", 0.111f, 2.767f, 0.224f},
    {"MOUNTAINS", 0.194f, 7.841f, 0.472f},
    {"QUARRY", 1, 1.499f, 0.5f},
    {"PLAIN", 0.097f, 2.767f, 0.224f},
    {"PARKINGLOT", 0.208f, 1.652f, 1.5f},
    {"SEWERPIPE", 0.652f, 2.886f, 0.25f},
    {"UNDERWATER", 1, 1.499f, 0},
    {"DRUGGED", 0.875f, 8.392f, 1.388f},
    {"DIZZY", 0.139f, 17.234f, 0.666f},
    {"PSYCHOTIC", 0.486f, 7.563f, 0.806f},
};

constexpr float kLevelOff = 0.001f;

bool endsName(char c) {
    // '@' starts a volume and '*' a pitch, so neither can be part of a name. The cast is needed
    // because isspace is undefined for negative char values.
    return c == 0 || c == '*' || c == '@' || std::isspace(static_cast<unsigned char>(c));
}

// Moves `level` toward `target` by at most `step`.
float approach(float level, float target, float step) {
    if (level < target) return std::min(target, level + step);
    return std::max(target, level - step);
}

bool startsWith(const char* text, const char* prefix) {
    return strncasecmp(text ? text : "", prefix, std::strlen(prefix)) == 0;
}

// Keeps a loop playing at `level` while the level is above the threshold; kills it otherwise.
void keepLoop(SfxHandle* handle, float* level, const char* name) {
    if (*level > kLevelOff) {
        if (!isSfxPlaying(*handle)) *handle = startSfx(name);
        setSfxVol(*handle, *level);
    } else {
        killSfx(*handle);
        *handle = 0;
        *level = 0;
    }
}

void consoleLine(const char* format, const char* text) {
    if (gConsole) gConsole->printf(format, text);
}
} // namespace

CSoundWorld* gameSoundWorld() {
    return &gGameSoundWorld.inUse();
}
void setGameSoundWorld(CSoundWorld* lent) {
    gGameSoundWorld.lend(lent);
}
CSoundWorld* soundWorld() {
    return gWorld ? gWorld : gameSoundWorld();
}
void setSoundWorld(CSoundWorld* world) {
    gWorld = world;
}

void parseSfxName(const char* string, char* name, int size, const char** rest) {
    const char* p = string;
    std::string out;
    while (!endsName(*p)) {
        if (*p == '[') {
            int lo = 0, hi = 0, n = -1;
            // %n is reached only when the closing bracket matched, so n stays -1 without it; 5 is
            // the length of the shortest form, such as "[1,3]". A range that ends below its start
            // is refused too.
            if (std::sscanf(p, "[%d,%d]%n", &lo, &hi, &n) < 2 || n < 5 || hi < lo)
                FATAL("Invalid sfx string: %s", string);
            // The bracket's text belongs to the name even where it holds a blank.
            out += hi > 9 ? "??" : "?";
            p += n;
            continue;
        }
        out += *p++;
    }
    // The cut comes before the extension is added, so ".wav" survives on a long name. The result
    // can therefore need kSfxNameSize + 4 bytes with its terminator, which is why playSfxString
    // declares a larger buffer.
    if (out.size() > kSfxNameSize - 1) out.resize(kSfxNameSize - 1);
    if (out.find('.') == std::string::npos) out += ".wav";
    std::snprintf(name, size_t(size), "%s", out.c_str());
    if (rest) *rest = p;
}

// Reads volume and pitch options in either order, starting from 1.0 for both; a repeated option
// overrides the earlier one. "@ 0.5" works like "@0.5" because %f skips leading blanks.
void parseSfxOptions(const char* rest, const char* whole, float* volume, float* pitch) {
    *volume = 1.0f;
    *pitch = 1.0f;
    const char* p = rest;
    for (;;) {
        while (std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (!*p) return;
        float value = 0;
        int n = -1;
        if (*p == '@') {
            if (std::sscanf(p, "@%f%n", &value, &n) < 1 || n < 2 || !(value >= 0))
                FATAL("Invalid sfx string: %s", whole);
            *volume = value;
        } else if (*p == '*') {
            if (std::sscanf(p, "*%f%n", &value, &n) < 1 || n < 2 || !(value > 0))
                FATAL("Invalid sfx string: %s", whole);
            *pitch = value;
        } else {
            FATAL("Invalid sfx string: %s", whole);
        }
        p += n;
    }
}

// The sound defaults without resolving the device selection: listing devices opens the platform's audio,
// which must not start during static initialisation. Opening a device resolves the selection itself.
CSound::CSound() {
    setNumberOfSfxChannels(3);
    for (int c = 0; c < kSfxChannels; ++c) {
        setSfxChannelVol(c, 1.0f);
        enableSfxChannel(c, 1);
    }
    setSoundDistanceFactor(1.0f);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    setListenerPos(0, 0, 0);
    setListenerOrientation(identity);
    setListenerVel(0, 0, 0);
}

void CSound::resetForTests() {
    CStrList empty;
    files_ = empty;
    this->~CSound();
    new (this) CSound();
}

// Common path behind the play methods. In a name with '!', the mark stands for a room type digit.
// Returns 0 when sound is muted, the string is null or empty, or no file matches. With followed
// set, x, y and z only shift the point where the room type is looked up.
SfxHandle CSound::playSfxString(void* source, const char* string, float x, float y, float z,
                                const CVector* followed, int flags, float delay) {
    if (isSoundMuted() || !string || !*string) return 0;
    char name[kSfxNameSize + 8];
    const char* rest = nullptr;
    parseSfxName(string, name, sizeof name, &rest);
    char file[256] = {};
    if (!std::strchr(name, '!')) {
        findRandomWav(name, file, sizeof file);
    } else {
        CVector at(x, y, z);
        if (followed) at = CVector(x + followed->x, y + followed->y, z + followed->z);
        const int zone = soundWorld()->roomTypeAt(at);
        // Tries the room's own type first, then ever more distant ones on both sides: type 2 tries
        // 2, 3, 1, 4, 0 and 5 until a file is found.
        const int order[] = {0, 0, 1, -1, 2, -2, 3, -3, 4, -4};
        for (int offset : order) {
            const int digit = zone + offset;
            if (digit < 0 || digit > 5) continue;
            char candidate[sizeof name];
            std::snprintf(candidate, sizeof candidate, "%s", name);
            for (char* c = candidate; *c; ++c)
                if (*c == '!') *c = char('0' + digit);
            findRandomWav(candidate, file, sizeof file);
            if (file[0]) break;
        }
    }
    if (!file[0]) {
        consoleLine("Can't find wav: %s\n", name);
        return 0;
    }
    float volume, pitch;
    parseSfxOptions(rest, string, &volume, &pitch);
    pushSfxOptions();
    if (followed)
        setNextSfxPosPtrFloat(&followed->x);
    else
        setNextSfxPos(x, y, z);
    setNextSfxFlags(flags);
    setNextSfxUserData(0, source);
    setNextSfxVol(volume);
    setNextSfxFreq(pitch);
    if (delay >= 0) setNextSfxDelay(delay);
    return popSfxOptions(startSfx(file));
}

SfxHandle CSound::playSfxAt(void* source, const char* string, const CVector& point) {
    return playSfxString(source, string, point.x, point.y, point.z, nullptr, 0, -1.0f);
}
SfxHandle CSound::playSfxFollow(void* source, const char* string, const CVector* position) {
    return playSfxString(source, string, 0, 0, 0, position, 0, -1.0f);
}
SfxHandle CSound::playSfx2D(void* source, const char* string) {
    return playSfxString(source, string, 0, 0, 0, nullptr, kSfxFlagFlat, -1.0f);
}
SfxHandle CSound::playSfxAtDelayed(void* source, const char* string, const CVector& point, float delay) {
    // Clamping to zero keeps a negative delay from being taken for the -1 that means no delay is
    // set.
    return playSfxString(source, string, point.x, point.y, point.z, nullptr, 0, std::max(0.0f, delay));
}
SfxHandle CSound::playSfxFollowDelayed(void* source, const char* string, const CVector* position,
                                       float delay) {
    return playSfxString(source, string, 0, 0, 0, position, 0, std::max(0.0f, delay));
}
SfxHandle CSound::playSfx2DDelayed(void* source, const char* string, float delay) {
    return playSfxString(source, string, 0, 0, 0, nullptr, kSfxFlagFlat, std::max(0.0f, delay));
}

int CSound::isSfxPlaying(SfxHandle handle) {
    return ::isSfxPlaying(handle);
}
int CSound::killSfx(SfxHandle handle) {
    return ::killSfx(handle);
}

// Looks the name up literally: a range is not expanded and no extension is added. Returns -1 when
// there is no sample information and 0 when the rate is not positive.
double CSound::getSfxLength(const char* string) {
    SampleInfo info;
    int n = 0;
    while (string && !endsName(string[n]) && n < int(sizeof info.name) - 1) {
        info.name[n] = string[n];
        ++n;
    }
    info.name[n] = 0;
    if (!getSampleInfo(&info)) return -1.0;
    return info.rate > 0 ? double(info.length) / info.rate : 0.0;
}

// Names are kept whole: a name cut short would name no file.
void CSound::findRandomWav(const char* pattern, char* out, int size) {
    // Gathers matches in list order and picks one with crtRand; those beyond kMaxRandomWavs are
    // not considered. No match leaves out empty, which playSfxString tests.
    const char* found[kMaxRandomWavs];
    int count = 0;
    for (int i = 0; i < files_.getCount() && count < kMaxRandomWavs; ++i)
        if (wildcardMatch(pattern, files_.get(i), 0)) found[count++] = files_.get(i);
    if (size > 0) out[0] = 0;
    if (count == 0) return;
    std::snprintf(out, size_t(size), "%s", found[crtRand() % count]);
}

void CSound::init() {
    if (files_.getCount() == 0) {
        files_.addFileNames("sound", "*.wav");
        files_.addFileNames("sound", "*.mp3");
    }
    openSoundDevice();
    if (getHwSoundMixingLevel() > 0) setSoundOutputMode(16, 2, 44100);
}

void CSound::shutdown() {
    shutdownSound();
}

void CSound::startGameSound() {
    openness_ = windLevel_ = waterLevel_ = 0;
    // A position this far away makes the first camera view count as moved, so updateListener below
    // sets the listener instead of returning early.
    lastListener_[0] = lastListener_[1] = lastListener_[2] = 1e10f;
    setListenerVel(0, 0, 0);
    updateListener();
    setSoundReverb(reverb_[0], reverb_[1], reverb_[2]);
    startSound();
    if (!isSoundActive()) return;
    ambientFactor_ = ambientTarget_ = 1.0f;
    ambientTime_ = 0;
    enableSfxChannel(3, isSfxChannelEnabled(0));
    setSfxChannelVol(3, getSfxChannelVol(0));
    if (soundWorld()->isTrainSet()) {
        trainWord_[0] = 0;
        trainCamera_ = -1;
    }
    soundWorld()->restartEventSounds();
    gameSound_ = 1;
}

void CSound::stopGameSound() {
    gameSound_ = 0;
    for (STrainNoise& click : trainNoises_) {
        ::killSfx(click.handle);
        click.handle = 0;
    }
    ::killSfx(railHandle_);
    ::killSfx(trainExtHandle_);
    railHandle_ = trainExtHandle_ = 0;
    stopSound();
}

void CSound::process() {
    CSoundWorld* world = soundWorld();
    const float dt = world->frameTime();
    // Half the frame time per step makes wind and water take two seconds for a full swing from 0
    // to 1.
    const float step = dt * 0.5f;
    updateListener();

    windLevel_ = approach(windLevel_, openness_, step);
    keepLoop(&windHandle_, &windLevel_, "wind-ctl.wav");

    float waterTarget = 0;
    const float water = world->waterValue();
    // Water sounds only in sets whose name starts with NDUN, in either case. A value of 100 gives
    // 10 / 36 + 0.2, about 0.48, and from 324 upward the 0.7 cap holds.
    if (water > 0 && startsWith(world->setName(), "NDUN"))
        waterTarget = std::min(0.7f, std::sqrt(water) / 36.0f + 0.2f);
    waterLevel_ = approach(waterLevel_, waterTarget, step);
    keepLoop(&waterHandle_, &waterLevel_, "water-2.wav");

    if (ambientTime_ > dt) {
        // Spreading the remaining gap over the remaining time gives a straight fade: from 1 to 0
        // in 2 seconds with a dt of 0.5, the factor goes 0.75, 0.5, 0.25, then 0 from the branch
        // below.
        ambientFactor_ += (ambientTarget_ - ambientFactor_) * dt / ambientTime_;
        ambientTime_ -= dt;
    } else {
        ambientFactor_ = ambientTarget_;
        ambientTime_ = 0;
    }
    enableSfxChannel(3, isSfxChannelEnabled(0));
    // Channel 3 is derived from channel 0 on each call, so a volume set on it directly does not
    // last.
    setSfxChannelVol(3, getSfxChannelVol(0) * ambientFactor_);

    if (world->isTrainSet()) processTrain(dt, CVector(lastListener_[0], lastListener_[1], lastListener_[2]));
}

// Keeps the rail loop running and starts clicks and bumps at random. The word "int" or "ext"
// selects the volumes and is also part of the rail click's file name.
void CSound::processTrain(float dt, const CVector& listener) {
    CSoundWorld* world = soundWorld();
    if (world->headViewActive()) {
        std::strcpy(trainWord_, "ext");
    } else if (world->currentCameraIndex() != trainCamera_ || !trainWord_[0]) {
        const CVector above(listener.x, listener.y + 20.0f, listener.z);
        std::strcpy(trainWord_, world->gridBlocks(listener, above) ? "int" : "ext");
        trainCamera_ = world->currentCameraIndex();
    }
    const bool inside = std::strcmp(trainWord_, "int") == 0;
    pushSfxOptions();
    setNextSfxFlags(kSfxFlagFlat);
    setNextSfxChannel(3);
    float base;
    if (inside) {
        if (!::isSfxPlaying(trainExtHandle_)) trainExtHandle_ = startSfx("trainext.wav");
        setSfxVol(trainExtHandle_, 0.4f);
        base = 0.7f;
    } else {
        ::killSfx(trainExtHandle_);
        trainExtHandle_ = 0;
        base = 0.4f;
    }
    if (!::isSfxPlaying(railHandle_)) {
        railHandle_ = startSfx("railnoiz.wav");
        // Clearing the word makes the comparison below differ, so a freshly started loop gets its
        // volume: 1.05 inside, 0.6 outside.
        railWord_[0] = 0;
    }
    if (std::strcmp(railWord_, trainWord_) != 0) {
        setSfxVol(railHandle_, base * 1.5f);
        std::strcpy(railWord_, trainWord_);
    }
    popSfxOptions(0);

    clickVelocity_[0] = 0;
    clickVelocity_[1] = 0;
    clickVelocity_[2] = 30;
    STrainNoise* free = nullptr;
    for (STrainNoise& click : trainNoises_) {
        if (click.handle && ::isSfxPlaying(click.handle)) {
            for (int k = 0; k < 3; ++k)
                click.pos[k] += clickVelocity_[k] * dt;
            if (std::fabs(click.pos[2]) > 510) {
                ::killSfx(click.handle);
                click.handle = 0;
            }
        } else {
            click.handle = 0;
        }
        if (!click.handle && !free) free = &click;
    }
    clickCountdown_ -= dt;
    // The countdown keeps falling while no slot is free, so the next noise is tried as soon as one
    // opens.
    if (clickCountdown_ > 0 || !free) return;
    clickCountdown_ = randomFloat(1, 5);
    // An r of 0 or 1 gives a rail click, 2 or 3 a bump, and 4 nothing, though the countdown has
    // already been renewed.
    const int r = crtRand() % 5;
    if (r == 4) return;
    char name[32];
    float volume, spread;
    if (r >= 2) {
        std::snprintf(name, sizeof name, "bump?.wav");
        volume = base * 0.8f;
        spread = 20;
    } else {
        std::snprintf(name, sizeof name, "rail?%s.wav", trainWord_);
        volume = base * 0.6f;
        spread = 25;
    }
    free->pos[0] = 0;
    free->pos[1] = 0;
    free->pos[2] = randomFloat(-3, 2) * spread + listener.z;
    char string[64];
    // Builds an ordinary sound string, such as "bump?.wav @ 0.56" inside, so playSfxString handles
    // the wildcard and the volume.
    std::snprintf(string, sizeof string, "%s @ %g", name, double(volume));
    pushSfxOptions();
    setNextSfxChannel(3);
    setNextSfxVelPtrFloat(clickVelocity_);
    // The sound is given the address of the slot's own array, which the loop above keeps moving.
    // The cast relies on CVector starting with three consecutive floats.
    free->handle = playSfxFollow(nullptr, string, reinterpret_cast<const CVector*>(free->pos));
    popSfxOptions(0);
}

void CSound::updateListener() {
    CSoundWorld* world = soundWorld();
    CVector at(0, 0, 0);
    float rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const bool head = world->headViewActive();
    if (head) {
        if (!world->headViewEye(&at, rows)) return;
        openness_ = 0;
    } else {
        if (!world->cameraView(&at, rows)) return;
        const float dx = at.x - lastListener_[0], dy = at.y - lastListener_[1], dz = at.z - lastListener_[2];
        // A still camera ends here, which spares the samples of measureOpenness on each call; a
        // head view is applied every time.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.0001f) return;
    }
    setListenerPos(at.x, at.y, at.z);
    setListenerOrientation(rows);
    if (!head) {
        if (startsWith(world->setName(), "castle"))
            measureOpenness(at);
        else
            openness_ = 0;
    }
    lastListener_[0] = at.x;
    lastListener_[1] = at.y;
    lastListener_[2] = at.z;
}

// Estimates from 0 to 1 how open the view is by sampling the picture on a 16 by 16 grid. Far
// points, high ceilings and places where no point is found count as open. The result becomes the
// wind target in process.
void CSound::measureOpenness(const CVector& listener) {
    CSoundWorld* world = soundWorld();
    int width = 0, height = 0;
    world->screenSize(&width, &height);
    float open = 0;
    for (int i = 1; i < 32; i += 2)
        for (int j = 1; j < 32; j += 2) {
            CVector point;
            float value;
            if (!world->cameraPointAt(i * width / 32, j * height / 32, &point)) {
                value = 1;
            } else {
                value = 0;
                const float dx = point.x - listener.x, dy = point.y - listener.y, dz = point.z - listener.z;
                const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
                // Distance adds nothing up to 50 units and reaches 1 at 100; headroom below adds
                // nothing up to 60 units and reaches 1 at 120.
                if (d > 50) value += (d - 50) * 0.02f;
                const CVector from(point.x, point.y + 1.0f, point.z);
                const float h = world->ceilingHeight(from) - from.y;
                if (h > 60) value += (h - 60) / 60.0f;
            }
            // The offset and the square favour clearly open samples: 0.3 becomes 0.25, while 0.8
            // and above become 1. Zero stays zero.
            if (value > 0) value = std::min(1.0f, (value + 0.2f) * (value + 0.2f));
            open += value / 64.0f;
        }
    // The 256 samples were divided by 64, so a quarter of them fully open already gives 1. With 32
    // fully open the sum is 0.5, its square 0.25, and the result 0.55; a nonzero view thus starts
    // at 0.3.
    open *= open;
    if (open > 0) open += 0.3f;
    openness_ = std::min(1.0f, open);
}

void CSound::startMenuMusic() {
    // Pairs of channel and highest volume. Taking the minimum can only lower a channel, and it
    // happens before the mute test, so the limits apply even when no music starts.
    const float limits[3][2] = {{1, 0.25f}, {0, 0.25f}, {2, 1.0f}};
    for (const auto& l : limits)
        setSfxChannelVol(int(l[0]), std::min(getSfxChannelVol(int(l[0])), l[1]));
    if (isSoundMuted()) return;
    stopAndFreeSamples();
    // This overwrites the stored reverb, so a later startGameSound applies zeros unless another
    // reverb is set first.
    setReverb(0, 0, 0);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    setListenerPos(0, 0, 0);
    setListenerOrientation(identity);
    setListenerVel(0, 0, 0);
    startSound();
    pushSfxOptions();
    setNextSfxChannel(1);
    setNextSfxFlags(kSfxFlagFlat);
    startSfx("XCORVASTMENU.wav");
    popSfxOptions(0);
}

void CSound::stopAndFreeSamples() {
    stopSound();
    flushSampleCache();
}

// Kills the old sound whatever the new string is, so null or an empty string switches the ambience
// off. Before startGameSound has succeeded, the string is only stored.
void CSound::setAmbientSound(const char* string) {
    ::killSfx(ambientHandle_);
    ambientHandle_ = 0;
    std::snprintf(ambientString_, sizeof ambientString_, "%s", string ? string : "");
    if (gameSound_) ambientHandle_ = playSfx2D(soundWorld()->setSource(), ambientString_);
}

void CSound::fadeAmbientSound(float target, float seconds) {
    ambientTarget_ = target;
    // process does the fading, starting from the current factor; a time of zero makes it jump to
    // the target on its next call.
    ambientTime_ = seconds;
}

const char* CSound::getReverbPresetName(int index) const {
    return index >= 0 && index < kNumReverbPresets ? kReverbPresets[index].name : "????";
}

void CSound::setReverbPreset(int index) {
    if (index < 0 || index >= kNumReverbPresets) FATAL("CSound::setReverbPreset - invalid index");
    const SReverbPreset& p = kReverbPresets[index];
    setReverb(p.volume, p.decayTime, p.damping);
}

void CSound::setReverb(float volume, float decayTime, float damping) {
    reverb_[0] = volume;
    reverb_[1] = decayTime;
    reverb_[2] = damping;
    setSoundReverb(volume, decayTime, damping);
}

void CSound::getReverb(float* volume, float* decayTime, float* damping) const {
    *volume = reverb_[0];
    *decayTime = reverb_[1];
    *damping = reverb_[2];
}

int CSound::pickReverbPreset(const char* title, int* index) {
    CPickList list;
    for (const SReverbPreset& p : kReverbPresets)
        list.add(p.name);
    // Entries were added in table order, so the chosen row is the preset index. A negative result
    // leaves *index untouched.
    const int chosen = list.run(title, index ? *index : 0, 0);
    if (chosen < 0) return 0;
    if (index) *index = chosen;
    return 1;
}
