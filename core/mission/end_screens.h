// The screens that close a mission or a chain of missions: the statistics, the "To be continued..."
// caption and the scrolling credits.
#pragma once

#include <string>
#include <vector>

constexpr int kMaxCreditLines = 1024;
constexpr int kCreditLineBuffer = 255; // a longer line is kept in pieces of 254 characters
constexpr float kToBeContinuedSeconds = 3.0f;

// The credits from the front end's menu or a script: the same as gGame.rollCredits.
void rollCredits();

// The statistics text: the label, the time as "hh:mm:ss.hh", the count label and the count, each
// followed by an empty line.
std::string statisticsText(const char* timeLabel, float seconds, const char* countLabel, int count);
// The lines of a credits text as they are kept (line ends included), up to the line "end".
std::vector<std::string> creditLines(const std::string& text);
