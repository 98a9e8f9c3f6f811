/*
 * Puts a window into full-screen, frameless mode and gives it its screen's whole geometry. A null
 * window is left alone.
 */
#include "window_mode.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

void WindowMode::apply(QWidget *window)
{
    if (!window)
        return;
    window->showFullScreen();
    if (!(window->windowFlags() & Qt::FramelessWindowHint)) {
        window->setWindowFlag(Qt::FramelessWindowHint, true);
        window->showFullScreen(); // changing flags hides the window
    }
    if (QScreen *screen = window->screen())
        window->setGeometry(screen->geometry());
}
