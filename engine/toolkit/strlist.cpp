// CStrList storage, search, clipboard copy and the file listings.
#include "engine/toolkit/strlist.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/base/fatal.h"
#include "engine/file/data_path.h"
#include "engine/file/file_finder.h"
#include "engine/pod/pod.h"
#include "engine/toolkit/edittool.h"
#include "engine/file/wildcard.h"

namespace {
// qsort passes the addresses of array slots, so each argument is a pointer to a char* and needs
// one dereference to reach the string.
int compareNoCase(const void* a, const void* b) {
    return strcasecmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

// The block must come from malloc, because set later reallocs it and remove and clear free it.
// Returns null when memory runs out, which insert checks.
char* copyOf(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

// The part before the first tab.
std::string key(const char* text) {
    const char* tab = std::strchr(text, '\t');
    return tab ? std::string(text, static_cast<size_t>(tab - text)) : std::string(text);
}

std::string baseName(const char* path) {
    const char* cut = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') cut = p + 1;
    return cut;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string searchPath(const char* directory, const char* pattern) {
    if (!directory || !*directory) return pattern ? pattern : "";
    return std::string(directory) + "\\" + (pattern ? pattern : "");
}

// NAME.EXT from an item's first two columns.
std::string nameDotExt(const CStrList& list, int index) {
    // Rebuilds the file name that addFileEntry split: "LOGO\tBMP\t..." gives "LOGO.BMP", and an
    // empty second column gives the name without a dot.
    char name[256], extension[256];
    list.getColumn(index, name, sizeof name, 0);
    list.getColumn(index, extension, sizeof extension, 1);
    return extension[0] ? std::string(name) + "." + extension : std::string(name);
}
} // namespace

void formatFileTime(int64_t time, char* buffer, int size) {
    const time_t t = static_cast<time_t>(time);
    struct tm local = {};
    // strftime returns 0 when the text does not fit and leaves the buffer's contents unspecified,
    // so "?" overwrites them.
    if (!localtime_r(&t, &local) ||
        std::strftime(buffer, static_cast<size_t>(size), "%m/%d/%y %I:%M:%S %p", &local) == 0)
        std::snprintf(buffer, static_cast<size_t>(size), "?");
}

// Delegating to the default constructor gives the fields their empty values first; the assignment
// starts with clear, which reads and frees them.
CStrList::CStrList(const CStrList& other) : CStrList() {
    *this = other;
}

CStrList& CStrList::operator=(const CStrList& other) {
    // Without this test, clear would free the very strings about to be copied.
    if (this == &other) return *this;
    clear();
    // Reserves the array once for all the items. The test is needed because allocate treats a
    // capacity of 0 as fatal.
    if (other.count_ > 0) allocate(other.count_);
    for (int i = 0; i < other.count_; ++i)
        add(other.strings_[i]);
    return *this;
}

CStrList::~CStrList() {
    CStrList::clear();
}

// Keeps the order of the other list: inserting A and B at 2 puts A at 2 and B at 3, and the old
// item 2 ends up at 4. The index is checked by insert, so it goes unchecked when other is empty.
void CStrList::insertList(int index, const CStrList& other) {
    if (count_ + other.count_ > 0 && count_ + other.count_ > capacity_) allocate(count_ + other.count_);
    for (int i = 0; i < other.count_; ++i)
        insert(index + i, other.strings_[i]);
}

void CStrList::insert(int index, const char* text) {
    // An index equal to count_ is valid and appends, which is how add works.
    if (index < 0 || index > count_) FATAL("CStrList::insert - invalid index");
    if (count_ + 1 > capacity_) {
        // Leaves 20 spare slots so that repeated adds seldom reallocate: an empty list grows to 21
        // slots, and the 22nd item takes it to 42.
        const int grown = count_ + 1 + 20;
        char** array =
            static_cast<char**>(std::realloc(strings_, sizeof(char*) * static_cast<size_t>(grown)));
        if (!array) FATAL("CStrList::insert - out of memory");
        strings_ = array;
        capacity_ = grown;
    }
    // Null is stored as an empty string, so no slot below count_ is ever null; the searches and
    // copies rely on that when they call strlen and strcasecmp.
    char* copy = copyOf(text ? text : "");
    if (!copy) FATAL("CStrList::insert - out of memory");
    std::memmove(strings_ + index + 1, strings_ + index, sizeof(char*) * static_cast<size_t>(count_ - index));
    strings_[index] = copy;
    ++count_;
}

// Reserves slots only; count_ does not change. A request between count_ and the present capacity
// does nothing, while one below count_ is fatal.
void CStrList::allocate(int capacity) {
    if (capacity < count_) FATAL("CStrList::allocate - Can't shrink list!");
    if (capacity <= 0) FATAL("CStrList::allocate - invalid count: %d", capacity);
    if (capacity <= capacity_) return;
    char** array = static_cast<char**>(std::realloc(strings_, sizeof(char*) * static_cast<size_t>(capacity)));
    if (!array) FATAL("CStrList::insert - out of memory");
    strings_ = array;
    capacity_ = capacity;
}

// Both ends are inclusive. With 6 items, remove(2, 4) frees three strings, moves the one pointer
// behind them to slot 2 and leaves a count of 3. The capacity stays as it was.
void CStrList::remove(int first, int last) {
    if (first < 0 || last >= count_ || last < first) FATAL("CStrList::remove - invalid range");
    for (int i = first; i <= last; ++i)
        std::free(strings_[i]);
    const int removed = last - first + 1;
    std::memmove(strings_ + first, strings_ + last + 1,
                 sizeof(char*) * static_cast<size_t>(count_ - last - 1));
    count_ -= removed;
}

void CStrList::sort(int first, int last) {
    // This has to come before the range check: sort() on an empty list arrives here as sort(0, -1)
    // and must return quietly. Whole lines are compared, tabs included, and qsort promises no
    // order among equal ones.
    if (first >= last) return;
    if (first < 0 || last >= count_) FATAL("CStrList::sort - invalid range!");
    std::qsort(strings_ + first, static_cast<size_t>(last - first + 1), sizeof(char*), compareNoCase);
}

void CStrList::swap(int i, int j) {
    if (i < 0 || i >= count_ || j < 0 || j >= count_) FATAL("CStrList::swap - invalid indices");
    if (i == j) return;
    char* t = strings_[i];
    strings_[i] = strings_[j];
    strings_[j] = t;
}

// Frees the array as well as the strings and resets the capacity, so the list can be filled again
// from nothing.
void CStrList::clear() {
    for (int i = 0; i < count_; ++i)
        std::free(strings_[i]);
    std::free(strings_);
    strings_ = nullptr;
    count_ = capacity_ = 0;
}

void CStrList::set(int index, const char* text) {
    if (index < 0 || index >= count_) FATAL("CStrList::set - invalid index");
    if (!text) text = "";
    const size_t length = std::strlen(text);
    // The block may move, so a pointer obtained earlier from get for this item is no longer valid
    // after set.
    char* grown = static_cast<char*>(std::realloc(strings_[index], length + 1));
    if (!grown) FATAL("CStrList::set - out of memory!");
    std::memcpy(grown, text, length + 1);
    strings_[index] = grown;
}

const char* CStrList::get(int index) const {
    if (index < 0 || index >= count_) FATAL("CStrList::get - invalid index");
    return strings_[index];
}

// For "LOGO\tBMP\t120" and column 1, the skip loop stops at the tab at 4, copying starts at 5, and
// the result is 8, the tab after "BMP".
int CStrList::getColumn(int index, char* buffer, int size, int column) const {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (index < 0 || index >= count_) return 0;
    const char* text = strings_[index];
    int position = 0;
    for (int c = 0; c < column; ++c) {
        while (text[position] && text[position] != '\t')
            ++position;
        // The item has too few columns: the buffer stays empty and the result is the item's
        // length.
        if (!text[position]) return position;
        ++position;
    }
    int written = 0;
    while (text[position] && text[position] != '\t') {
        // One byte is kept for the terminator. The position moves on even when the buffer is full,
        // so the result is the column's true end and not where the text was cut.
        if (written < size - 1) buffer[written++] = text[position];
        ++position;
    }
    buffer[written] = 0;
    return position;
}

int CStrList::find(const char* text) const {
    for (int i = 0; i < count_; ++i)
        if (strcasecmp(strings_[i], text ? text : "") == 0) return i;
    return -1;
}

// Both sides are cut at their first tab, so "logo\tanything" finds "LOGO\tBMP". The first match
// wins, and case is ignored.
int CStrList::findKey(const char* text) const {
    const std::string wanted = key(text ? text : "");
    for (int i = 0; i < count_; ++i)
        if (strcasecmp(key(strings_[i]).c_str(), wanted.c_str()) == 0) return i;
    return -1;
}

void CStrList::copyToClipboard() const {
    // The first pass measures and the second fills, so both must count alike: each item takes its
    // length plus a newline. "A" and "BC" give 5 bytes, and the terminator makes 6.
    size_t total = 0;
    for (int i = 0; i < count_; ++i)
        total += std::strlen(strings_[i]) + 1;
    char* buffer = static_cast<char*>(std::malloc(total + 1));
    if (!buffer)
        FATAL("CStrList::copyToClipboard - out of memory for %d items, %d bytes", count_,
              static_cast<int>(total));
    char* p = buffer;
    for (int i = 0; i < count_; ++i) {
        const size_t length = std::strlen(strings_[i]);
        std::memcpy(p, strings_[i], length);
        p += length;
        *p++ = '\n';
    }
    *p = 0;
    CEditorTools::setClipboardText(buffer);
    std::free(buffer);
}

// The binary search needs the list ordered by NAME.EXT without regard to case, so fill it through
// this method alone. A sort() would break that order: it compares whole lines, where the tab puts
// "A\tTXT" before "A-1\tTXT", although "A-1.TXT" comes before "A.TXT".
void CStrList::addFileEntry(const char* path, const char* archive, int size, int64_t time) {
    const std::string name = baseName(path ? path : "");
    int low = 0, high = count_;
    while (low < high) {
        const int middle = (low + high) / 2;
        const int order = strcasecmp(name.c_str(), nameDotExt(*this, middle).c_str());
        // The entry added first stays. addFileList relies on this: it lists archives before the
        // disk, so an archived file hides a disk file of the same name.
        if (order == 0) return;
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    // Only the last dot separates the extension: "map.old.raw" becomes MAP.OLD and RAW.
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    char date[64];
    formatFileTime(time, date, sizeof date);
    char line[1024];
    std::snprintf(line, sizeof line, "%s\t%s\t%d\t%s\t%s", stem.c_str(), extension.c_str(), size, date,
                  archive && *archive ? baseName(archive).c_str() : "");
    // The search ended with low at the first entry that sorts after the new name, or at count_, so
    // inserting there keeps the order.
    insert(low, upper(line).c_str());
}

void CStrList::addFileList(const char* directory, const char* pattern) {
    const std::string path = searchPath(directory, pattern);
    SPodSearch search;
    for (int more = CPod::findFirst(&gPod, path.c_str(), &search); more;
         more = CPod::findNext(&gPod, &search))
        addFileEntry(search.info.path, search.info.realPath, search.info.size, search.info.time);
    CFileFinder finder;
    for (int more = finder.findFirst(path.c_str()); more; more = finder.open())
        if (!(finder.attributes & 4)) addFileEntry(finder.name, "", finder.size, finder.time);
}

void CStrList::addFileNames(const char* directory, const char* pattern) {
    const std::string path = searchPath(directory, pattern);
    SPodSearch search;
    for (int more = CPod::findFirst(&gPod, path.c_str(), &search); more;
         more = CPod::findNext(&gPod, &search)) {
        // Names stay in the order found, unsorted. The linear find also compares them with items
        // that were in the list before the call.
        const std::string name = baseName(search.info.path);
        if (find(name.c_str()) < 0) add(name.c_str());
    }
    CFileFinder finder;
    for (int more = finder.findFirst(path.c_str()); more; more = finder.open())
        if (!(finder.attributes & 4) && find(finder.name) < 0) add(finder.name);
}

// base stays fixed through the recursion while subdirectory grows, so stored paths are relative to
// base: a.raw in folder art is added as "art\a.raw". The pattern filters files only; subfolders
// are entered whatever their name.
void CStrList::addFilesRecursive(const char* base, const char* subdirectory, const char* pattern) {
    const std::string relative = subdirectory ? subdirectory : "";
    const std::string data =
        relative.empty() ? std::string(base ? base : "") : searchPath(base, relative.c_str());
    const std::string host = resolveDataPath(CDataPath::normalize(data.empty() ? "." : data));
    DIR* folder = opendir(host.empty() ? "." : host.c_str());
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        // Following these two entries would send the recursion back into the same folder or its
        // parent.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        const std::string name = entry->d_name;
        const std::string childRelative = relative.empty() ? name : relative + "\\" + name;
        struct stat info = {};
        if (stat((host + "/" + name).c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode))
            addFilesRecursive(base, childRelative.c_str(), pattern);
        else if (wildcardMatch(pattern ? pattern : "*", name.c_str(), 0))
            add(childRelative.c_str());
    }
    closedir(folder);
}

// directory plays no part in the search; it is only put in front of each name found. Repeats are
// not filtered out.
void CStrList::addFilePaths(const char* pathPattern, const char* directory) {
    CFileFinder finder;
    for (int more = finder.findFirst(pathPattern ? pathPattern : ""); more; more = finder.open())
        if (!(finder.attributes & 4)) add(searchPath(directory, finder.name).c_str());
}
