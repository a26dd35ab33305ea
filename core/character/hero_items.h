// CHeroItems: what a hero asks of the game's classes above it: the body of its inventory, which knows every
// item kind, and the carrying out of its pending action (doors, levers, turrets). The heroes lend theirs at
// start-up (setHeroItems); until then every call does nothing.
#pragma once

class CHero;
class CInStream;
class CInventory;
class COutStream;

class CHeroItems {
  public:
    // The inventory's own operations (core/actor/inventory.h) as the hero runs them.
    virtual void clearInventory(CInventory&) {}
    virtual void resetInventory(CInventory&) {}
    virtual void setupInventoryItems(CInventory&) {}
    virtual void removeInventoryKeys(CInventory&, int) {}
    virtual void saveInventory(CInventory&, COutStream*) {}
    virtual void loadInventory(CInventory&, CInStream*) {}
    // Carries out the pending hero action, then clears it.
    virtual void doHeroAction(CHero&) {}

  protected:
    ~CHeroItems() = default;
};

// The hero's items in use: the do-nothing set until the heroes lend theirs. Main thread only.
CHeroItems& heroItems();
// Lends the hero's items (the caller keeps them alive); null puts the do-nothing set back.
void setHeroItems(CHeroItems* lent);
