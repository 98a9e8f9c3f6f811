#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

struct KioskSnapshot;

// The operator's page: one self-contained HTML document (inline CSS and SVG, no script,
// reloading itself every 10 s) that tells at a glance whether the kiosk can serve a
// visitor, and shows the printer, today's visits, the last 24 hours, the last failures and
// the kiosk itself. Counts and states only: no photo, sheet, file path or order data.
namespace StatusPage {
// Why the kiosk cannot serve a visitor now; empty when it can.
QStringList problems(const KioskSnapshot &snapshot, qint64 minFreeBytes);
QByteArray html(const KioskSnapshot &snapshot, const QDateTime &now);
}
