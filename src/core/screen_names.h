#pragma once

#include <QString>
#include <QStringList>

// The kiosk's screens, as the status endpoint and the metrics name them.
enum class Screen { attract, gender, outfit, tryon, preview, printing };

namespace Screens {
QString name(Screen screen);
// Every name, in the order above.
const QStringList &names();
// As a console line says it ("the try-on screen").
QString spoken(Screen screen);
}
