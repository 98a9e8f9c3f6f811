#pragma once

#include "shared_looks.h"

class LoopedAnimation;

// The attract screen: the looping animation over the whole screen; a tap starts a visit.
class HomePage : public TapArea
{
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);

    bool hasStartedUp() const { return m_startedUp; }
    LoopedAnimation *movie() const { return m_movie; }

Q_SIGNALS:
    void windowModeApplied();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startUp();

    LoopedAnimation *m_movie;
    bool m_startedUp = false;
    bool m_windowModePending = false;
};
