#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class PageStack;
class QWidget;

// A visitor who walks away must not leave the kiosk on a half-done visit for the night,
// with the camera on: after a while without a tap on the gender, outfit, try-on or preview
// screen the kiosk goes back to a fresh attract screen, as after a print. Never while a
// photo is being counted down or taken, never on the printing or the attract screen.
class IdleReturn : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultIdleMs = 90'000;

    IdleReturn(PageStack *stack, int idleMs = defaultIdleMs, QObject *parent = nullptr);
    ~IdleReturn() override;

    // The screen's name when a visitor may be sent back from page; empty when not.
    static QString leavableScreen(QWidget *page);

Q_SIGNALS:
    void returnedHome();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void expired();

    QPointer<PageStack> m_stack;
    QTimer m_timer;
};
