// Seam: the editor toolkit's status line, progress window and pick list, as the archive
// maintenance uses them. Until the toolkit lands these print to standard error.
#pragma once

#include <string>
#include <vector>

void editorShowStatus(const char* format, ...) __attribute__((format(printf, 1, 2)));
void editorOpenPercentageWindow(const char* title);
void editorUpdatePercentageWindow(int percent);
void editorCloseWindow();
void editorShowPickList(const char* title, const std::vector<std::string>& lines);
