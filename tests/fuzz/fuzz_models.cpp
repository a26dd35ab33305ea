// Key-framed models and the physical pieces built on them, chosen by the input's first byte: "K" a .kfm
// file (either form) that is then drawn at every frame and asked every collision query. Refusals come
// back through the checked cores and fatal texts through the fatal hook; only crashes and sanitizer
// reports fail. "C" a .cth file, a zero byte and its mesh (a .kfm), then worn without a wearer and stepped
// with wind, an impulse and a floor, and drawn. "H" a chain's property block (the second byte picks the
// loaded version), then set up and stepped. "B" a body part's property block the same way, then stepped,
// drawn and sent into the background. "P" a model-part stream, read at an offset and drawn.
#include "core/actor/actor_type.h"
#include "core/actor/chain.h"
#include "core/actor/property_io.h"
#include "core/game/game.h"
#include "core/items/body_part.h"
#include "core/model/cloth.h"
#include "core/model/keyframed_model.h"
#include "core/model/vantor_part.h"
#include "core/set/set.h"
#include "core/set/set_lighting.h"
#include "support/stream/stream.h"
#include "tests/fixtures/fatal_catch.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The face lists are checked for what they point at; the set's light-debug switch keeps them from
// being drawn (there is no frame to draw into).
void touchFaces(const SModelServiceCall& c) {
    if (c.kind != SModelServiceCall::eFaces) return;
    const auto* bytes = static_cast<const uint8_t*>(c.faces);
    volatile int32_t sum = 0;
    for (int i = 0; i < c.count; ++i)
        sum = sum + reinterpret_cast<const SFaceRecord*>(bytes + 72 * i)->count;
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

void fuzzCloth(const uint8_t* data, size_t size) {
    size_t split = 0;
    while (split < size && data[split] != 0)
        ++split;
    if (split >= size) return;
    CInStreamMemory cth(data, static_cast<int>(split));
    CInStreamMemory mesh(data + split + 1, static_cast<int>(size - split - 1));
    static CCloth* cloth = new CCloth;
    char error[300];
    if (!cloth->read(&cth, "fuzz.cth", error, sizeof error, &mesh)) return;
    cloth->attach(CVector(0, 0, 0), CVector(0, 0.5f, 0), nullptr);
    gSet->wind = CVector(0, 0, -2);
    cloth->impulse = CVector(0.5f, 0, 0);
    for (int i = 0; i < 3; ++i)
        cloth->update(CVector(0, 0, 0.1f * i), CVector(0, 0.5f + 0.1f * i, 0), 0.03f, -1.0f, nullptr);
    gSet->wind = CVector(0, 0, 0);
    cloth->render(nullptr);
    if (cloth->vertexCount > 0) {
        cloth->releaseCloth(0);
        cloth->rotate(CVector(0.1f, 0.2f, 0.3f));
    }
}

void fuzzBodyPart(const uint8_t* data, size_t size) {
    if (size < 1) return;
    setLoadedVersionsToCurrent();
    CBodyPart::loadedVersion = 1 + data[0] % 5;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    CBodyPart part;
    try {
        part.load(&in);
    } catch (const FatalErrorException&) {
        resetPropertyIo();
        setLoadedVersionsToCurrent();
        return;
    }
    setLoadedVersionsToCurrent();
    part.carriedByActor = ActorRef();
    for (int i = 0; i < 3; ++i)
        part.process(0.05f);
    part.simBox.active = 0;
    part.renderToBackground(1);
}

void fuzzChain(const uint8_t* data, size_t size) {
    if (size < 1) return;
    setLoadedVersionsToCurrent();
    CChain::loadedVersion = 1 + data[0] % 4;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    CChain chain;
    try {
        chain.load(&in);
    } catch (const FatalErrorException&) {
        resetPropertyIo();
        setLoadedVersionsToCurrent();
        return;
    }
    setLoadedVersionsToCurrent();
    chain.target = ActorRef();
    chain.setup();
    chain.visible = 1;
    for (int i = 0; i < 3; ++i)
        chain.process(0.05f);
    chain.getLocalBox();
}

void fuzzPart(CInStream& in) {
    CVantorPart part;
    char error[120];
    const CVector offset(1, 2, 3);
    if (!part.read(&in, &offset, error, sizeof error)) return;
    part.currentFrame = part.frameCount - 1;
    part.draw();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    static ScopedFatalThrow fatal;
    static const bool installed = [] {
        gModelServiceHook = touchFaces;
        gGame.lightDebug = 1;
        return true;
    }();
    (void)installed;
    CInStreamMemory in(data + 1, static_cast<int>(size - 1));
    try {
        switch (data[0]) {
        case 'K':
            fuzzKeyFramed(in);
            break;
        case 'C':
            fuzzCloth(data + 1, size - 1);
            break;
        case 'P':
            fuzzPart(in);
            break;
        case 'B':
            fuzzBodyPart(data + 1, size - 1);
            break;
        case 'H':
            fuzzChain(data + 1, size - 1);
            break;
        default:
            break;
        }
    } catch (const FatalErrorException&) {
    }
    return 0;
}
