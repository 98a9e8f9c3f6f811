#pragma once

#include <QPointer>

#include "navigation.h"


class QWidget;

// The process-wide handle of the root page stack, through which every page change goes.
class NavState
{
public:
    void attach(PageStack *stack) { m_stack = stack; }
    // nullptr before the app configuration has attached the page stack.
    PageStack *stack() const { return m_stack; }

private:
    QPointer<PageStack> m_stack;
};

class Constants
{
public:
    Constants() = delete;
    static NavState &navState();
    // Where pages are pushed and dialogs shown above every page. Reading it before the page
    // stack is attached is the caller's error: it is then nullptr, with a console line.
    static QWidget *globalContext();
};
