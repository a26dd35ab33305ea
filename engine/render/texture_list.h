// Texture lists: numbered texture references read from a text file "data\<name>.tex" (a count line,
// then one "NAME[,value]" word per entry). A set's ground selects its textures from one by number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/2d/display_list.h"

constexpr int kTextureListSize = 1000;

class CTextureList {
  public:
    int32_t count = 0;
    STextureHandle entries[kTextureListSize];
    int32_t values[kTextureListSize] = {}; // the number after each name, 0 when none

    // Replaces the list with data\<name, extension replaced by .tex>. Fatal: no '.' in the name, the file
    // missing, a count above 1000 or below 0, a name over 15 characters, or the file ending early.
    void load(const char* name);
    // Writes the list to the same file name (count line, then "%s,%d" lines); the old copy is kept on a
    // failed write. Fatal: no '.' in the name, or the file cannot be written.
    void save(const char* name);
    // Makes entry n & 0xFFF current through CVR::texture (the owner keeps flags above the low 12 bits); an
    // entry at or past the count selects nothing.
    void selectTexture(int32_t n);
    // Selects every entry in order, loading each into the texture cache.
    void precache();

    // The checked core of load: parses the text of a .tex file into the list. Returns "" when it reads, else
    // the problem (the list is then left part-read).
    std::string parse(const char* text, size_t size);
};

extern CTextureList gTextureList;
