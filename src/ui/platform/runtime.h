#pragma once

#include <QString>
#include <QStringList>

class Settings;

// What the process sets up around the toolkit: rendering and browser flags that must be
// in place before the application object exists, the settings path, and the folders.
namespace Runtime {
void prepare();
// The value of --config FILE (or --config=FILE); empty for the default location.
QString configPath(const QStringList &arguments);
// Sets the assets folder and creates the photo folder when it is missing.
void prepareFolders(const Settings &settings);
}
