// Key-framed models and the physical pieces built on them, chosen by the input's first byte: "K" a .kfm
// file (either form) that is then drawn at every frame and asked every collision query. Refusals come
// back through the checked cores and fatal texts through the fatal hook; only crashes and sanitizer
// reports fail.
#include "core/model/keyframed_model.h"
#include "core/seams/set_model_seams.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The face lists and textures are checked for what they point at, not drawn.
void touchFaces(const SFaceRecord* faces, int count, int32_t) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(faces);
    volatile int32_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum = sum + reinterpret_cast<const SFaceRecord*>(bytes + 72 * i)->count;
}
void touchTexture(SLongTextureHandle* handle) {
    volatile char c = handle->name[63];
    (void)c;
}

void fuzzKeyFramed(CInStream& in) {
    static CKeyFramedModel* model = new CKeyFramedModel;
    char error[200];
    if (!model->read(&in, error, sizeof error)) return;
    for (int f = -1; f <= model->frameCount && f < 4; ++f) {
        model->draw(f, nullptr, -1);
        CVector normal;
        model->rayIntersect(f, CVector(-3, 2, -3), CVector(6, -3, 6), &normal);
        if (model->collisionTriList) {
            float h = -100;
            model->getFloorHeight(f, CVector(0, 10, 0), 0.5f, &h, CVector(0.1f, 0.2f, 0.3f));
            SCylinderSweep sweep;
            initCylinderSweep(&sweep, -5, 0, 10, 1, 0.5f, -1, 3);
            model->intersectCylinderXZ(f, &sweep, CVector(0, 1, 0));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    static ScopedFatalThrow fatal;
    static const bool installed = [] {
        gSetModel.drawFaceList = touchFaces;
        gSetModel.selectTexture = touchTexture;
        return true;
    }();
    (void)installed;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    try {
        switch (data[0]) {
        case 'K':
            fuzzKeyFramed(in);
            break;
        default:
            break;
        }
    } catch (const FatalErrorException&) {
    }
    return 0;
}
