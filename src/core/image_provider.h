#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

// One outfit: the try-on address (replaced in place when the links are reloaded) and the
// picture of its tile.
struct CatalogueEntry {
    QString link;
    QString image;
};

// The address a try-on page loads for a catalogue link. Blanks and control characters
// around it are not part of it (a file saved with CR-LF line ends leaves a CR at the end
// of every link); an invalid URL when what remains is not an absolute address.
QUrl tryOnAddress(const QString &link);

// The outcome of reading the catalogue file, kept apart from the model for tests.
struct LinksFile {
    QStringList usableLines;
    // Empty when the file was read and decoded.
    QString error;

    static LinksFile parse(const QByteArray &bytes);
    static LinksFile read(const QString &path);
};

// The outfit catalogue: three outfits per gender and the list the outfit screen shows.
class ImgProvider : public QObject
{
    Q_OBJECT
public:
    ImgProvider(QString assetsDir, const QString &defaultLink, QObject *parent = nullptr);

    // The list of the gender chosen last; the very list object of that gender, so a reload
    // of the links shows through it. Empty until the first choice.
    const QList<CatalogueEntry> &filters() const { return m_filters ? *m_filters : m_noFilters; }
    const QList<CatalogueEntry> &maleFilters() const { return m_maleFilters; }
    const QList<CatalogueEntry> &femaleFilters() const { return m_femaleFilters; }

    // Reads the links later on the UI thread; the caller does not wait.
    void loadLinks();
    // Applies an already read file; what loadLinks does once the read has completed.
    void applyLinks(const LinksFile &file);
    void goToFilterPage(const QString &gender);

Q_SIGNALS:
    // Observable model: listeners rebuild on it. None of the operations raises it today.
    void changed();
    // The outfit screen is to be pushed; the application root does it.
    void filterPageRequested();
    void linksLoaded();

private:
    QString m_assetsDir;
    QList<CatalogueEntry> m_maleFilters;
    QList<CatalogueEntry> m_femaleFilters;
    const QList<CatalogueEntry> m_noFilters;
    const QList<CatalogueEntry> *m_filters = nullptr;
};
