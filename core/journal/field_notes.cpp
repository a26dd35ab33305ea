// The journal's source parser, its script operations and the saved-game block.
#include "core/journal/field_notes.h"

#include "core/base/fatal.h"
#include "core/journal/pages.h"
#include "engine/file/plain_name.h"
#include "engine/toolkit/edittool.h"
#include "support/message/message.h"
#include "support/stream/stream.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

CFieldNotes gFieldNotes;

namespace {
// The sscanf widths of 1023 in parse depend on this size; change them together.
constexpr int kLineSize = 1024;

void copyCut(char* to, int size, const char* from) {
    std::snprintf(to, static_cast<size_t>(size), "%s", from);
}

std::string format(const char* text, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* text, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, text);
    std::vsnprintf(buffer, sizeof buffer, text, args);
    va_end(args);
    return buffer;
}

// Cuts the comment, turns other white space into blanks and trims both ends.
void cleanLine(char* line) {
    // Comments go first, even inside quotes: an annotation text holding // loses its closing quote
    // and parse refuses the line.
    if (char* comment = std::strstr(line, "//")) *comment = 0;
    for (char* p = line; *p; ++p)
        if (std::isspace(static_cast<unsigned char>(*p))) *p = ' ';
    char* start = line;
    while (*start == ' ')
        ++start;
    size_t length = std::strlen(start);
    while (length > 0 && start[length - 1] == ' ')
        --length;
    std::memmove(line, start, length);
    line[length] = 0;
}

void trim(char* text) {
    cleanLine(text);
}

// The file part of a picture name.
const char* filePart(const char* name) {
    // art\maps\town.bmp gives town.bmp; a name without separators comes back whole.
    const char* part = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
    return part;
}

// States go by kind: a plain entry is 0 hidden or 1 shown, a task 2 hidden, 3 open or 4 done, a
// map 5 hidden or 6 shown. Parse creates the hidden ones, and enableEntry relies on shown being
// hidden plus one.
bool isHidden(int state) {
    return state == 0 || state == 2 || state == 5;
}
} // namespace

CFieldNotes::CFieldNotes() : view(std::make_unique<TextView>()) {}
CFieldNotes::~CFieldNotes() = default;

// Searches by name across all sections, ignoring case. Parse refuses duplicates through it, so a
// name stands for one entry. sectionIndex may be null and is left alone when nothing is found.
NotesEntry* CFieldNotes::findEntry(const char* name, int* sectionIndex) {
    for (int s = 0; s < sectionCount; ++s)
        for (int e = 0; e < sections[s].entryCount; ++e)
            if (strcasecmp(sections[s].entries[e]->name, name) == 0) {
                if (sectionIndex) *sectionIndex = s;
                return sections[s].entries[e].get();
            }
    return nullptr;
}

// Returns to the empty state, also after a parse that stopped halfway, so it runs through all the
// section slots and maps and not just the counted ones. Pointers got from findEntry dangle
// afterwards. Load has to set fileName and showAll after this call.
void CFieldNotes::reset() {
    for (int s = 0; s < kMaxNotesSections; ++s) {
        for (auto& entry : sections[s].entries)
            entry.reset();
        sections[s] = NotesSection{};
    }
    sectionCount = 0;
    for (NotesMap& map : maps)
        map.clear();
    mapCount = 0;
    imageSuffix[0] = 0;
    showAll = 0;
    copyCut(background, sizeof background, "fieldnote");
    freePictures();
    artReload = 1;
    clearTooltip();
    fileName[0] = 0;
}

// Reads line by line with three cursors: the section, entry and map that later lines belong to.
// Text goes to the entry, \title to the entry or else the section, and \image, \set and
// \annotation to the map. The end of the stream counts as success like \end. On an error what was
// built so far stays, and load clears it.
bool CFieldNotes::parse(CInStream* stream, const char* name, std::string& error) {
    char line[kLineSize];
    int lineNumber = 0;
    NotesSection* section = nullptr;
    NotesEntry* entry = nullptr;
    NotesMap* map = nullptr; // the current entry's map
    for (;;) {
        const int got = readStreamLine(stream, line, sizeof line);
        if (got < 0) break;
        // Counted before blank and comment lines are skipped, so messages give the line of the
        // source.
        ++lineNumber;
        cleanLine(line);
        if (!line[0]) continue;
        if (line[0] != '\\') {
            if (!entry) {
                error = format("No entry started in %s, line %d", name, lineNumber);
                return false;
            }
            entry->lines.add(line);
            continue;
        }
        static const char* const kKeywords[] = {"section", "title", "entry",      "task", "map",
                                                "image",   "set",   "annotation", "end"};
        int keyword = -1;
        const char* argument = nullptr;
        // Matches the start of the line, ignoring case, with no blank required: \entryDock starts
        // an entry named Dock. The position in the table is the case number below, and the bound 9
        // is its length, so a new keyword changes all three.
        for (int k = 0; k < 9 && keyword < 0; ++k) {
            const size_t n = std::strlen(kKeywords[k]);
            if (strncasecmp(line + 1, kKeywords[k], n) == 0) {
                keyword = k;
                argument = line + 1 + n;
                while (*argument == ' ')
                    ++argument;
            }
        }
        switch (keyword) {
        case 0: // \section
            if (sectionCount >= kMaxNotesSections) {
                error = format("Too many field notes sections in %s, line %d", name, lineNumber);
                return false;
            }
            section = &sections[sectionCount++];
            copyCut(section->name, sizeof section->name, argument);
            // Closing the entry makes a \title that follows name the section and makes text before
            // the next entry an error.
            entry = nullptr;
            map = nullptr;
            break;
        case 1: // \title
            if (!section) {
                error = format("Didn't expect '\\title' in %s, line %d", name, lineNumber);
                return false;
            }
            if (entry)
                copyCut(entry->title, sizeof entry->title, argument);
            else
                copyCut(section->title, sizeof section->title, argument);
            break;
        case 2: // \entry
        case 3: // \task
        case 4: // \map
        {
            if (!section) {
                error = format("Didn't expect '\\%s' in %s, line %d", kKeywords[keyword], name, lineNumber);
                return false;
            }
            // Fatal instead of cut, since scripts and saved games find an entry by its full name.
            if (std::strlen(argument) >= 64) FATAL("Entry name '%s' is too long", argument);
            if (findEntry(argument)) {
                error = format("Duplicate entry '%s' in %s", argument, name);
                return false;
            }
            if (keyword == 4 && mapCount >= kMaxNotesMaps) {
                error = format("Too many maps!  (max is %d)", kMaxNotesMaps);
                return false;
            }
            if (section->entryCount >= kMaxNotesEntries)
                FATAL("Too many field note entries in section %s, adding entry %s", section->name, argument);
            auto made = std::make_unique<NotesEntry>();
            copyCut(made->name, sizeof made->name, argument);
            made->state = keyword == 2 ? 0 : keyword == 3 ? 2 : 5;
            map = nullptr;
            if (keyword == 4) {
                made->map = mapCount;
                map = &maps[mapCount++];
                map->clear();
                // Entry and map point at each other by index; loadState uses this direction to
                // find the map's state. entryCount is still the new entry's index because it grows
                // further down.
                map->section = static_cast<int>(section - sections);
                map->entry = section->entryCount;
            }
            // Taken before the move: the object stays where it is when its ownership passes to the
            // section, so the pointer remains valid.
            entry = made.get();
            section->entries[section->entryCount++] = std::move(made);
            break;
        }
        case 5: { // \image
            if (!map) {
                error = format(
                    "Can only use \\image in a \\map entry on line %d.  (Did you mean to use <image>?)",
                    lineNumber);
                return false;
            }
            char picture[kLineSize];
            int width = 0, height = 0;
            if (std::sscanf(argument, "%1023s %d %d", picture, &width, &height) < 3 || width <= 0 ||
                height <= 0 || width > kMaxNotesPictureSide || height > kMaxNotesPictureSide) {
                error = format("Syntax error in \\image parms on line %d", lineNumber);
                return false;
            }
            if (map->hasImage) {
                error = format("Multiple \\image tags found in map %s at line %d", entry->name, lineNumber);
                return false;
            }
            copyCut(map->picture, sizeof map->picture, filePart(picture));
            map->width = width;
            map->height = height;
            map->hasImage = 1;
            break;
        }
        case 6: { // \set
            if (!map) {
                error = format("Can only use \\set in a \\map entry on line %d.", lineNumber);
                return false;
            }
            if (map->setCount >= kMaxMapSets) {
                error = format("Too many \\sets in map %s at line %d.", entry->name, lineNumber);
                return false;
            }
            char setName[kLineSize];
            SNotesMapSet set;
            // The name ends at white space, so it takes no comma after it: harbor.scn 10, 20, 110,
            // 220, -50, -50, 50, 50 gives the name, four whole numbers and four that may have
            // fractions.
            const int n =
                std::sscanf(argument, "%1023s %d , %d , %d , %d , %f , %f , %f , %f", setName, &set.x0,
                            &set.y0, &set.x1, &set.y1, &set.wx0, &set.wz0, &set.wx1, &set.wz1);
            // A rectangle without width or depth would divide by zero in the scale and the hero's place.
            if (n < 9 || set.x0 == set.x1 || set.y0 == set.y1 || set.wx0 == set.wx1 || set.wz0 == set.wz1) {
                error = format("Syntax error in \\set parms on line %d", lineNumber);
                return false;
            }
            // The last extension is replaced: harbor.scn becomes harbor.set, and a name without a
            // dot gains the same ending. At most 95 characters of the name are kept.
            if (char* dot = std::strrchr(setName, '.')) *dot = 0;
            std::snprintf(set.name, sizeof set.name, "%.95s.set", setName);
            map->sets[map->setCount++] = set;
            break;
        }
        case 7: { // \annotation
            if (!map) {
                error = format("Can only use \\annotation in a \\map entry on line %d.", lineNumber);
                return false;
            }
            if (map->annotationCount >= kMaxMapAnnotations) {
                error = format("Too many \\annotations in map %s at line %d.", entry->name, lineNumber);
                return false;
            }
            char annotationName[kLineSize] = {}, text[kLineSize] = {};
            SNotesAnnotation a;
            int consumed = 0;
            // The name runs to the first comma and may hold blanks. %n is not part of the count,
            // so consumed staying 0 shows that the third comma is missing. For dock, 40, 75, "Old
            // dock, north" n is 3 and consumed lands on the quote.
            int n = std::sscanf(argument, "%1023[^,], %d , %d , %n", annotationName, &a.x, &a.y, &consumed);
            if (n == 3 && consumed > 0) {
                const char* quoted = argument + consumed;
                // The text is taken by hand between the quotes so that it may hold commas; empty
                // quotes are accepted. The zeroed buffer supplies the end, and it is as long as a
                // whole line, so the text fits.
                if (*quoted == '"' && std::strchr(quoted + 1, '"')) {
                    const char* end = std::strchr(quoted + 1, '"');
                    std::memcpy(text, quoted + 1, static_cast<size_t>(end - quoted - 1));
                    n = 4;
                }
            }
            if (n < 4) {
                error = format("Syntax error in \\annotation parms on line %d", lineNumber);
                return false;
            }
            trim(annotationName);
            trim(text);
            copyCut(a.name, sizeof a.name, annotationName);
            copyCut(a.text, sizeof a.text, text);
            map->annotations[map->annotationCount++] = a;
            break;
        }
        case 8: // \end
            return true;
        default: {
            char word[kLineSize];
            std::sscanf(line, "%1023s", word);
            error = format("Unknown tag: '%s' in %s, line %d", word, name, lineNumber);
            return false;
        }
        }
    }
    return true;
}

// With check the notes are being tested: showAll is set, pages are laid out at once so that layout
// errors surface, and the error goes to the caller. Without it the layout waits until it is needed
// and an error is shown on screen. On failure the notes are left empty.
bool CFieldNotes::load(const char* name, std::string* check) {
    // Empties fileName too, so name must not point at this object's own copy.
    reset();
    copyCut(fileName, sizeof fileName, name ? name : "");
    showAll = check != nullptr;
    std::string error;
    bool ok = false;
    {
        CInStreamFile in;
        // A name from a saved game or a script stays inside "world".
        if (!isPlainDataName(name) || !in.openInDir("world", name)) {
            error = format("Can't open field notes file %s", name ? name : "");
        } else if (parse(&in, name, error)) {
            ok = true;
        }
    }
    if (ok) {
        for (int m = 0; m < mapCount; ++m)
            maps[m].prepare();
        artReload = 1;
        repaginate = 1;
        if (check) ok = paginate(&error);
    }
    if (ok) return true;
    copyCut(errorText, sizeof errorText, error.c_str());
    if (check)
        *check = error;
    else
        CEditorTools::showError("%s", error.c_str());
    reset();
    return false;
}

void CFieldNotes::enableEntry(const char* name) {
    NotesEntry* entry = findEntry(name);
    if (!entry) {
        CEditorTools::showError("CFieldNotes::enableEntry - entry '%s' not found", name);
    } else if (entry->state == 0 || entry->state == 2 || entry->state == 5) {
        // Goes from 0 to 1, 2 to 3 or 5 to 6. An entry already shown or a finished task falls to
        // the next test and keeps its state, so repeated calls do not move it on.
        ++entry->state;
    } else if (entry->state != 1 && entry->state != 3 && entry->state != 4 && entry->state != 6) {
        FATAL("Field note %s has invalid type %d", entry->name, entry->state);
    }
    repaginate = 1;
}

void CFieldNotes::completeTask(const char* name) {
    NotesEntry* entry = findEntry(name);
    if (!entry) {
        CEditorTools::showError("CFieldNotes::completeTask - entry '%s' not found", name);
    } else if (entry->state == 2 || entry->state == 3) {
        // A hidden task goes straight to done, which also makes it visible.
        entry->state = 4;
    } else if (entry->state == 0 || entry->state == 1) {
        CEditorTools::showError("CFieldNotes::completeTask - entry '%s' was not a task", name);
    } else if (entry->state != 4) {
        FATAL("Field note %s has invalid type %d", entry->name, entry->state);
    }
    repaginate = 1;
}

int CFieldNotes::getEntryState(const char* name) {
    const NotesEntry* entry = findEntry(name);
    return entry ? entry->state : -1;
}

void CFieldNotes::turnToEntry(const char* name) {
    const NotesEntry* entry = findEntry(name);
    if (!entry) {
        CEditorTools::showError("CFieldNotes::turnToEntry - entry '%s' not found", name);
        return;
    }
    // The entry's page comes from the layout, so a pending one runs first.
    if (repaginate) paginate();
    currentPage = entry->page;
}

bool CFieldNotes::enableAnnotation(const char* mapName, const char* annotationName, std::string& error) {
    const NotesEntry* entry = findEntry(mapName);
    if (!entry) {
        error = format("No such entry '%s'", mapName);
        return false;
    }
    // A map still hidden is accepted, so an annotation can be turned on before the map is.
    if ((entry->state != 5 && entry->state != 6) || entry->map < 0) {
        error = format("'%s' is not a map", mapName);
        return false;
    }
    NotesMap& map = maps[entry->map];
    for (int i = 0; i < map.annotationCount; ++i)
        if (strcasecmp(map.annotations[i].name, annotationName) == 0) {
            map.annotations[i].visible = 1;
            return true;
        }
    error = format("No such annotion '%s' found on map '%s'", annotationName, mapName);
    return false;
}

void CFieldNotes::setImageSuffix(const char* suffix) {
    copyCut(imageSuffix, sizeof imageSuffix, suffix ? suffix : "");
    artReload = 1;
}

// Writes a name and state for shown entries; hidden ones are left out because load recreates them
// hidden. readFieldNotesBlock skips the comment lines by count, so a line added or removed here
// has to change there too, along with kFieldNotesVersion.
int CFieldNotes::saveState(COutStream* stream) {
    int count = 0;
    for (int s = 0; s < sectionCount; ++s)
        for (int e = 0; e < sections[s].entryCount; ++e) {
            const int state = sections[s].entries[e]->state;
            if (state > 6) FATAL("Invalid entry item type");
            // Counts with the same isHidden test as the rows below, since the reader takes this
            // many rows.
            if (!isHidden(state)) ++count;
        }
    bool ok = printStream(stream, "//-- BEGIN FIELD NOTES ------------------------------\n") >= 0;
    ok &= printStream(stream, "// field notes file version\n%d\n", kFieldNotesVersion) >= 0;
    ok &= printStream(stream, "// filename\n\"%s\"\n", fileName) >= 0;
    ok &= printStream(stream, "// entry count, list(\"name\", type)\n%d\n", count) >= 0;
    for (int s = 0; s < sectionCount; ++s)
        for (int e = 0; e < sections[s].entryCount; ++e) {
            const NotesEntry& entry = *sections[s].entries[e];
            if (!isHidden(entry.state))
                ok &= printStream(stream, "\"%s\", %d\n", entry.name, entry.state) >= 0;
        }
    ok &= printStream(stream, "//-- END FIELD NOTES --------------------------------\n") >= 0;
    return ok ? 1 : 0;
}

namespace {
// The text between the first two double quotes of the line, cut to `size`; empty without them.
void quoted(const char* line, char* out, int size, const char* fallback) {
    copyCut(out, size, fallback);
    const char* open = std::strchr(line, '"');
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!close) return;
    const int length = static_cast<int>(close - open - 1);
    std::snprintf(out, static_cast<size_t>(size), "%.*s", length, open + 1);
}
} // namespace

// Follows saveState line by line: two comment lines, the version, a comment, the quoted file name,
// and with a name present a comment, the count, the rows and the end line. Another version answers
// false with the rest unread, and block.version tells the caller which it was.
bool readFieldNotesBlock(CInStream* stream, SFieldNotesBlock& block) {
    block = SFieldNotesBlock{};
    char line[kLineSize];
    skipStreamLines(stream, 2);
    if (readStreamLine(stream, line, sizeof line) >= 0) std::sscanf(line, "%d", &block.version);
    if (block.version != kFieldNotesVersion) return false;
    skipStreamLines(stream, 1);
    if (readStreamLine(stream, line, sizeof line) >= 0)
        quoted(line, block.fileName, sizeof block.fileName, "");
    if (block.fileName[0]) {
        skipStreamLines(stream, 1);
        int count = 0;
        if (readStreamLine(stream, line, sizeof line) >= 0) std::sscanf(line, "%d", &count);
        for (int i = 0; i < count; ++i) {
            // A count larger than the rows ends with the stream.
            if (readStreamLine(stream, line, sizeof line) < 0) break;
            SFieldNotesBlock::SEntry entry;
            quoted(line, entry.name, sizeof entry.name, "(parse error)");
            const char* close = std::strchr(line, '"');
            close = close ? std::strchr(close + 1, '"') : nullptr;
            if (close) std::sscanf(close + 1, " , %d", &entry.state);
            block.entries.push_back(entry);
        }
    }
    skipStreamLines(stream, 1);
    return true;
}

// The save holds names and states, not the notes' text, so the source is parsed again and the
// states laid over it. If that load fails the notes are empty and each saved row draws a warning.
void CFieldNotes::loadState(CInStream* stream) {
    reset();
    SFieldNotesBlock block;
    if (!readFieldNotesBlock(stream, block))
        FATAL("Invalid field notes file version: %d, latest this .exe supports is %d", block.version,
              kFieldNotesVersion);
    if (block.fileName[0]) {
        load(block.fileName);
        for (const SFieldNotesBlock::SEntry& saved : block.entries) {
            NotesEntry* entry = findEntry(saved.name);
            if (!entry) {
                CEditorTools::showWarning(
                    "Ignoring saved game reference to field notes entry %s which doesn't "
                    "exist in %s",
                    saved.name, block.fileName);
                continue;
            }
            // A state outside the table would be fatal later: the entry keeps its own.
            if (saved.state >= 0 && saved.state <= 6) entry->state = saved.state;
        }
        // Needs the states just restored. The save does not tell how much of a map was uncovered,
        // so a shown map opens whole.
        for (int m = 0; m < mapCount; ++m) {
            const NotesMap& map = maps[m];
            if (map.section >= 0 && sections[map.section].entries[map.entry]->state == 6)
                maps[m].openWholeMask();
        }
    }
    repaginate = 1;
}
