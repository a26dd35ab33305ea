// The key-framed set model, lent to the set at start-up.
#include "core/model/set_keyframed_model.h"

#include "core/model/keyframed_model.h"
#include "core/set/set_model.h"

// Lends the set one key-framed model through an adapter whose calls all act on gSetKeyFramedModel.
CKeyFramedModel gSetKeyFramedModel;

namespace {
class CKeyFramedSetModel final : public CSetModel {
  public:
    void free() override { gSetKeyFramedModel.free(); }
    void load(const char* name) override { gSetKeyFramedModel.load(name); }
    int hasFaces() override { return gSetKeyFramedModel.polyCount > 0; }
    void draw() override { gSetKeyFramedModel.draw(0, nullptr, -1); }
};
CKeyFramedSetModel gKeyFramedSetModel;
// The comma operator runs setSetModel() during static initialisation; the bool only gives that
// call a place.
[[maybe_unused]] const bool gKeyFramedSetModelLent = (setSetModel(&gKeyFramedSetModel), true);
} // namespace
