// The settings file's reader and writer (cIni) and CIniFile, typed access to one section of one
// file. Every read passes the current value as the default, so a missing key changes nothing.
#pragma once

// Lines are read in pieces of at most 254 characters; keys and sections compare with case.
class cIni {
  public:
    // 1 done; 0 when the key is absent and the default does not fit (the buffer is left alone).
    int getProfileString(const char* section, const char* key, const char* defaultText, char* buffer,
                         int size, const char* fileName);
    int getProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);
    // Whether the key was found below the section's header, and its line (the file's first is 0).
    // writeFlag becomes 0 when the stored value already equals `value`, else 1.
    bool FindLineNumberOfVariable(int* writeFlag, const char* section, const char* key, const char* fileName,
                                  const char* value, int* lineIndex);
    // Replaces or adds key=value through a temporary file renamed over the original, so a crash
    // never leaves the file missing or cut. An unchanged value leaves the file untouched.
    // 1 done; 0 for a key or value that would break the line format, or when the rename fails.
    int writeProfileString(const char* section, const char* key, const char* value, const char* fileName);
};

extern cIni gIni;

class CIniFile {
  public:
    CIniFile(const char* fileName = nullptr, const char* section = nullptr);
    virtual ~CIniFile() = default;

    void setFileName(const char* name);
    void setSection(const char* name);

    // Reads into the buffer with its current text as the default (1 done, 0 see cIni).
    virtual int getString(const char* key, char* buffer, int size);
    virtual int setString(const char* key, const char* value);

    void getInt(const char* key, int& variable);
    void setInt(const char* key, int value);
    void getFloat(const char* key, float& variable);
    void setFloat(const char* key, float value);
    void getDouble(const char* key, double& variable);
    void setDouble(const char* key, double value);

    char fileName[256] = {};
    char section[256] = {};
};
