/*
 * Splits a multipart/form-data body stored in a file into form fields and uploaded files, writing
 * into the parameter map, file map and size counter the caller passes by reference. parse rewinds
 * the body and alternates readPartHeader, which takes the field name and file name from the
 * Content-Disposition line, with readPartBody, which collects lines up to the next boundary line.
 * Field values go into parameters. File contents go to temporary files kept in uploadedFiles under
 * the field name, and the file name is stored as that field's parameter. The closing boundary ends
 * parsing.
 */
#include "httpmultipartparser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace tarnvik {

namespace {

// A longer line comes back in pieces of at most 65536 bytes, each handled as a line of its own:
// content is appended unchanged, but a boundary is only recognised at the start of a piece.
constexpr qint64 maxLinePiece = 65536;
// readLine() takes the buffer size, one more than the bytes it may return.
constexpr qint64 lineBufferSize = maxLinePiece + 1;

QByteArray quotedAttribute(const QByteArray& line, const QByteArray& marker)
{
    // Returns the text after the first match of marker, up to the next double quote; with marker `
    // name="` on `form-data; name="a"; filename="b.txt"` it gives a. Returns empty when the marker
    // or the closing quote is missing.
    const int start = line.indexOf(marker);
    if (start < 0)
        return QByteArray();
    const int valueStart = start + marker.size();
    const int end = line.indexOf('"', valueStart);
    if (end < 0)
        return QByteArray();
    return line.mid(valueStart, end - valueStart);
}

} // namespace

HttpMultiPartParser::HttpMultiPartParser(const QByteArray& boundary,
                                         QMultiMap<QByteArray, QByteArray>& parameters,
                                         HttpUploadedFiles& uploadedFiles, int& currentSize)
    : boundary(boundary),
      parameters(parameters),
      uploadedFiles(uploadedFiles),
      currentSize(currentSize)
{
}

void HttpMultiPartParser::parse(QFile& body)
{
    // Reading starts at the beginning whatever the file's position.
    body.seek(0);
    bool finished = false;
    while (!body.atEnd() && !finished && body.error() == QFileDevice::NoError) {
        const Part part = readPartHeader(body);
        finished = readPartBody(body, part);
    }
    if (body.error() != QFileDevice::NoError)
        qCritical("HttpRequest: cannot read temp file, %s", qPrintable(body.errorString()));
}

HttpMultiPartParser::Part HttpMultiPartParser::readPartHeader(QFile& body) const
{
    Part part;
    // On the first call the opening boundary line is read here as an ignored header line; later
    // calls start right after the boundary that ended the previous part.
    while (!body.atEnd() && body.error() == QFileDevice::NoError) {
        const QByteArray line = body.readLine(lineBufferSize).trimmed();
        if (line.isEmpty())
            break;
        if (line.startsWith("Content-Disposition:") && line.contains("form-data")) {
            if (line.contains(" name=\""))
                part.fieldName = quotedAttribute(line, " name=\"");
            if (line.contains(" filename=\""))
                part.fileName = quotedAttribute(line, " filename=\"");
        }
    }
    return part;
}

bool HttpMultiPartParser::readPartBody(QFile& body, const Part& part)
{
    // A part with no field name keeps neither kind: its lines are read up to the boundary and
    // dropped.
    const bool isFile = !part.fieldName.isEmpty() && !part.fileName.isEmpty();
    const bool isField = !part.fieldName.isEmpty() && part.fileName.isEmpty();
    QByteArray fieldValue;
    // Owned here until the part's closing boundary commits it, so the file
    // of a part cut off by the end of the body is removed with the parser.
    std::unique_ptr<QTemporaryFile> file;
    while (!body.atEnd() && body.error() == QFileDevice::NoError) {
        const QByteArray line = body.readLine(lineBufferSize);
        if (isBoundaryLine(line)) {
            if (isField)
                storeField(part, fieldValue);
            else if (isFile)
                storeFile(part, std::move(file));
            // True only for the closing boundary; with boundary XYZ the line "--XYZ--" stops
            // parse, while "--XYZ" begins the next part.
            return line.contains(boundary + "--");
        }
        if (isField) {
            // Only field bytes count into currentSize; file contents do not.
            currentSize += line.size();
            fieldValue.append(line);
        } else if (isFile) {
            appendToFile(file, line);
        }
    }
    return false;
}

bool HttpMultiPartParser::isBoundaryLine(const QByteArray& line) const
{
    return line.startsWith("--") && line.mid(2).startsWith(boundary);
}

void HttpMultiPartParser::storeField(const Part& part, QByteArray value)
{
    value.chop(2); // the line break before the boundary
    // parameters is a multimap, so a repeated field name keeps every value.
    parameters.insert(part.fieldName, value);
}

void HttpMultiPartParser::storeFile(const Part& part, std::unique_ptr<QTemporaryFile> file)
{
    // A file part with no content lines never got a temporary file, so it is warned about and not
    // stored.
    if (!file) {
        qWarning("HttpRequest: format error, unexpected end of file data");
        return;
    }
    file->flush();
    file->resize(qMax<qint64>(0, file->size() - 2)); // the line break before the boundary
    file->seek(0);
    parameters.insert(part.fieldName, part.fileName);
    uploadedFiles[part.fieldName] = std::move(file);
}

void HttpMultiPartParser::appendToFile(std::unique_ptr<QTemporaryFile>& file,
                                       const QByteArray& line) const
{
    if (!file) {
        // The temporary file is made at the first content line of the part.
        file.reset(
            new QTemporaryFile(QDir::tempPath() + QStringLiteral("/httprequest-upload-XXXXXX")));
        file->open();
    }
    file->write(line);
    if (file->error() != QFileDevice::NoError)
        qCritical("HttpRequest: error writing temp file, %s", qPrintable(file->errorString()));
}

} // namespace tarnvik
