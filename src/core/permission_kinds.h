#pragma once

#include <QString>

// The kinds of permission a web page asks for, in the order of the browser the booth was
// first built on, and the answers a request gets.
enum class PermissionKind { unknown = 0, microphone = 1, camera = 2, geoLocation = 3, notifications = 4, otherSensors = 5, clipboardRead = 6 };
enum class PermissionDecision { none, allow, deny };

// "PermissionKind.camera" and so on: what the visitor's dialog names.
QString permissionKindName(PermissionKind kind);
