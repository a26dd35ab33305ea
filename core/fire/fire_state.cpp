// The effect pools' block of a saved game: "Fire state", a version line and the 20 craters, nine lines
// each. Every line is read within 255 characters and checked before anything is kept.
#include "core/fire/fire.h"
#include "support/stream/stream.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {
constexpr int kLineLimit = 255;

// One line without its "\n" (a "\r" before it is dropped). False at the end of the stream or past the limit.
bool readLine(CInStream* in, std::string* line, std::string* error) {
    line->clear();
    for (;;) {
        const int c = in->get();
        if (c < 0) {
            if (line->empty()) {
                *error = "missing line";
                return false;
            }
            return true;
        }
        if (c == '\n') break;
        if (static_cast<int>(line->size()) >= kLineLimit) {
            *error = "line longer than 255 characters";
            return false;
        }
        line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

bool readVector(CInStream* in, CVector* v, std::string* error) {
    std::string line;
    if (!readLine(in, &line, error)) return false;
    float x = 0, y = 0, z = 0;
    int used = -1;
    if (std::sscanf(line.c_str(), "%f,%f,%f%n", &x, &y, &z, &used) != 3 ||
        used != static_cast<int>(line.size())) {
        *error = "bad vector line \"" + line + "\"";
        return false;
    }
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        *error = "number not finite in \"" + line + "\"";
        return false;
    }
    // The renderer takes world points in 24.8 fixed point: anything farther out cannot be drawn.
    constexpr float kWorldLimit = 8.0e6f;
    if (std::fabs(x) > kWorldLimit || std::fabs(y) > kWorldLimit || std::fabs(z) > kWorldLimit) {
        *error = "point outside the world in \"" + line + "\"";
        return false;
    }
    *v = CVector(x, y, z);
    return true;
}

bool readCrater(CInStream* in, CCrater* crater, std::string* error) {
    std::string line;
    if (!readLine(in, &line, error)) return false;
    int active = 0, pending = 0, used = -1;
    float smokeTimeLeft = 0, smokeTimer = 0;
    if (std::sscanf(line.c_str(), "%d,%d,%f,%f%n", &active, &pending, &smokeTimeLeft, &smokeTimer, &used) !=
            4 ||
        used != static_cast<int>(line.size())) {
        *error = "bad crater line \"" + line + "\"";
        return false;
    }
    if (!std::isfinite(smokeTimeLeft) || !std::isfinite(smokeTimer)) {
        *error = "number not finite in \"" + line + "\"";
        return false;
    }
    crater->active = active;
    crater->pending = pending;
    crater->smokeTimeLeft = smokeTimeLeft;
    crater->smokeTimer = smokeTimer;
    if (!readVector(in, &crater->centre, error)) return false;
    for (CVector& p : crater->smokePoints)
        if (!readVector(in, &p, error)) return false;
    for (CVector& p : crater->corners)
        if (!readVector(in, &p, error)) return false;
    return true;
}
} // namespace

int CFire::save(COutStream* out) {
    bool ok = printStream(out, "Fire state\n1\n") >= 0;
    for (const CCrater& c : gCraterPool.records) {
        ok = printStream(out, "%d,%d,%f,%f\n", c.active, c.pending, static_cast<double>(c.smokeTimeLeft),
                         static_cast<double>(c.smokeTimer)) >= 0 &&
             ok;
        const CVector* points[8] = {&c.centre,     &c.smokePoints[0], &c.smokePoints[1], &c.smokePoints[2],
                                    &c.corners[0], &c.corners[1],     &c.corners[2],     &c.corners[3]};
        for (const CVector* p : points)
            ok = printStream(out, "%f,%f,%f\n", static_cast<double>(p->x), static_cast<double>(p->y),
                             static_cast<double>(p->z)) >= 0 &&
                 ok;
    }
    return ok ? 1 : 0;
}

int CFire::load(CInStream* in, std::string* error) {
    reset();
    std::string problem, line;
    // The records are read whole before any is kept, so a refused block leaves the pools reset.
    static CCrater read[20];
    bool ok = readLine(in, &line, &problem);
    if (ok) {
        // The version is read and not acted on.
        ok = readLine(in, &line, &problem);
        int version = 0, used = -1;
        if (ok && (std::sscanf(line.c_str(), "%d%n", &version, &used) != 1 ||
                   used != static_cast<int>(line.size()))) {
            problem = "bad version line \"" + line + "\"";
            ok = false;
        }
    }
    for (int i = 0; ok && i < 20; ++i) {
        read[i] = gCraterPool.records[i];
        ok = readCrater(in, &read[i], &problem);
        if (!ok) problem = "crater " + std::to_string(i) + ": " + problem;
    }
    if (!ok) {
        if (error) *error = "Fire state: " + problem;
        return 0;
    }
    for (int i = 0; i < 20; ++i)
        gCraterPool.records[i] = read[i];
    return 1;
}
