/*
 * Keeps a stack of full-size page widgets with sliding transitions, plus free functions that reach
 * the stack through the global context. m_pages holds guarded pointers, so a page deleted
 * elsewhere drops out of pages and top. A page leaves the list at once, while a sliding page is
 * deleted only when its animation ends.
 */
#include "navigation.h"

#include "constants.h"

#include <QPropertyAnimation>
#include <QResizeEvent>

PageStack::PageStack(QWidget *parent, int transitionMs)
    : QWidget(parent)
    , m_transitionMs(transitionMs)
{
}

QList<QWidget *> PageStack::pages() const
{
    QList<QWidget *> out;
    for (const auto &page : m_pages) {
        if (page)
            out << page;
    }
    return out;
}

QWidget *PageStack::top() const
{
    for (auto it = m_pages.crbegin(); it != m_pages.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

void PageStack::push(QWidget *page)
{
    // Covered pages are hidden only once the new page has fully slid in, so the page beneath stays
    // visible during the slide.
    page->setParent(this);
    page->setGeometry(rect());
    m_pages << page;
    page->show();
    page->raise();
    slide(page, QPoint(width(), 0), QPoint(0, 0), [this] { hideCovered(); });
    Q_EMIT pagesChanged();
}

void PageStack::pop()
{
    if (QWidget *page = top())
        close(page);
}

void PageStack::close(QWidget *page)
{
    if (!page || page != top())
        return;
    m_pages.removeLast();
    // The page beneath is resized and shown again, since hideCovered hid it.
    if (QWidget *beneath = top()) {
        beneath->setGeometry(rect());
        beneath->show();
    }
    QPointer<QWidget> closing(page);
    // Input ends at once; the page only finishes its exit on screen.
    page->setAttribute(Qt::WA_TransparentForMouseEvents);
    slide(page, page->pos(), QPoint(width(), 0), [closing] {
        if (closing)
            closing->deleteLater();
    });
    Q_EMIT pagesChanged();
}

void PageStack::replaceAll(QWidget *page)
{
    const QList<QWidget *> old = pages();
    m_pages.clear();
    page->setParent(this);
    page->setGeometry(rect());
    m_pages << page;
    page->show();
    page->raise();
    // The old pages stay on screen under the incoming one and are deleted only after it arrives; a
    // guarded pointer skips any page deleted meanwhile.
    QList<QPointer<QWidget>> leaving(old.begin(), old.end());
    slide(page, QPoint(width(), 0), QPoint(0, 0), [leaving] {
        for (const auto &p : leaving) {
            if (p)
                p->deleteLater();
        }
    });
    Q_EMIT pagesChanged();
}

void PageStack::slide(QWidget *page, QPoint from, QPoint to, std::function<void()> done)
{
    // With no transition the page jumps to its end and done runs at once, before the caller emits
    // pagesChanged.
    if (m_transitionMs <= 0) {
        page->move(to);
        done();
        return;
    }
    // The animation is a child of the page and deletes itself when stopped, so it never outlives
    // the page.
    auto *animation = new QPropertyAnimation(page, "pos", page);
    animation->setDuration(m_transitionMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    page->move(from);
    connect(animation, &QPropertyAnimation::finished, this, std::move(done));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageStack::hideCovered()
{
    // Covered pages keep their state but stop painting (and the attract animation stops).
    const QList<QWidget *> all = pages();
    for (int i = 0; i + 1 < all.size(); ++i)
        all[i]->hide();
}

void PageStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *page : pages())
        page->setGeometry(rect());
}

namespace {
PageStack *stackOrDrop(QWidget *page)
{
    // Without a PageStack as the global context, a page handed in is deleted rather than left
    // without a parent.
    PageStack *stack = qobject_cast<PageStack *>(Constants::globalContext());
    if (!stack && page)
        page->deleteLater();
    return stack;
}
}

void navP(QWidget *page)
{
    if (PageStack *stack = stackOrDrop(page))
        stack->push(page);
}

void navPop()
{
    if (PageStack *stack = stackOrDrop(nullptr))
        stack->pop();
}

void navPARU(QWidget *page)
{
    if (PageStack *stack = stackOrDrop(page))
        stack->replaceAll(page);
}
