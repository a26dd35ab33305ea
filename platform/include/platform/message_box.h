// Message boxes. In a window session a real dialog; headless, each box is logged (and written to standard
// error) and answered with its default button or with an answer a test queued.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageBoxIcon { None, Information, Exclamation, Error };
enum class MessageBoxAnswer { Ok, Cancel, Yes, No };

// Blocks until answered. The default button is the first (Ok or Yes). Any thread.
MessageBoxAnswer showMessageBox(const char* caption, const char* text, MessageBoxButtons buttons,
                                MessageBoxIcon icon);

struct LoggedMessageBox {
    std::string caption, text;
    MessageBoxButtons buttons;
    MessageBoxIcon icon;
    MessageBoxAnswer answer;
};
// Headless answers: queued answers are used first, in order (an answer the buttons lack falls back to
// the default).
void queueMessageBoxAnswer(MessageBoxAnswer answer);
std::vector<LoggedMessageBox> messageBoxLog();
void clearMessageBoxLog();

} // namespace platform
