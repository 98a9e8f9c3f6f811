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

    void push(QWidget *page);
    // Closes the top page.
    void pop();
    // Closes page when it is the top one; a covered page cannot close itself.
    void close(QWidget *page);
    // Pushes page and removes every other page.
    void replaceAll(QWidget *page);

    QList<QWidget *> pages() const;
    QWidget *top() const;

Q_SIGNALS:
    void pagesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void slide(QWidget *page, QPoint from, QPoint to, std::function<void()> done);
    void hideCovered();

    QList<QPointer<QWidget>> m_pages;
    int m_transitionMs;
};

void navP(QWidget *page);
void navPop();
void navPARU(QWidget *page);
