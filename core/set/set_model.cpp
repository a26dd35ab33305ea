/*
 * Keeps the pointer behind setModel, which is never null because an empty model fills in.
 */
#include "core/set/set_model.h"

namespace {
class CNoSetModel final : public CSetModel {};
constinit CNoSetModel gNoSetModel;
constinit CSetModel* gSetModel = &gNoSetModel;
} // namespace

CSetModel& setModel() {
    return *gSetModel;
}

void setSetModel(CSetModel* lent) {
    gSetModel = lent ? lent : &gNoSetModel;
}
