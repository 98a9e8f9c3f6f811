/*
 * One function-local static NavState serves the whole process; globalContext returns its stack,
 * logging when none is attached.
 */
#include "constants.h"

#include "navigation.h"
#include "platform/console.h"

NavState &Constants::navState()
{
    static NavState state;
    return state;
}

QWidget *Constants::globalContext()
{
    PageStack *stack = navState().stack();
    if (!stack)
        Console::line(QStringLiteral("navigation used before the page stack exists"));
    return stack;
}
