#pragma once

#include <QString>
#include <QStringList>

// How a visit ended and where a failure happened, as the journal, the status endpoint and
// the console name them. These lists are the only place the names are written.
namespace Visit {
enum class Outcome { printed, failed, abandoned, left, interrupted };
enum class Stage { order, upload, orderDetails, sheet, print, capture, tryon };

QString name(Outcome outcome);
QString name(Stage stage);
// Every name, in the order above.
const QStringList &outcomeNames();
const QStringList &stageNames();
}
