#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// Notices that the package manager has put a newer kiosk in place and asks for a restart:
// the package writes the request file (its text: the new version) after installing; the
// kiosk decides when to act on it, so that no visit is cut. Works the same whether systemd
// or a plain loop starts the kiosk again.
class UpgradeWatch : public QObject
{
    Q_OBJECT
public:
    // An empty path watches nothing. A request left from before this start is removed: the
    // program now running is the one it asked for.
    explicit UpgradeWatch(const QString &requestFile, int pollMs = 5000, QObject *parent = nullptr);

    // A request has been seen; stays true.
    bool pending() const { return m_pending; }

Q_SIGNALS:
    // Once, with what the request says (the version installed).
    void requested(const QString &version);

private:
    void poll();

    QString m_file;
    QTimer m_timer;
    bool m_polling = false;
    bool m_pending = false;
};
