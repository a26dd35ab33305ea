// The registry file: "[key]" lines followed by "name=value" lines; backslash, newline and carriage return
// inside values are escaped as \\, \n and \r.
#include "platform/registry.h"
#include "platform/replace_file.h"

#include "platform/system.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <strings.h>
#include <vector>

namespace platform {
namespace {
std::mutex gRegistryMutex;
std::string gRegistryPath;

struct Value {
    std::string name, text;
};
struct Key {
    std::string name;
    std::vector<Value> values;
};

std::string registryPath() {
    return gRegistryPath.empty() ? programDirectory() + "system/registry.txt" : gRegistryPath;
}

bool sameText(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::vector<Key> load() {
    std::vector<Key> keys;
    std::ifstream in(registryPath());
    std::string line;
    while (std::getline(in, line)) {
        // The registry holds C strings: a line ends at a zero byte, so what is written back reads alike.
        line.erase(std::min(line.find('\0'), line.size()));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            keys.push_back({line.substr(1, line.size() - 2), {}});
        } else if (!keys.empty()) {
            size_t eq = line.find('=');
            if (eq != std::string::npos)
                keys.back().values.push_back({line.substr(0, eq), unescape(line.substr(eq + 1))});
        }
    }
    return keys;
}

bool validName(const char* s, const char* forbidden) {
    if (!s || !*s) return false;
    for (const char* p = s; *p; ++p)
        for (const char* f = forbidden; *f; ++f)
            if (*p == *f) return false;
    return true;
}
} // namespace

bool readRegistryValue(const char* key, const char* name, std::string& value) {
    value.clear();
    if (!key || !name) return false;
    std::lock_guard lock(gRegistryMutex);
    for (const Key& k : load()) {
        if (!sameText(k.name, key)) continue;
        for (const Value& v : k.values)
            if (sameText(v.name, name)) {
                value = v.text;
                return true;
            }
    }
    return false;
}

bool writeRegistryValue(const char* key, const char* name, const char* value) {
    if (!validName(key, "[]\n\r") || !validName(name, "=\n\r") || !value) return false;
    std::lock_guard lock(gRegistryMutex);
    std::vector<Key> keys = load();
    Key* target = nullptr;
    // The first key and value of the name, as a read finds them.
    for (Key& k : keys)
        if (!target && sameText(k.name, key)) target = &k;
    if (!target) {
        keys.push_back({key, {}});
        target = &keys.back();
    }
    Value* slot = nullptr;
    for (Value& v : target->values)
        if (!slot && sameText(v.name, name)) slot = &v;
    if (slot)
        slot->text = value;
    else
        target->values.push_back({name, value});

    // Written beside the file, synced, renamed over it and the folder synced: a cut write keeps the
    // old registry.
    const std::string path = registryPath();
    ReplacingFile out(path, path + ".new");
    if (!out.stream()) return false;
    for (const Key& k : keys) {
        std::fprintf(out.stream(), "[%s]\n", k.name.c_str());
        for (const Value& v : k.values)
            std::fprintf(out.stream(), "%s=%s\n", v.name.c_str(), escape(v.text).c_str());
    }
    return out.commit();
}

void setRegistryFile(const std::string& path) {
    std::lock_guard lock(gRegistryMutex);
    gRegistryPath = path;
}

} // namespace platform
