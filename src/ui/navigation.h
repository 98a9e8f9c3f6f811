#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

// The one page stack. Pages beneath the top stay alive with their state; a pushed page
// slides in from the right, a closed one slides out, as touch kiosks and phones do.
class PageStack : public QWidget
{
    Q_OBJECT
public:
    static constexpr int defaultTransitionMs = 250;

    explicit PageStack(QWidget *parent = nullptr, int transitionMs = defaultTransitionMs);
    ~PageStack() override;

    void push(QWidget *page);
    // Closes the top page.
    void pop();
    // Closes page when it is the top one; a covered page cannot close itself.
    void close(QWidget *page);
    // Pushes page and removes every other page.
    void replaceAll(QWidget *page);

    QList<QWidget *> pages() const;
    QWidget *top() const;
    // No page is moving: a page change has finished its way on screen.
    bool isSettled() const { return m_sliding == 0; }
    // Whether a tap on widget may act: only on the top page of a settled stack, so a page
    // that is being covered or removed, or was left by its first tap, takes no more. A
    // widget outside any page stack always may.
    static bool mayTap(const QWidget *widget);

Q_SIGNALS:
    void pagesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void slide(QWidget *page, QPoint from, QPoint to, std::function<void()> done);
    void hideCovered();

    QList<QPointer<QWidget>> m_pages;
    int m_transitionMs;
    int m_sliding = 0;
    // Lies over the pages while they move and takes every tap meant for them.
    QWidget *m_shield;
};

void navP(QWidget *page);
void navPop();
void navPARU(QWidget *page);
