// CInventory: what a hero carries (up to 100 item actors, each tagged with its owner), the current weapon
// and item of each owner, the flashlight battery, the display timers, and the inventory block of the hero's
// properties. Its body knows every item kind, so it lives with the heroes (core/heroes/inventory*.cpp).
#pragma once

class CHero;
class CInStream;
class COutStream;
class CVantorActor;
class CWeapon;
class CKeyFramedModelInstance;

constexpr int kMaxInventoryItems = 100;
constexpr int kInventoryOwners = 5;
constexpr int kInventoryVersion = 2;

class CInventory {
  public:
    float battery = 100.0f; // flashlight battery strength, 0 to 100 percent
    CHero* hero = nullptr;
    int compassOn = 0;
    int spsOn = 0; // set by the "activateGadget" statement
    int count = 0;
    CVantorActor* items[kMaxInventoryItems] = {};
    float itemSpin[kMaxInventoryItems] = {};
    int fileVersion = kInventoryVersion;
    float weaponBoxTime = 0, itemBoxTime = 0, healthBoxTime = 0, hintTime = 0, ammoTextTime = 0;
    char hintText[256] = {};
    int hudLarge = 0;
    CVantorActor* wornMask = nullptr;
    int lastAmmoCount = 0;
    int itemsOwnedByMission = 0;
    CVantorActor* scratchAmmo = nullptr; // mirrors the current weapon's ammunition for the display
    int owner = 0;
    int owners[kMaxInventoryItems] = {};
    CVantorActor* currentItem[kInventoryOwners] = {};
    CVantorActor* currentWeapon[kInventoryOwners] = {};

    CInventory() = default;
    ~CInventory();
    CInventory(const CInventory&) = delete;
    CInventory& operator=(const CInventory&) = delete;

    void clear();
    void reset();
    // 0 when the inventory is full (the actor is left as it was), else 1.
    int addItem(CVantorActor* actor, int announce);
    // An actor that is not among the items is not destroyed.
    void removeItem(CVantorActor* actor, int destroy);
    CVantorActor* findItemByName(const char* name);
    int hasItemOfClass(const char* classExpression);
    // direction +1 or -1; group 0..6 (5 is every weapon); preferred may be null.
    void nextWeapon(CVantorActor* preferred, int group, int direction);
    void nextItem(int direction);
    void nextAmmoType(int direction);
    int select(CVantorActor* item);
    int useKey(int lockMask, int announce);
    void removeKeys(int mask);
    // Once per frame for each hero, with the frame time.
    void updateBattery(float dt);
    float combinedBatteryTime(float time);
    CVantorActor* getWornMask();
    // The owner's carried light while it is on, else none: a lantern while lit, a flashlight while the
    // game's flashlight flag is set.
    CWeapon* getActiveLight();
    void autoUseHealth();
    void syncAmmo();
    CWeapon* getCurrentWeapon();
    // The inventory block inside the hero's property block (property indentation). A malformed block is
    // fatal, naming what was wrong.
    void save(COutStream* stream);
    void load(CInStream* stream);
    void writeItemNames(COutStream* stream);
    void takeItemsFromMission();
    void setupItems();

    // The display timers (each does nothing unless hero is the local hero).
    void showWeaponBox(int withAmmoText);
    void showItemBox();
    void showHealthBox();
    void toggleHudSize();
    // Drawn for the local hero only, outside cinematics: the 2D pass and the set's render.
    void drawHud();
    void drawItemModels();

    // The art and the item dictionary, shared by every inventory: loaded at the start of each game loop
    // (fatal when a picture is missing), freed at its end.
    static void loadArt();
    static void freeArt();
};

// Whether a weapon's class fits a weapon group (0..6).
int weaponFitsGroup(const CVantorActor* weapon, int group);
// The item's model instance; fatal "getModel - Can't classify : %s" for a class that has none.
CKeyFramedModelInstance* getModel(CVantorActor* item);
// The dictionary's display name and description of the item's model, or "Add to dict: <model>".
const char* getItemName(CVantorActor* item);
const char* getItemDescription(CVantorActor* item);
