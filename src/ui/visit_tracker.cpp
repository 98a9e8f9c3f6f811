/*
 * Tracks one visit at a time from changes to the page stack. The first screen other than attract
 * opens a journal visit. Returning to attract, the end of a print run or interrupt() closes it.
 * Camera page failures are recorded without closing the visit. The status object hears the current
 * screen, each failure and the outcome. The journal and the status may each be null.
 */
#include "visit_tracker.h"

#include "camera_page.h"
#include "models.h"
#include "navigation.h"
#include "order_provider.h"
#include "operator/journal_writer.h"
#include "preview_image.h"
#include "screen_of.h"
#include "operator/kiosk_status.h"
#include "visit_names.h"

VisitTracker::VisitTracker(PageStack *stack, JournalWriter *journal, KioskStatus *status, QObject *parent)
    : QObject(parent)
    , m_stack(stack)
    , m_journal(journal)
    , m_status(status)
{
    connect(stack, &PageStack::pagesChanged, this, &VisitTracker::pagesChanged);
}

void VisitTracker::end(const QString &outcome, const QString &stage, const QString &detail, const QString &sheet)
{
    // A visit is closed only once, so a run's end followed by the return to attract writes one
    // outcome.
    if (!m_open)
        return;
    m_open = false;
    if (m_journal) {
        if (!sheet.isEmpty())
            m_journal->setSheet(m_visit, sheet);
        m_journal->endVisit(m_visit, outcome, stage, detail);
    }
    if (m_status)
        m_status->visitEnded(outcome, stage);
}

void VisitTracker::interrupt()
{
    end(Visit::name(Visit::Outcome::interrupted));
}

void VisitTracker::watch(OrderProvider *orders)
{
    // The provider is connected once, so previews shown again do not add more handlers.
    if (m_orders == orders)
        return;
    m_orders = orders;
    connect(orders, &OrderProvider::runEnded, this, [this](const OrderProvider::RunEnd &run) {
        if (!m_open)
            return;
        // Any outcome other than printed is reported to the status as the last error.
        if (run.outcome != Visit::name(Visit::Outcome::printed) && m_status)
            m_status->setLastError(run.detail);
        end(run.outcome, run.stage, run.detail, run.sheet);
    });
}

void VisitTracker::pagesChanged()
{
    if (!m_stack)
        return;
    // A null top maps to the attract screen in screenOf.
    QWidget *top = m_stack->top();
    const Screen screen = ::screenOf(top);
    if (m_status)
        m_status->setScreen(Screens::name(screen));
    if (screen == Screen::attract) {
        // Back without a print run's end: the visitor closed the screens or walked away.
        end(Visit::name(Visit::Outcome::left));
        return;
    }
    if (!m_open) {
        m_open = true;
        // Without a journal the visit id stays 0, the same id that failures outside a visit use.
        m_visit = m_journal ? m_journal->startVisit() : 0;
        if (m_status)
            m_status->warnIfDiskLow();
    }
    if (auto *camera = qobject_cast<CameraPage *>(top)) {
        connect(camera, &CameraPage::captureFailed, this, &VisitTracker::captureFailed, Qt::UniqueConnection);
        connect(camera, &CameraPage::tryOnFailed, this, &VisitTracker::tryOnFailed, Qt::UniqueConnection);
        connect(camera, &CameraPage::browserRefused, this, &VisitTracker::browserRefused, Qt::UniqueConnection);
    }
    if (auto *preview = qobject_cast<PreviewImage *>(top)) {
        if (m_journal)
            m_journal->setPhoto(m_visit, preview->imagePath());
        // The preview has looked the model up: its run's end comes from there.
        watch(&Models::order());
    }
}

void VisitTracker::captureFailed(const QString &line)
{
    failedAt(Visit::name(Visit::Stage::capture), line);
}

void VisitTracker::tryOnFailed(const QString &line)
{
    failedAt(Visit::name(Visit::Stage::tryon), line);
}

void VisitTracker::browserRefused(const QString &what)
{
    if (m_status)
        m_status->browserRefused(what);
}

// A failure while no visit is open is recorded under id 0.
void VisitTracker::failedAt(const QString &stage, const QString &line)
{
    // Such a failure ends no visit (the visitor may tap again, or pick again) but is one
    // the operator should see.
    if (m_journal)
        m_journal->recordFailure(m_open ? m_visit : 0, stage, line);
    if (m_status) {
        m_status->failed(stage);
        m_status->setLastError(line);
    }
}
