// For the plug-in tests that start the real program: reading its files back and laying the executable
// and libraries of the build into a fresh folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Empties root, makes its private run folder and hard-links (or copies) the named files of the build's
// bin folder into it; names that are empty or not built are skipped.
inline void prepareGameFolder(const std::filesystem::path& root, std::initializer_list<std::string> files) {
    namespace fs = std::filesystem;
    fs::remove_all(root);
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    const fs::path bin = fs::path(MORVALE_BINARY_DIR) / "bin";
    std::error_code ec;
    for (const std::string& file : files) {
        if (file.empty() || !fs::exists(bin / file)) continue;
        fs::create_hard_link(bin / file, root / file, ec);
        if (ec) fs::copy_file(bin / file, root / file, fs::copy_options::overwrite_existing);
    }
}
