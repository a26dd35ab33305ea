// The SDL2 functions the window, audio, joystick and clipboard bottoms call, bound at the first of them
// (platform/common/bound_library.h): a headless run never loads SDL2 nor the window and sound libraries
// it pulls in.
#pragma once

#include "platform/common/bound_library.h"

#include <SDL.h>
#include <string>

// clang-format off
#define MORVALE_SDL_FUNCTIONS(X)                                                                             \
    X(SDL_ClearQueuedAudio) X(SDL_CloseAudioDevice) X(SDL_CreateRenderer) X(SDL_CreateTexture)               \
    X(SDL_CreateWindow) X(SDL_DequeueAudio) X(SDL_DestroyRenderer) X(SDL_DestroyTexture)                     \
    X(SDL_DestroyWindow) X(SDL_DisableScreenSaver) X(SDL_EnableScreenSaver) X(SDL_GetAudioDeviceName)        \
    X(SDL_GetClipboardText) X(SDL_GetError) X(SDL_GetHint) X(SDL_GetKeyFromScancode)                         \
    X(SDL_GetNumAudioDevices) X(SDL_GetNumVideoDisplays) X(SDL_GetQueuedAudioSize) X(SDL_GetRendererInfo)    \
    X(SDL_GetRendererOutputSize) X(SDL_GetWindowID) X(SDL_GetWindowSize) X(SDL_InitSubSystem)                \
    X(SDL_JoystickClose) X(SDL_JoystickGetAttached) X(SDL_JoystickGetAxis) X(SDL_JoystickGetButton)          \
    X(SDL_JoystickGetHat) X(SDL_JoystickNumAxes) X(SDL_JoystickNumButtons) X(SDL_JoystickNumHats)            \
    X(SDL_JoystickOpen) X(SDL_JoystickUpdate) X(SDL_NumJoysticks) X(SDL_OpenAudioDevice)                     \
    X(SDL_PauseAudioDevice) X(SDL_PollEvent) X(SDL_PushEvent) X(SDL_QueueAudio) X(SDL_QuitSubSystem)         \
    X(SDL_RaiseWindow) X(SDL_RenderClear) X(SDL_RenderCopy) X(SDL_RenderPresent) X(SDL_RestoreWindow)        \
    X(SDL_SetClipboardText) X(SDL_SetHint) X(SDL_SetRenderDrawColor) X(SDL_SetTextureBlendMode)              \
    X(SDL_SetWindowFullscreen) X(SDL_SetWindowSize) X(SDL_ShowCursor) X(SDL_ShowMessageBox)                  \
    X(SDL_StartTextInput) X(SDL_StopTextInput) X(SDL_UpdateTexture) X(SDL_WarpMouseInWindow) X(SDL_free)
// clang-format on

namespace platform::detail {

MORVALE_BOUND_TABLE_TYPE(SSdlLibrary, MORVALE_SDL_FUNCTIONS)

// SDL2, opened at the first call; `loaded` false when the library or one of its functions is missing.
const SSdlLibrary& sdl();

} // namespace platform::detail
