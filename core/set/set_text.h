// The reader of the set file's text: comment lines skipped whole, value lines read one at a time. A value
// line that does not match its format changes nothing and names the file and line on the console.
#pragma once

#include <string>

class CInStream;

class CSetText {
  public:
    // The stream is borrowed; fileName only names the file in console lines.
    CSetText(CInStream* in, const char* fileName);

    // Skips one whole line, however long.
    void comment();
    // Value lines: white space (blank lines too) before the value is skipped; the values are stored only
    // when all of them were read. False (with a console line) otherwise.
    // At most eight values a line.
    bool ints(int* out, int count);                                // "%d,%d,..."
    bool floats(float* out, int count);                            // "%f,%f,..."
    bool name(char* out, int size);                                // "%s", cut to size - 1 characters
    bool restOfLine(char* out, int size);                          // "%[^\n]", cut to size - 1 characters
    bool intName(int* value, char* out, int size);                 // "%d,%s"
    bool floatIntName(float* f, int* i, char* out, int size);      // "%f,%d,%s"
    bool floatName(float* f, char* out, int size);                 // "%f,%s"
    bool floatIntFloatFloat(float* a, int* b, float* c, float* d); // "%f,%d,%f,%f"
    bool quotedNameCount(int* count);                              // "\"%*[^\"]\", %d"

    const char* fileName() const { return fileName_.c_str(); }
    int lineNumber() const { return line_; }
    bool atEnd();

  private:
    static constexpr int kMaxLineValues = 8;
    template <class T> bool values(T* out, int count, const char* format);
    // Skips white space, then reads the line without its end; false at the end of the file.
    bool readLine();
    bool mismatch();

    CInStream* in_;
    std::string fileName_;
    std::string text_;
    int line_ = 1;     // the line the stream stands on
    int textLine_ = 0; // the line text_ came from
    bool afterValue_ = false;
};
