/*
 * Keeps the outfit catalogue: three female and three male tiles, each first pointing at the
 * default link. loadLinks defers a read of links.txt, whose UTF-8 lines replace the links in
 * place, and then emits linksLoaded. goToFilterPage points the shown list at one gender's list and
 * asks for the outfit screen.
 */
#include "image_provider.h"

#include "platform/console.h"

#include <QFile>
#include <QStringDecoder>
#include <QTimer>

namespace {
constexpr int outfitsPerGender = 3;
}

QUrl tryOnAddress(const QString &link)
{
    auto outside = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    qsizetype from = 0, to = link.size();
    while (from < to && outside(link.at(from)))
        ++from;
    while (to > from && outside(link.at(to - 1)))
        --to;
    const QUrl url(link.mid(from, to - from), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.isRelative())
        return {};
    return url;
}

LinksFile LinksFile::parse(const QByteArray &bytes)
{
    LinksFile file;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        file.error = QStringLiteral("links.txt is not valid UTF-8");
        return file;
    }
    // Only the line feed ends a line and only empty pieces are skipped: a carriage return or
    // blanks stay part of the link, exactly as written.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            file.usableLines << line;
    }
    return file;
}

LinksFile LinksFile::read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        LinksFile file;
        file.error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return file;
    }
    return parse(f.readAll());
}

ImgProvider::ImgProvider(QString assetsDir, const QString &defaultLink, QObject *parent)
    : QObject(parent)
    , m_assetsDir(std::move(assetsDir))
{
    // Female tiles use assets/1.png to 3.png and male tiles use 4.png to 6.png.
    for (int i = 1; i <= outfitsPerGender; ++i) {
        m_femaleFilters << CatalogueEntry{defaultLink, QStringLiteral("assets/%1.png").arg(i)};
        m_maleFilters << CatalogueEntry{defaultLink, QStringLiteral("assets/%1.png").arg(i + outfitsPerGender)};
    }
}

void ImgProvider::loadLinks()
{
    // A zero timeout runs the read on the next event-loop turn, still on this thread.
    QTimer::singleShot(0, this, [this] { applyLinks(LinksFile::read(m_assetsDir + QStringLiteral("/links.txt"))); });
}

void ImgProvider::applyLinks(const LinksFile &file)
{
    // A failed read changes no link and emits no linksLoaded.
    if (!file.error.isEmpty()) {
        Console::line(QStringLiteral("loadLinks: ") + file.error);
        return;
    }
    const QStringList &lines = file.usableLines;
    // Female 1, male 1, female 2, ...: a short file stops at the first missing line.
    for (int i = 0; i < outfitsPerGender; ++i) {
        if (i >= lines.size() || i + outfitsPerGender >= lines.size()) {
            if (i < lines.size())
                m_femaleFilters[i].link = lines[i];
            Console::line(QStringLiteral("loadLinks: links.txt has %1 usable lines, 6 expected").arg(lines.size()));
            break;
        }
        m_femaleFilters[i].link = lines[i];
        m_maleFilters[i].link = lines[i + outfitsPerGender];
    }
    Q_EMIT linksLoaded();
}

void ImgProvider::goToFilterPage(const QString &gender)
{
    // Any value other than "male" selects the female list.
    m_filters = gender == QLatin1String("male") ? &m_maleFilters : &m_femaleFilters;
    Q_EMIT filterPageRequested();
}
