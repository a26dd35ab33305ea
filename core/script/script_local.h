// Internals of core/script: the commands' entry point and the actor argument resolver.
#pragma once

#include "core/actor/actor_type.h"

class CScript;
class CVantorActor;

struct SScriptClass {
    const char* name;
    uint32_t hash; // 0 accepts any actor
};
constexpr SScriptClass kScriptAnyActor{"CVantorActor", 0};
constexpr SScriptClass kScriptCharacter{"CCharacter", hashActorTypeName("CCharacter")};
constexpr SScriptClass kScriptHero{"CHero", hashActorTypeName("CHero")};
constexpr SScriptClass kScriptEnemy{"CEnemy", hashActorTypeName("CEnemy")};
constexpr SScriptClass kScriptBasicEnemy{"CBasicEnemy", hashActorTypeName("CBasicEnemy")};
constexpr SScriptClass kScriptDoor{"CDoor", hashActorTypeName("CDoor")};
constexpr SScriptClass kScriptPlatform{"CPlatform", hashActorTypeName("CPlatform")};
constexpr SScriptClass kScriptTrigger{"CTrigger", hashActorTypeName("CTrigger")};

// Resolves an actor argument of a command: 1 resolved, 0 skip the command silently (an unbound or stale
// "@" variable, no hero for "$"), -1 error (the script's error text is set).
int resolveScriptActor(CScript& script, const char* text, SScriptClass required, CVantorActor** actor);

// Runs one command or statement line (not a label or block line): 1 done, 0 wait, -1 error.
int executeScriptLine(CScript& script, int index, float& budget);
