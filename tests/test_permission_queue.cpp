// The try-on page's permission requests against a visitor who answers dialogs: each row is
// a script of what happens and what the visitor sees and the page gets back, in order.
#include "permission_queue.h"

#include <QtTest>

// Runs PermissionQueue against scripted steps and compares everything it reports, in order, with
// the expected text.
class TestPermissionQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void script_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("seen");
        // Steps: "geo", "cam", "note" ask for a kind; "deny", "allow", "dismiss" answer the
        // dialog on screen; "hold" and "free" hold dialogs back and let them show; "close"
        // ends the page. Seen: "show X", "withdraw", "X=answer", "refused".
        QTest::newRow("one request, allowed") << "cam allow" << "show cam, cam=allow";
        // Dismissing a dialog gives the answer none.
        QTest::newRow("dismissed is none") << "cam dismiss" << "show cam, cam=none";
        // Requests of one kind share the one dialog on screen, and a single answer goes to all of
        // them.
        QTest::newRow("a flood of one kind shares one dialog")
            << "geo geo geo geo geo deny" << "show geo, geo=deny, geo=deny, geo=deny, geo=deny, geo=deny";
        // Only one dialog shows at a time; requests of another kind wait and get their dialog once
        // the first kind is answered.
        QTest::newRow("one dialog at a time, kinds in turn")
            << "geo note geo note deny deny" << "show geo, geo=deny, geo=deny, show note, note=deny, note=deny";
        // Once a kind is denied, later requests of it call the refused callback and get deny
        // without a dialog.
        QTest::newRow("a denied kind is denied without a dialog")
            << "geo deny geo note allow" << "show geo, geo=deny, refused, geo=deny, show note, note=allow";
        // After three dialogs of one kind, further requests are refused and denied even though the
        // third answer was allow.
        QTest::newRow("more than three dialogs of a kind")
            << "geo dismiss geo dismiss geo allow geo geo"
            << "show geo, geo=none, show geo, geo=none, show geo, geo=allow, refused, geo=deny, refused, geo=deny";
        QTest::newRow("held back: waits, then shows")
            << "hold cam cam free allow" << "show cam, cam=allow, cam=allow";
        // Holding dialogs back while one is on screen withdraws it, and freeing them shows it
        // again.
        QTest::newRow("held back while on screen: taken down, shown again")
            << "geo hold free deny" << "show geo, withdraw, show geo, geo=deny";
        // Closing withdraws the dialog on screen and answers every waiting request with none.
        QTest::newRow("the page closes: waiting requests get none")
            << "geo note close" << "show geo, withdraw, geo=none, note=none";
        QTest::newRow("held back, then closed") << "hold cam close" << "cam=none";
        QTest::newRow("after closing, none at once") << "close cam" << "cam=none";
    }

    void script()
    {
        QFETCH(QString, steps);
        QFETCH(QString, seen);
        // Maps step words to kinds; nameOf turns a kind back into its word for the log.
        static const QHash<QString, PermissionKind> kinds{
            {QStringLiteral("geo"), PermissionKind::geoLocation}, {QStringLiteral("cam"), PermissionKind::camera}, {QStringLiteral("note"), PermissionKind::notifications}};
        auto nameOf = [](PermissionKind kind) { return kinds.key(kind); };
        QStringList log;
        // The three callbacks, in order: show a dialog for a kind, withdraw the dialog on screen,
        // and report a refusal.
        PermissionQueue queue({[&](PermissionKind kind) { log << QStringLiteral("show ") + nameOf(kind); },
                               [&] { log << QStringLiteral("withdraw"); },
                               [&](const QString &) { log << QStringLiteral("refused"); }});
        // Indexed by the decision's integer value, so the table assumes PermissionDecision counts
        // none, allow, deny in that order.
        static const char *answers[] = {"none", "allow", "deny"};
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            if (kinds.contains(step))
                queue.request(kinds[step], [&log, step](PermissionDecision d) { log << step + QLatin1Char('=') + QLatin1String(answers[int(d)]); });
            else if (step == QLatin1String("allow"))
                queue.answered(PermissionDecision::allow);
            else if (step == QLatin1String("deny"))
                queue.answered(PermissionDecision::deny);
            else if (step == QLatin1String("dismiss"))
                queue.answered(PermissionDecision::none);
            else if (step == QLatin1String("hold"))
                queue.setDialogsAllowed(false);
            else if (step == QLatin1String("free"))
                queue.setDialogsAllowed(true);
            else if (step == QLatin1String("close"))
                queue.close();
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        QCOMPARE(log.join(QLatin1String(", ")), seen);
    }
};

QTEST_GUILESS_MAIN(TestPermissionQueue)
#include "test_permission_queue.moc"
