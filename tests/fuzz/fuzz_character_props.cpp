// Fuzzes the character's property block and what follows it: the first byte picks the character format
// version (1..10), the rest is one block of a character class; a block that reads is set up and runs a
// few frames beside a hero on a floor-less set. Property and fatal errors are outcomes.
#include "core/character/character.h"
#include "tests/fuzz/fuzz_character_blocks.h"

#include <cstdint>
#include <string>

namespace {

class CFuzzCharacter : public CCharacter {
    DECLARE_ACTOR_TYPE(CFuzzCharacter)
    void process(float dt) override {
        if (!updateCommon(dt)) return;
        processWalkTo(dt);
        setTurnRate(dt);
        applyGravity(dt);
        moveWithCollision(speedVector * dt + pendingMove);
        applyPendingTurn();
        animate(dt);
    }
};

IMPLEMENT_ACTOR_TYPE(CFuzzCharacter, CCharacter, 1)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpCharacterFuzzing([](const std::string&) {});
    if (size < 1) return 0;
    setLoadedVersionsToCurrent();
    CCharacter::loadedVersion = 1 + data[0] % 10;
    CFuzzCharacter character;
    readSaveAndRun(character, data + 1, size - 1);
    return 0;
}
