/*
 * Holds one process-wide ScreenMetrics and turns percentages of it into sizes. A zero height gives
 * an aspect ratio of 0 instead of a division by zero.
 */
#include "screen_metrics.h"

ScreenMetrics &ScreenMetrics::current()
{
    static ScreenMetrics metrics;
    return metrics;
}

void ScreenMetrics::set(double width, double height, double devicePixelRatio)
{
    auto &m = current();
    m.width = width;
    m.height = height;
    m.aspectRatio = height != 0 ? width / height : 0;
    m.devicePixelRatio = devicePixelRatio;
}

double screenW(int percent)
{
    return percent * ScreenMetrics::current().width / 100.0;
}

double screenH(int percent)
{
    return percent * ScreenMetrics::current().height / 100.0;
}

double screenSp(int percent)
{
    const auto &m = ScreenMetrics::current();
    // For 1080×1920, ratio 1, at 5%: (96 + 54 + 0.5625) / 2.08 ≈ 72.39, and 5% of that ≈ 3.62.
    return percent * ((screenH(percent) + screenW(percent) + m.devicePixelRatio * m.aspectRatio) / 2.08) / 100.0;
}
