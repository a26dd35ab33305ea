// Internals of the front end shared by its files and tests.
#pragma once

// One spectrum flame: drawn at x, 32 pixels wide and 2k pixels high on the bottom row.
struct SFlameBar {
    int x, k;
};

// The next output rate: Left (direction 1) or Right/Enter (0); 44100 with hardware mixing.
int nextOutputRate(int rate, int direction, int hardwareMixing);
// The flames of the output spectrum for a screen and channel count (levels from the sound system).
void spectrumBars(int screenWidth, int screenHeight, int channels, SFlameBar* bars, int& count, int capacity);
// Draws one flame with the texture "F0100.RAW" .. "F1500.RAW" of the index 0..7.
void drawFlameBar(const SFlameBar& bar, int textureIndex);
