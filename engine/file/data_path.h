// Data paths: the program's "\"-separated, case-blind file names, and the one resolver that maps
// them onto the host file system. Nothing else in the program handles separators or case.
#pragma once

#include <string>
#include <string_view>

// A data path in normal form: "\" separators (a "/" is taken as one too), no empty or "."
// components, a drive prefix ("C:") dropped. A drive or a leading "\" names the game's own root,
// which is the program's directory (the current one): such a path is relative, exactly as the
// archives look it up. Only a host path beginning with "/" is absolute.
// The text keeps the case it was given; files and folders created through it get that case.
class CDataPath {
  public:
    CDataPath() = default;
    static CDataPath normalize(std::string_view text);

    const std::string& text() const { return text_; }
    bool isAbsolute() const { return absolute_; }
    bool empty() const { return text_.empty() && !absolute_; }

  private:
    std::string text_;
    bool absolute_ = false;
};

// Maps a data path onto the host file system, folder by folder: each component takes the name of
// an existing entry that equals it without regard to case (an exact match preferred); the first
// component with no such entry and everything after it keep the data path's spelling. A relative
// path stays relative to the current directory. Directory listings are cached; a miss re-reads
// the folder once, so files made since are found. Thread-safe.
std::string resolveDataPath(const CDataPath& path);

// Forgets every cached directory listing (after files were removed or renamed behind our back).
void clearDataPathCache();

// ASCII case-blind comparison that also takes "/" and "\" as equal: the order of archive names.
int compareDataNames(const char* a, const char* b);
