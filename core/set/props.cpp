/*
 * Hands out the lent props, or the holder's default when none are lent.
 */
#include "core/set/props.h"

#include "core/base/lent_service.h"

namespace {
constinit CLentWithDefault<CProps> gProps;
} // namespace

CProps& props() {
    return gProps.inUse();
}

void setProps(CProps* lent) {
    gProps.lend(lent);
}
