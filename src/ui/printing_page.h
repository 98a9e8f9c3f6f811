#pragma once

#include "shared_looks.h"

class LottieView;

// Shown while the accepted photo goes to paper; no controls.
class PrintingPage : public BlackPage
{
    Q_OBJECT
public:
    explicit PrintingPage(QWidget *parent = nullptr);
    LottieView *animation() const { return m_animation; }

private:
    LottieView *m_animation;
};
