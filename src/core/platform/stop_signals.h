#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT (systemd stopping the unit, Ctrl-C) as a signal on the UI thread, so
// the kiosk can end a visit in progress and close its journal before it exits. Where the
// platform has no such signals it never fires.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

Q_SIGNALS:
    void stopRequested(int signalNumber);

private:
    QSocketNotifier *m_notifier = nullptr;
};
