// Movie playback: a video file from the disk shown centred in the main window (doubled in a large
// one) with its sound, until its end, a typed key or a close.
#pragma once

namespace platform {
struct Window;
}

// Where the movie is shown, in frame pixels.
struct SMovieRect {
    int x = 0, y = 0, width = 0, height = 0;
};

extern int gMovieOpen;                 // 1 while a movie is open
extern int gMoviePlaying;              // 1 while it plays
extern platform::Window* gMovieWindow; // the window it plays in
extern SMovieRect gMovieRect;

// Plays directory\file and waits for its end, a typed key or a quit request (the request stays for the
// caller). 0 when the file does not exist on disk (archives are not asked), else 1, also when it could
// not be opened. Main thread only.
int playMovie(const char* directory, const char* file);
// Closes the movie (the end notice does the same) and clears the frame.
void closeMovie(platform::Window* window);
// The single steps of playMovie. openMovie answers 1 when the movie is open; a file that cannot be
// played shows "Unable to open .AVI!".
int openMovie(platform::Window* window, const char* path);
void centreMovieWindow(platform::Window* window);
void toggleMoviePlayback(platform::Window* window, int flag);
// Shows what is due of the playing movie and gives the end notice after its last frame. Called by the
// wait loop of playMovie after every pump.
void serviceMovie();
