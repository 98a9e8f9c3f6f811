#pragma once

#include <QJsonObject>

struct KioskSnapshot;

// What the kiosk knows of itself, for a person or a script: the status endpoint's JSON.
QJsonObject statusJson(const KioskSnapshot &snapshot);
