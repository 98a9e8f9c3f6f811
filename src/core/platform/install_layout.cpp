/*
 * Tells whether the running program is the installed copy, and names the settings, assets, helper
 * and state locations from the build's install directories.
 */
#include "install_layout.h"

#include <QCoreApplication>
#include <QFileInfo>

bool InstallLayout::installed()
{
    if (!QCoreApplication::instance())
        return false;
    // Computed on the first call that has an application object and then kept; comparing canonical
    // paths makes links to the same folder equal.
    static const bool answer = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath()
                               == QFileInfo(QStringLiteral(MIRROR_INSTALL_BINDIR)).canonicalFilePath();
    return answer;
}

QString InstallLayout::settingsFile()
{
    return QStringLiteral(MIRROR_INSTALL_SYSCONFDIR "/mirror-kiosk/mirror-kiosk.ini");
}

QString InstallLayout::assetsDir()
{
    return QStringLiteral(MIRROR_INSTALL_DATADIR "/mirror-kiosk/assets");
}

QString InstallLayout::helperDir()
{
    return QStringLiteral(MIRROR_INSTALL_LIBEXECDIR "/mirror-kiosk");
}

QString InstallLayout::stateDir()
{
    return QStringLiteral(MIRROR_INSTALL_LOCALSTATEDIR "/lib/mirror-kiosk");
}
