// Multipart body parsing: the stored body of a "multipart/form-data"
// request is read back into form fields and uploaded files.
//
// Input: the boundary up to the first line feed (at most 70 bytes, as in
// a content type), then the body exactly as it would be stored.

#include "fuzzsupport.h"

#include "httpmultipartparser.h"

#include <QTemporaryFile>

using tarnvik::HttpMultiPartParser;
using tarnvik::HttpUploadedFiles;

namespace {

constexpr int maxBoundary = 70;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryFile body;
    if (!body.isOpen())
        fuzzsupport::require(body.open(), "open the body store");

    const QByteArray input = fuzzsupport::bytes(data, size);
    const int lineEnd = input.indexOf('\n');
    if (lineEnd <= 0 || lineEnd > maxBoundary)
        return 0;
    const QByteArray boundary = input.left(lineEnd);
    body.resize(0);
    body.seek(0);
    body.write(input.mid(lineEnd + 1));
    body.flush();

    QMultiMap<QByteArray, QByteArray> parameters;
    HttpUploadedFiles uploadedFiles;
    int currentSize = 0;
    HttpMultiPartParser(boundary, parameters, uploadedFiles, currentSize).parse(body);

    fuzzsupport::require(currentSize >= 0 && currentSize <= input.size(),
                         "counted field bytes come from the body");
    for (const auto& upload : uploadedFiles) {
        fuzzsupport::require(parameters.contains(upload.first), "an upload names its file name");
        fuzzsupport::require(upload.second->pos() == 0, "upload positioned at its start");
        fuzzsupport::require(upload.second->size() <= input.size(), "upload holds body bytes only");
        upload.second->readAll();
    }
    return 0;
}
