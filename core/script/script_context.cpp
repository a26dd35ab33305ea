/*
 * Forwards lending, installing and looking up the script's context to one file-local holder, so
 * callers that go through scriptContext() share the same current context.
 */
#include "core/script/script_context.h"

#include "core/base/lent_service.h"

namespace {
constinit CLentService<CScriptContext> gContexts;
} // namespace

void lendGameScriptContext(CScriptContext* context) {
    gContexts.lend(context);
}

CScriptContext* scriptContext() {
    return gContexts.inUse();
}

CScriptContext* setScriptContext(CScriptContext* context) {
    return gContexts.install(context);
}

CScriptContext* gameScriptContext() {
    return gContexts.lent();
}
