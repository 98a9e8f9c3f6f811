#pragma once

#include <QString>

// Where an installed kiosk finds its files. A program started from the system's program
// folder reads its settings under /etc, its pictures under /usr/share, runs its helper from
// /usr/libexec and keeps photos and the journal under /var/lib; one started anywhere else
// (a build tree) keeps everything beside itself, as it always has.
namespace InstallLayout {
// True when the running program is the one installed in the system's program folder.
bool installed();
QString settingsFile();
QString assetsDir();
QString helperDir();
QString stateDir();
}
