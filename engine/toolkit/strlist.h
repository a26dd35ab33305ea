// CStrList, the growable list of owned heap strings used wherever the game collects names, with file
// listings from the archives and the disk; and CPickList, the modal or frame-by-frame chooser over it
// (columns, scrolling, type-ahead, disabled items, hot keys, OK and Cancel). Main thread only.
#pragma once

#include <cstdint>

#include "engine/toolkit/controls.h"

class CStrList {
  public:
    CStrList() = default;
    CStrList(const CStrList& other);
    CStrList& operator=(const CStrList& other);
    virtual ~CStrList();

    // Every addition goes through insert, every removal through remove, every exchange through swap,
    // so a derived list keeps its per-item data in step.
    virtual void remove(int first, int last);
    virtual void sort(int first, int last);
    virtual void insert(int index, const char* text);
    virtual void swap(int i, int j);
    virtual void clear();

    void add(const char* text) { insert(count_, text); }
    void append(const CStrList& other) { insertList(count_, other); }
    void insertList(int index, const CStrList& other);
    void remove(int index) { remove(index, index); }
    void sort() { sort(0, count_ - 1); }
    void allocate(int capacity);
    void set(int index, const char* text);
    const char* get(int index) const; // fatal outside 0..count - 1
    int getCount() const { return count_; }
    int getCapacity() const { return capacity_; }
    // Copies column `column` (0 = first, tab-separated) of the item into buffer (size bytes, cut to
    // fit); returns the position in the item where the copy stopped. A missing item gives "".
    int getColumn(int index, char* buffer, int size, int column) const;
    int find(const char* text) const;
    int findKey(const char* text) const;
    void copyToClipboard() const;

    // File listings: lines "NAME\tEXT\tSIZE\tDATE\tARCHIVE", upper case, sorted, archives first, no repeats.
    void addFileList(const char* directory, const char* pattern);
    void addFileEntry(const char* path, const char* archive, int size, int64_t time);
    void addFileNames(const char* directory, const char* pattern);
    void addFilesRecursive(const char* base, const char* subdirectory, const char* pattern);
    void addFilePaths(const char* pathPattern, const char* directory);

  protected:
    int count_ = 0;
    int capacity_ = 0;
    char** strings_ = nullptr;
};

constexpr int kPickMaxColumns = 16;
constexpr int kPickButtonTextSize = 100;

class CPickList : public CStrList {
  public:
    CPickList();
    ~CPickList() override;
    CPickList(const CPickList&) = delete;
    CPickList& operator=(const CPickList&) = delete;

    void remove(int first, int last) override;
    void sort(int first, int last) override;
    void insert(int index, const char* text) override;
    void swap(int i, int j) override;
    void clear() override;
    using CStrList::remove;
    using CStrList::sort;
    // One pass of the keys; -1 when they cancel, else 0.
    virtual int processKeys();

    // Modal: the chosen index, or -1 (cancelled, window closed, empty list). Flags bit 0: do not save
    // the screen beneath.
    int run(const char* title, int initial, int flags);
    // Frame by frame: open, then each frame process (-2 open, -1 cancelled, else the index) and draw;
    // the caller closes the window.
    void open(const char* title, int initial, int flags);
    int process();
    void draw();

    void enableItem(int index, int enabled);
    int isItemEnabled(int index) const;
    void setItemHotKey(int index, int key);
    int getItemHotKey(int index) const;
    void setOkButtonText(const char* text);
    void setCancelButtonText(const char* text);
    void setColumns(int n) { forcedColumns_ = n; }
    int itemAt(int x, int y) const;
    void keepCurrentVisible();

    // Layout and state, readable by tests and owners.
    int current() const { return current_; }
    void setCurrent(int index) { current_ = index; }
    int firstVisible() const { return firstVisible_; }
    int rows() const { return rows_; }
    int visibleColumns() const { return visibleColumns_; }
    int columnWidth() const { return columnWidth_; }
    int rowHeight() const { return rowHeight_; }
    int scrollMode() const { return scrollMode_; }
    int focus() const { return focus_; }
    const char* typeAhead() const { return typeAhead_; }
    const CEdScrollBar& scrollBar() const { return scrollBar_; }
    const CEdButton& okButton() const { return okButton_; }
    const CEdButton& cancelButton() const { return cancelButton_; }

  private:
    void layout(const char* title, int flags);
    int columnsNeeded() const;
    void syncScrollBar();
    int compareCurrent(const char* text) const;

    int columnWidths_[kPickMaxColumns] = {};
    int columnCount_ = 1;
    int forcedColumns_ = -1;
    char okText_[kPickButtonTextSize] = {};
    char cancelText_[kPickButtonTextSize] = {};
    char typeAhead_[100] = {};
    int accepted_ = 0;
    int rowHeight_ = 0, margin_ = 8;
    int current_ = 0, firstVisible_ = 0, pageSize_ = 1, rows_ = 1, columnWidth_ = 0, visibleColumns_ = 1;
    int itemWidth_ = 0;
    int insideLeft_ = 0, insideTop_ = 0, listWidth_ = 0, listHeight_ = 0, buttonHeight_ = 0;
    int buttonCount_ = 0;
    int enabledCount_ = 0;
    uint8_t* enabled_ = nullptr;
    int hotKeyCount_ = 0;
    int* hotKeys_ = nullptr;
    CEdScrollBar scrollBar_;
    int scrollMode_ = 0;
    CEdButton okButton_, cancelButton_;
    int focus_ = -1;
};

// The file time of a listing in local time, "%m/%d/%y %I:%M:%S %p".
void formatFileTime(int64_t time, char* buffer, int size);
