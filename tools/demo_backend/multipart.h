// Reading of multipart/form-data bodies, the way the kiosk uploads its photo.
#pragma once

#include <QByteArray>
#include <QList>

namespace demo {

struct Part {
    QByteArray name;
    QByteArray fileName;
    QByteArray data;
};

// The parts of BODY sent with Content-Type CONTENTTYPE; what cannot be read ends the list.
QList<Part> readMultipart(const QByteArray &contentType, const QByteArray &body);

} // namespace demo
