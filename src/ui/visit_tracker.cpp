#include "visit_tracker.h"

#include "camera_page.h"
#include "filter_page.h"
#include "models.h"
#include "navigation.h"
#include "order_provider.h"
#include "platform/journal.h"
#include "preview_image.h"
#include "printing_page.h"
#include "select_gender.h"
#include "status.h"

VisitTracker::VisitTracker(PageStack *stack, Journal *journal, KioskStatus *status, QObject *parent)
    : QObject(parent)
    , m_stack(stack)
    , m_journal(journal)
    , m_status(status)
{
    connect(stack, &PageStack::pagesChanged, this, &VisitTracker::pagesChanged);
}

QString VisitTracker::screenOf(QWidget *page)
{
    if (qobject_cast<SelectGender *>(page))
        return QStringLiteral("gender");
    if (qobject_cast<FilterPage *>(page))
        return QStringLiteral("outfit");
    if (qobject_cast<CameraPage *>(page))
        return QStringLiteral("tryon");
    if (qobject_cast<PreviewImage *>(page))
        return QStringLiteral("preview");
    if (qobject_cast<PrintingPage *>(page))
        return QStringLiteral("printing");
    return QStringLiteral("attract"); // the attract screen and the black page before it
}

void VisitTracker::watch(OrderProvider *orders)
{
    if (m_orders == orders)
        return;
    m_orders = orders;
    connect(orders, &OrderProvider::runEnded, this, [this](const OrderProvider::RunEnd &end) {
        if (!m_open)
            return;
        m_open = false;
        if (m_journal) {
            if (!end.sheet.isEmpty())
                m_journal->setSheet(m_visit, end.sheet);
            m_journal->endVisit(m_visit, end.outcome, end.stage, end.detail);
        }
        if (end.outcome != QLatin1String("printed") && m_status)
            m_status->setLastError(end.detail);
    });
}

void VisitTracker::pagesChanged()
{
    if (!m_stack)
        return;
    QWidget *top = m_stack->top();
    const QString screen = screenOf(top);
    if (m_status)
        m_status->setScreen(screen);
    if (screen == QLatin1String("attract")) {
        // Back without a print run's end: the visitor closed the screens or walked away.
        if (m_open && m_journal)
            m_journal->endVisit(m_visit, QStringLiteral("left"));
        m_open = false;
        return;
    }
    if (!m_open) {
        m_open = true;
        m_visit = m_journal ? m_journal->startVisit() : 0;
        if (m_status)
            m_status->warnIfDiskLow();
    }
    if (auto *preview = qobject_cast<PreviewImage *>(top)) {
        if (m_journal)
            m_journal->setPhoto(m_visit, preview->imagePath());
        // The preview has looked the model up: its run's end comes from there.
        watch(&Models::order());
    }
}
