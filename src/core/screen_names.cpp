/*
 * Maps each Screen value to a lowercase name by its index in one fixed list, so the enum's order
 * must match the list.
 */
#include "screen_names.h"

namespace Screens {
const QStringList &names()
{
    static const QStringList list{QStringLiteral("attract"), QStringLiteral("gender"),  QStringLiteral("outfit"),
                                  QStringLiteral("tryon"),   QStringLiteral("preview"), QStringLiteral("printing")};
    return list;
}

QString name(Screen screen)
{
    return names().at(int(screen));
}

QString spoken(Screen screen)
{
    // Only tryon has a separate spoken form, "try-on".
    return screen == Screen::tryon ? QStringLiteral("try-on") : name(screen);
}
}
