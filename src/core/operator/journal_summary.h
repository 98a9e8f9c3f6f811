#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What the operator page shows of the journal: today's ends, the last 24 hours by hour, the
// last failures and the last print runs. Read off the UI thread by the journal's writer.
struct JournalSummary {
    QDateTime readAt;
    QMap<QString, qint64> todayVisits;   // by outcome, the kiosk's local day
    QMap<QString, qint64> todayFailures; // by stage
    // 24 hours ending with the current one, oldest first: ended visits by the hour they
    // started in, by outcome.
    QDateTime firstHour;
    QList<QMap<QString, int>> hours;
    struct Failure {
        QDateTime at;
        QString stage;
        QString detail;
    };
    QList<Failure> lastFailures; // newest first
    // The stages of the last print runs (printed: empty), newest first.
    QList<std::pair<QString, QString>> lastRuns;

    static constexpr int failuresShown = 5;
    static constexpr int runsLooked = 3;
};
