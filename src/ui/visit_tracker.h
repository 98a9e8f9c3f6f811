#pragma once

#include <QObject>
#include <QPointer>

class Journal;
class KioskStatus;
class OrderProvider;
class PageStack;
class QWidget;

// Follows each visit from the attract-screen tap to its end for the journal and the status
// endpoint: the screen on show, the photo taken, and how the visit ended (the print run's
// outcome, or "left" when the kiosk is back on the attract screen without one).
class VisitTracker : public QObject
{
    Q_OBJECT
public:
    VisitTracker(PageStack *stack, Journal *journal, KioskStatus *status, QObject *parent = nullptr);

    // The status name of the screen page shows.
    static QString screenOf(QWidget *page);

private:
    void pagesChanged();
    void watch(OrderProvider *orders);

    QPointer<PageStack> m_stack;
    Journal *m_journal;
    KioskStatus *m_status;
    QPointer<OrderProvider> m_orders;
    bool m_open = false;
    qint64 m_visit = 0;
};
