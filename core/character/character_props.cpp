/*
 * Keeps one shared set of props, which setCharacterProps() swaps and characterProps() hands to
 * callers.
 */
#include "core/character/character_props.h"

#include "core/base/lent_service.h"

namespace {
constinit CLentWithDefault<CCharacterProps> gCharacterProps;
} // namespace

CCharacterProps& characterProps() {
    return gCharacterProps.inUse();
}

void setCharacterProps(CCharacterProps* lent) {
    gCharacterProps.lend(lent);
}
