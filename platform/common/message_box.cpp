/*
 * Answers a message box from a queued answer if there is one, else from the backend's dialog, else
 * with a default for the button set. However it was answered, the box is written to stderr and
 * added to a log. One mutex guards the log and the queued answers, and it is not held while the
 * dialog is up.
 */
#include "platform/message_box.h"

#include "platform/common/backend.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace platform {
namespace {
std::mutex gLogMutex;
std::vector<LoggedMessageBox> gLog;
std::deque<MessageBoxAnswer> gQueuedAnswers;

// Keeps out an answer the box has no button for, whether queued or from the backend.
bool buttonsOffer(MessageBoxButtons buttons, MessageBoxAnswer answer) {
    switch (buttons) {
    case MessageBoxButtons::Ok:
        return answer == MessageBoxAnswer::Ok;
    case MessageBoxButtons::OkCancel:
        return answer == MessageBoxAnswer::Ok || answer == MessageBoxAnswer::Cancel;
    case MessageBoxButtons::YesNo:
        return answer == MessageBoxAnswer::Yes || answer == MessageBoxAnswer::No;
    case MessageBoxButtons::YesNoCancel:
        // Of the four answers only Ok has no button here.
        return answer != MessageBoxAnswer::Ok;
    }
    return false;
}

MessageBoxAnswer defaultAnswer(MessageBoxButtons buttons) {
    return buttons == MessageBoxButtons::Ok || buttons == MessageBoxButtons::OkCancel ? MessageBoxAnswer::Ok
                                                                                      : MessageBoxAnswer::Yes;
}

const char* buttonsName(MessageBoxButtons buttons) {
    switch (buttons) {
    case MessageBoxButtons::Ok:
        return "OK";
    case MessageBoxButtons::OkCancel:
        return "OK/Cancel";
    case MessageBoxButtons::YesNo:
        return "Yes/No";
    case MessageBoxButtons::YesNoCancel:
        return "Yes/No/Cancel";
    }
    return "?";
}

const char* answerName(MessageBoxAnswer answer) {
    switch (answer) {
    case MessageBoxAnswer::Ok:
        return "OK";
    case MessageBoxAnswer::Cancel:
        return "Cancel";
    case MessageBoxAnswer::Yes:
        return "Yes";
    case MessageBoxAnswer::No:
        return "No";
    }
    return "?";
}
} // namespace

MessageBoxAnswer showMessageBox(const char* caption, const char* text, MessageBoxButtons buttons,
                                MessageBoxIcon icon) {
    if (!caption) caption = "";
    if (!text) text = "";
    MessageBoxAnswer answer = defaultAnswer(buttons);
    // Kept apart from `answer`, because a queued answer that does not fit still prevents the
    // dialog.
    bool queued = false;
    {
        std::lock_guard lock(gLogMutex);
        if (!gQueuedAnswers.empty()) {
            queued = true;
            // A queued Cancel for a Yes/No box is used up all the same, and the default Yes
            // stands.
            if (buttonsOffer(buttons, gQueuedAnswers.front())) answer = gQueuedAnswers.front();
            gQueuedAnswers.pop_front();
        }
    }
    // A queued answer stands in for the player in either mode; otherwise a dialog is shown where possible.
    if (!queued) {
        MessageBoxAnswer shown;
        // `shown` has no value to rely on until the backend returns true, so it is tested only
        // after that.
        if (detail::backend().messageBox(caption, text, buttons, icon, shown) && buttonsOffer(buttons, shown))
            answer = shown;
    }
    std::fprintf(stderr, "[message box] %s [%s] -> %s\n%s\n", caption, buttonsName(buttons),
                 answerName(answer), text);
    std::fflush(stderr);
    std::lock_guard lock(gLogMutex);
    // Entries are in the order the boxes were answered, and hold the answer returned.
    gLog.push_back({caption, text, buttons, icon, answer});
    return answer;
}

void queueMessageBoxAnswer(MessageBoxAnswer answer) {
    std::lock_guard lock(gLogMutex);
    gQueuedAnswers.push_back(answer);
}

std::vector<LoggedMessageBox> messageBoxLog() {
    std::lock_guard lock(gLogMutex);
    return gLog;
}

void clearMessageBoxLog() {
    std::lock_guard lock(gLogMutex);
    gLog.clear();
    // Drops unused answers too, so they cannot answer a later box.
    gQueuedAnswers.clear();
}

} // namespace platform
