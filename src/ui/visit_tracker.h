#pragma once

#include <QObject>
#include <QPointer>

class JournalWriter;
class KioskStatus;
class OrderProvider;
class PageStack;
class QWidget;

// Follows each visit from the attract-screen tap to its end for the journal and the status
// endpoint: the screen on show, the photo taken, failed captures and try-on pages, and how the visit ended
// (the print run's outcome, "left" when the kiosk is back on the attract screen without
// one, "interrupted" when the kiosk is stopped mid-visit).
class VisitTracker : public QObject
{
    Q_OBJECT
public:
    VisitTracker(PageStack *stack, JournalWriter *journal, KioskStatus *status, QObject *parent = nullptr);

    // The kiosk is stopping: a visit in progress ends "interrupted".
    void interrupt();

private:
    void pagesChanged();
    // A failure that ends no visit (a capture with no photo, a try-on page that died).
    void failedAt(const QString &stage, const QString &line);
    // Members, not lambdas, so that connecting again when the page is back on top is a no-op.
    void captureFailed(const QString &line);
    void tryOnFailed(const QString &line);
    void browserRefused(const QString &what);
    void watch(OrderProvider *orders);
    void end(const QString &outcome, const QString &stage = {}, const QString &detail = {}, const QString &sheet = {});

    QPointer<PageStack> m_stack;
    JournalWriter *m_journal;
    KioskStatus *m_status;
    QPointer<OrderProvider> m_orders;
    bool m_open = false;
    qint64 m_visit = 0;
};
