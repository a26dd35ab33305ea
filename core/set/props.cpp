#include "core/set/props.h"

namespace {
class CNoProps final : public CProps {};
constinit CNoProps gNoProps;
constinit CProps* gProps = &gNoProps;
} // namespace

CProps& props() {
    return *gProps;
}

void setProps(CProps* lent) {
    gProps = lent ? lent : &gNoProps;
}
