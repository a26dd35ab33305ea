#include "tests/core/model/model_recorder.h"

#include "engine/raster/rasterizer.h"
#include "engine/render/renderer.h"

namespace {
std::vector<SModelCall> gCalls;

void rotate(int count, const int32_t (*)[3]) {
    gCalls.push_back({"rotate " + std::to_string(count)});
}
void light(int count, int, const SFaceRecord*, const int32_t (*)[3], int perFace,
           const int32_t (*normals)[3]) {
    gCalls.push_back(
        {"light " + std::to_string(count) + "x" + std::to_string(perFace) + (normals ? " n" : "")});
}
void faces(const SFaceRecord* list, int count, int32_t mode) {
    gCalls.push_back({"faces " + std::to_string(count) + (mode == -1 ? "" : " mode " + std::to_string(mode)),
                      list, gRenderer->planeCulling, gCullMode});
}
void run(const int32_t*, int first, int count) {
    gCalls.push_back({"run " + std::to_string(first) + "+" + std::to_string(count)});
}
void bounds(int first, int count) {
    gCalls.push_back({"bounds " + std::to_string(first) + "+" + std::to_string(count)});
}
void texture(SLongTextureHandle* handle) {
    gCalls.push_back({std::string("texture ") + handle->name});
}
void shortTexture(STextureHandle* handle) {
    gCalls.push_back({std::string("texture ") + handle->name});
}
void tris(const SFaceRecord* list, int count, int32_t mode) {
    gCalls.push_back({"tris " + std::to_string(count) + (mode == -1 ? "" : " mode " + std::to_string(mode)),
                      list, gRenderer->planeCulling, gCullMode});
}
} // namespace

CModelRecorder::CModelRecorder() : saved_(gSetModel) {
    gCalls.clear();
    gSetModel = {rotate, light, faces, run, bounds, texture, shortTexture, tris};
}

CModelRecorder::~CModelRecorder() {
    gSetModel = saved_;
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
    for (const SModelCall& c : gCalls)
        if (c.what.rfind("texture", 0) == 0 || c.what.rfind("faces", 0) == 0)
            out += (out.empty() ? "" : "; ") + c.what;
    return out;
}
