#ifndef JUDGECTL_DATAURI_H
#define JUDGECTL_DATAURI_H

#include <QByteArray>
#include <QString>

// Images of a statement travel inside its HTML as data: URIs, so the pages
// show them without a file of their own on the web server.
namespace DataUri {

// The image type browsers know it by, from its first bytes (an SVG file
// also by its name); empty when it is no image a browser shows.
QString imageType(const QByteArray& bytes, const QString& fileName);

// "data:<type>;base64,<bytes>"
QString make(const QByteArray& bytes, const QString& type);

bool isInline(const QString& src);
// An address the browser fetches itself: http:, https: or //host/.
bool isRemote(const QString& src);

} // namespace DataUri

#endif // JUDGECTL_DATAURI_H
