/*
 * Two free functions, installed as the model-service and texture-select hooks while a recorder
 * exists, turn each call into a short text appended to one list. That list is shared by the whole
 * file, so the reading functions are static and need no particular recorder. Constructing a
 * recorder empties the list; destroying it only takes the hooks off, so with two alive at once the
 * first to go would end the recording for both.
 */
#include "tests/core/model/model_recorder.h"

#include "core/set/set_lighting.h"
#include "engine/raster/rasterizer.h"
#include "engine/render/renderer.h"

namespace {
std::vector<SModelCall> gCalls;

// Mode -1 leaves the suffix out: "faces " with count 12 gives "faces 12", and with mode 3 "faces
// 12 mode 3".
std::string listText(const char* what, int count, int32_t mode) {
    return what + std::to_string(count) + (mode == -1 ? "" : " mode " + std::to_string(mode));
}

void record(const SModelServiceCall& c) {
    const auto* faces = static_cast<const SFaceRecord*>(c.faces);
    switch (c.kind) {
    case SModelServiceCall::eRotate:
        gCalls.push_back({"rotate " + std::to_string(c.count)});
        break;
    case SModelServiceCall::eLight:
        gCalls.push_back({"light " + std::to_string(c.count) + "x" + std::to_string(c.faceKind) +
                          (c.normals ? " n" : "")});
        break;
    case SModelServiceCall::eFaces:
        // The culling values are copied now because later draws may change them; the faces stay
        // the caller's, so they must still exist when a test reads them.
        gCalls.push_back({listText("faces ", c.count, c.mode), faces, gRenderer->planeCulling, gCullMode});
        break;
    case SModelServiceCall::eTris:
        gCalls.push_back({listText("tris ", c.count, c.mode), faces, gRenderer->planeCulling, gCullMode});
        break;
    case SModelServiceCall::eFacets:
        gCalls.push_back({listText("facets ", c.count, c.mode), faces, gRenderer->planeCulling, gCullMode});
        break;
    case SModelServiceCall::eColorRun:
        gCalls.push_back({"run " + std::to_string(c.first) + "+" + std::to_string(c.count)});
        break;
    case SModelServiceCall::eBounds:
        gCalls.push_back({"bounds 0+" + std::to_string(c.count)});
        break;
    }
}

void recordTexture(const char* name) {
    gCalls.push_back({std::string("texture ") + name});
}
} // namespace

CModelRecorder::CModelRecorder() {
    gCalls.clear();
    gModelServiceHook = record;
    gTextureSelectHook = recordTexture;
}

CModelRecorder::~CModelRecorder() {
    gModelServiceHook = nullptr;
    gTextureSelectHook = nullptr;
}

std::vector<SModelCall>& CModelRecorder::calls() {
    return gCalls;
}

std::string CModelRecorder::text() {
    std::string out;
    for (const SModelCall& c : gCalls)
        out += (out.empty() ? "" : "; ") + c.what;
    return out;
}

std::string CModelRecorder::drawText() {
    std::string out;
    // Selection goes by the start of the text, so a label changed in record() must be changed here
    // too; "tris" and "facets" are left out.
    for (const SModelCall& c : gCalls)
        if (c.what.rfind("texture", 0) == 0 || c.what.rfind("faces", 0) == 0)
            out += (out.empty() ? "" : "; ") + c.what;
    return out;
}
