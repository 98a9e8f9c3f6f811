#pragma once

#include <QString>

class QTranslator;

// The language of the visitor's screens. The English texts are the source texts, shown as
// they stand unless another language is chosen; the others are Qt catalogues compiled into
// the program (src/ui/translations/). A right-to-left language lays the screens out from
// the right.
namespace UiLanguage {
// What kiosk/ui_language (and language_code, for "auto") ask for: the code whose texts
// are shown ("en" for the source texts).
QString resolve(const QString &uiLanguage, const QString &languageCode);
// Installs that language's texts on the application in place of any installed before; "en"
// and a code with no texts leave the English ones (the latter with one console line naming
// the key). Returns the code shown. Screens made afterwards show it.
QString install(const QString &uiLanguage, const QString &languageCode);
// The codes that have texts, besides English.
QStringList available();
}
