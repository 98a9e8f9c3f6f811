#include "visit_names.h"

namespace Visit {
const QStringList &outcomeNames()
{
    // printed: the sheet went to the printer; failed: a stage of the print run or the
    // print program failed; abandoned: the watchdog ended the run; left: back on the
    // attract screen without a run; interrupted: the kiosk stopped or died mid-visit.
    static const QStringList names{QStringLiteral("printed"), QStringLiteral("failed"), QStringLiteral("abandoned"),
                                   QStringLiteral("left"), QStringLiteral("interrupted")};
    return names;
}

const QStringList &stageNames()
{
    static const QStringList names{QStringLiteral("order"), QStringLiteral("upload"), QStringLiteral("order_details"),
                                   QStringLiteral("sheet"), QStringLiteral("print"),  QStringLiteral("capture"),
                                   QStringLiteral("tryon")};
    return names;
}

QString name(Outcome outcome)
{
    return outcomeNames().at(int(outcome));
}

QString name(Stage stage)
{
    return stageNames().at(int(stage));
}
}
