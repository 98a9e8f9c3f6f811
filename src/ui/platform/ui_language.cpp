#include "ui_language.h"

#include "platform/console.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QTranslator>

namespace {
const QString catalogues = QStringLiteral(":/i18n");
QTranslator *installed = nullptr; // the screens' texts now in use, if not English

QString catalogue(const QString &code)
{
    return QStringLiteral("%1/mirror-kiosk_%2.qm").arg(catalogues, code);
}
}

QString UiLanguage::resolve(const QString &uiLanguage, const QString &languageCode)
{
    QString code = uiLanguage.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0 ? languageCode : uiLanguage;
    code = code.trimmed().replace(QLatin1Char('-'), QLatin1Char('_'));
    return code.isEmpty() ? QStringLiteral("en") : code;
}

QStringList UiLanguage::available()
{
    QStringList codes;
    for (const QString &file : QDir(catalogues).entryList({QStringLiteral("mirror-kiosk_*.qm")}, QDir::Files, QDir::Name))
        codes << file.mid(13, file.size() - 16);
    return codes;
}

QString UiLanguage::install(const QString &uiLanguage, const QString &languageCode)
{
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    const QString code = resolve(uiLanguage, languageCode);
    if (code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 || code.startsWith(QLatin1String("en_"), Qt::CaseInsensitive))
        return QStringLiteral("en");
    // "pt_BR" is served by "pt" where there are no texts of its own.
    const QString language = code.section(QLatin1Char('_'), 0, 0).toLower();
    QString found;
    for (const QString &candidate : {code, language}) {
        if (QFile::exists(catalogue(candidate))) {
            found = candidate;
            break;
        }
    }
    if (found.isEmpty()) {
        Console::line(QStringLiteral("kiosk/ui_language: no texts for \"%1\"; the screens are in English").arg(Console::visible(code)));
        return QStringLiteral("en");
    }
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(catalogue(found))) {
        Console::line(QStringLiteral("kiosk/ui_language: the texts for \"%1\" cannot be read; the screens are in English").arg(found));
        delete translator;
        return QStringLiteral("en");
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    // Arabic (and any right-to-left language) reads from the right: rows of tiles start
    // there too. Pictures placed at fixed points (the close badges, the frame) stay put.
    if (QLocale(found).textDirection() == Qt::RightToLeft)
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    return found;
}
