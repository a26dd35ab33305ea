// The field-notes journal (gFieldNotes): sections of entries, tasks and maps read from a source text in
// "world", the operations the mission script uses, the saved-game block, and the book's pages, drawing
// and input (core/journal/pages.h holds the layout engine). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/2d/alpha_bitmap.h"
#include "engine/toolkit/strlist.h"

class CInStream;
class COutStream;
class TextView;

constexpr int kMaxNotesSections = 6;
constexpr int kMaxNotesEntries = 100;
constexpr int kMaxNotesMaps = 4;
constexpr int kMaxMapSets = 4;
constexpr int kMaxMapAnnotations = 8;
constexpr int kMaxNotesPictureSide = 4096; // larger picture sizes in the source are refused
constexpr int kFieldNotesVersion = 1;

// Entry states: 0 entry hidden, 1 revealed, 2 task hidden, 3 open, 4 completed, 5 map hidden, 6 revealed.
struct NotesEntry {
    char name[64] = {};
    char title[256] = {};
    int state = 0;
    int page = 0;
    CStrList lines;
    int map = -1;
    // Lays the entry out at the view's cursor; false on a markup error (the view holds its text).
    bool layout(TextView& view);
};

struct NotesSection {
    char name[64] = {};
    char title[256] = {};
    int firstPage = 0, pageCount = 0;
    int tabX = 0, tabY = 0;
    int entryCount = 0;
    std::unique_ptr<NotesEntry> entries[kMaxNotesEntries];
    bool layout(TextView& view);
};

struct SNotesMapSet {
    char name[100] = {};
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // on the map picture
    float wx0 = 0, wz0 = 0, wx1 = 0, wz1 = 0;
    float scale = 0; // map pixels per world unit
};

struct SNotesAnnotation {
    char name[100] = {};
    char text[100] = {};
    int x = 0, y = 0;
    int visible = 0;
};

struct NotesMap {
    int section = -1, entry = -1; // the map's entry
    char picture[100] = {};
    int width = 0, height = 0;
    int hasImage = 0;
    CAlphaBitmap bitmap;
    std::vector<uint8_t> opacity; // as loaded
    CAlphaBitmap mask;            // half size, at least 1 x 1
    int setCount = 0;
    SNotesMapSet sets[kMaxMapSets];
    int annotationCount = 0;
    SNotesAnnotation annotations[kMaxMapAnnotations];
    int lastX = -1, lastY = -1;
    int maskChanged = 1;

    void clear();
    // Loads the picture, keeps its opacity, makes the cleared mask and the sets' scales.
    void prepare();
    // The hero's position on the map picture; false without a hero or a matching set.
    bool findHero(int& x, int& y, float& scale) const;
    void revealAroundHero();
    void openWholeMask();
    void draw(int x, int y);
    void paginate(TextView& view);
};

class CFieldNotes {
  public:
    CFieldNotes();
    ~CFieldNotes();

    // Parses world\<name>; with `check` the journal is laid out at once and the error text goes there
    // instead of an error box. True on success; on failure the journal is empty.
    bool load(const char* name, std::string* check = nullptr);
    // The checked core: parses the source text of `name` from the stream; false with the error text.
    bool parse(CInStream* stream, const char* name, std::string& error);
    void reset();
    void enableEntry(const char* name);
    void completeTask(const char* name);
    int getEntryState(const char* name);
    void turnToEntry(const char* name);
    bool enableAnnotation(const char* mapName, const char* annotationName, std::string& error);
    void setImageSuffix(const char* suffix);
    // The saved-game block; saveState answers 0 when a write failed.
    int saveState(COutStream* stream);
    void loadState(CInStream* stream);

    // Lays every section out on fresh pages; false on a layout error (text in `error`).
    bool paginate(std::string* error = nullptr);
    void draw();
    void process();

    NotesEntry* findEntry(const char* name, int* section = nullptr);
    void freePictures();

    char fileName[64] = {};
    int open = 0;
    int sectionCount = 0;
    NotesSection sections[kMaxNotesSections];
    int mapCount = 0;
    NotesMap maps[kMaxNotesMaps];
    char imageSuffix[64] = {};
    char background[64] = "fieldnote";
    int showAll = 0;
    char errorText[512] = {};
    int artReload = 1, repaginate = 1;
    int currentPage = 0;
    std::unique_ptr<TextView> view;
};

extern CFieldNotes gFieldNotes;

// The saved-game block as read: the version, the source file name and the listed entries.
struct SFieldNotesBlock {
    int version = 0;
    char fileName[64] = {};
    struct SEntry {
        char name[64];
        int state = -1;
    };
    std::vector<SEntry> entries;
};
// The checked core of loadState: false when the version is not the one this program writes.
bool readFieldNotesBlock(CInStream* stream, SFieldNotesBlock& block);
