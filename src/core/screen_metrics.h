#pragma once

// The screen metrics every page sizes itself from, in logical pixels. They are rewritten
// each time the root area is laid out; a page reads them when it is built.
struct ScreenMetrics {
    double width = 0;
    double height = 0;
    double aspectRatio = 0;
    double devicePixelRatio = 1;

    static ScreenMetrics &current();
    static void set(double width, double height, double devicePixelRatio);
};

double screenW(int percent);
double screenH(int percent);
// For font sizes: grows with the square of the percentage on purpose, so titles stay
// readable on a tall kiosk screen and small on a desktop window.
double screenSp(int percent);
