#ifndef HTTPSERVER_HTTPMULTIPARTPARSER_H
#define HTTPSERVER_HTTPMULTIPARTPARSER_H

#include "httptypes.h"

#include <QByteArray>
#include <QMultiMap>

class QFile;

namespace tarnvik {

// Parses a stored "multipart/form-data" body into form fields (added to
// the parameters) and uploaded files (each in a temporary file of its own).
// Reads line by line in bounded pieces, so binary content passes unchanged
// and memory holds only form field values.
class HttpMultiPartParser
{
public:
    HttpMultiPartParser(const QByteArray& boundary, QMultiMap<QByteArray, QByteArray>& parameters,
                        HttpUploadedFiles& uploadedFiles, int& currentSize);

    void parse(QFile& body);

private:
    struct Part
    {
        QByteArray fieldName;
        QByteArray fileName;
    };

    Part readPartHeader(QFile& body) const;
    bool readPartBody(QFile& body, const Part& part);
    void storeField(const Part& part, QByteArray value);
    void storeFile(const Part& part, std::unique_ptr<QTemporaryFile> file);
    void appendToFile(std::unique_ptr<QTemporaryFile>& file, const QByteArray& line) const;
    bool isBoundaryLine(const QByteArray& line) const;

    const QByteArray boundary;
    QMultiMap<QByteArray, QByteArray>& parameters;
    HttpUploadedFiles& uploadedFiles;
    int& currentSize;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPMULTIPARTPARSER_H
