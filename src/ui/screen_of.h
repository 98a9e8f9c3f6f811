#pragma once

#include "screen_names.h"

class QWidget;

// The screen a page of the stack shows; the attract screen for it and the black page
// before it.
Screen screenOf(QWidget *page);
