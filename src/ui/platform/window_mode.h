#pragma once

class QWidget;

// The kiosk window mode: full screen, no frame. Also gives the window the screen's whole
// geometry, since without a window manager a full-screen request alone does not.
namespace WindowMode {
void apply(QWidget *window);
}
