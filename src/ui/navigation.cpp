/*
 * Runs the single page stack and the navigation helpers over it. Each page change fits the page to
 * the stack and slides it with an animation while a shield covers the stack; a counter of running
 * slides decides when the shield hides and when the stack counts as settled. m_pages holds guarded
 * pointers, so a page deleted elsewhere drops out of pages() and top(). navP, navPop and navPARU
 * reach the stack through Constants::globalContext.
 */
#include "navigation.h"

#include "constants.h"

#include <QPropertyAnimation>
#include <QResizeEvent>

namespace {
// Accepts and consumes every mouse and touch event itself, so none reaches the pages beneath; it
// starts hidden and paints no background.
class TapShield : public QWidget
{
public:
    explicit TapShield(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            event->accept();
            return true;
        default:
            return QWidget::event(event);
        }
    }
};
}

PageStack::PageStack(QWidget *parent, int transitionMs)
    : QWidget(parent)
    , m_transitionMs(transitionMs)
    , m_shield(new TapShield(this))
{
}

PageStack::~PageStack()
{
    // Pages still moving go with the base class, after this object's members.
    for (QPropertyAnimation *animation : findChildren<QPropertyAnimation *>())
        disconnect(animation, nullptr, this, nullptr);
}

bool PageStack::mayTap(const QWidget *widget)
{
    const QWidget *page = widget;
    // Walks up the parents, keeping the widget just below the current one, so at the first
    // PageStack page is the page holding widget. A button on a covered page arrives with that
    // covered page, which is not top(), so its tap is refused.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *stack = qobject_cast<const PageStack *>(w))
            return stack->isSettled() && page == stack->top();
        page = w;
    }
    return true;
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
    // Searching from the end skips pages deleted since they were pushed, so the live page below
    // one of them counts as top.
    for (auto it = m_pages.crbegin(); it != m_pages.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

void PageStack::push(QWidget *page)
{
    page->setParent(this);
    page->setGeometry(rect());
    m_pages << page;
    page->show();
    page->raise();
    // Pages beneath are hidden only once the new page has arrived, so they show behind it while it
    // moves.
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
    // A null page, or any page that is not the top one, is ignored, so closing the same page twice
    // does nothing.
    if (!page || page != top())
        return;
    m_pages.removeLast();
    // The page beneath was hidden by hideCovered; it is refitted to the current size and shown
    // before the closing page slides off it.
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
    // Old pages leave the list at once but stay on screen under the new page until its slide ends;
    // then they are deleted.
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
    // Without a transition time the move and done happen at once, without the shield or the
    // counter.
    if (m_transitionMs <= 0) {
        page->move(to);
        done();
        return;
    }
    // Each overlapping slide adds one; the shield hides only when the last animation is destroyed,
    // so a push during a close keeps it up until both end.
    ++m_sliding;
    m_shield->setGeometry(rect());
    m_shield->show();
    m_shield->raise();
    // Parented to the page, so deleting the page also deletes the animation, which still sends
    // destroyed.
    auto *animation = new QPropertyAnimation(page, "pos", page);
    animation->setDuration(m_transitionMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    page->move(from);
    connect(animation, &QPropertyAnimation::finished, this, std::move(done));
    // Counted down however the animation ends, also when its page is deleted under it.
    connect(animation, &QObject::destroyed, this, [this] {
        if (--m_sliding == 0)
            m_shield->hide();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageStack::hideCovered()
{
    // Covered pages keep their state but stop painting (and the attract animation stops).
    const QList<QWidget *> all = pages();
    // Every page but the last one in pages() is hidden; the top page stays shown.
    for (int i = 0; i + 1 < all.size(); ++i)
        all[i]->hide();
}

void PageStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *page : pages())
        page->setGeometry(rect());
    m_shield->setGeometry(rect());
}

namespace {
// Null when no PageStack is attached; a page handed in then has no place to go and is deleted
// later.
PageStack *stackOrDrop(QWidget *page)
{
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
