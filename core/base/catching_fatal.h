// A fatal error turned into a failed step, for readers of outside data whose errors must not end a running
// game (the mission text inside a saved game): only on the calling thread and only while the step runs.
#pragma once

#include <string>
#include <type_traits>

// Runs step(context). True when it returned; false when a fatal error on this thread ended it early, with
// the error's text in `message`. What the step built before the error is the caller's to undo. Nests; a
// fatal error on another thread takes its normal path.
bool runCatchingFatal(void (*step)(void* context), void* context, std::string& message);

template <typename Step> bool runCatchingFatal(Step&& step, std::string& message) {
    using Callable = std::remove_reference_t<Step>;
    return runCatchingFatal([](void* context) { (*static_cast<Callable*>(context))(); },
                            const_cast<void*>(static_cast<const void*>(&step)), message);
}
