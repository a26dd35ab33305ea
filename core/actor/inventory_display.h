// The inventory display's data readers: the item dictionary ("itemlist.txt": three quoted texts a line,
// model, name and description, at most 100 entries) and the box size ("invsize.txt": "width,height").
#pragma once

class CInStream;

constexpr int kMaxDictionaryEntries = 100;

struct SItemEntry {
    char model[256];
    char name[256];
    char description[256];
};

struct SItemDictionary {
    int count = 0;
    SItemEntry entries[kMaxDictionaryEntries];
};

// Reads entries until a line does not give three texts, the stream ends or 100 are read; texts are cut at
// 255 characters. Answers the count.
int readItemDictionary(CInStream* stream, SItemDictionary* dictionary);

// The large box's size; 208 x 96 when the line does not read or a size lies outside 1..1024.
struct SInventorySizes {
    int width = 208;
    int height = 96;
};
SInventorySizes readInventorySizes(CInStream* stream);

// The program's dictionary and sizes, and their load from the data tree (part of loadArt).
SItemDictionary& itemDictionary();
const SInventorySizes& inventorySizes();
void loadInventoryDictionaryAndSizes();
