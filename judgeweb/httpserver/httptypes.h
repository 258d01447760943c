#ifndef HTTPSERVER_HTTPTYPES_H
#define HTTPSERVER_HTTPTYPES_H

#include <QByteArray>
#include <QTemporaryFile>
#include <QtGlobal>

#include <map>
#include <memory>

// Types that travel between the classes of the HTTP server. Kept here, not
// in the class that makes them, so a class never includes the one that
// owns it (the handler does not include the listener, the multipart parser
// does not include the request).
namespace tarnvik {

// A socket descriptor as it travels from the listener to a connection
// thread by queued call.
typedef qintptr tSocketDescriptor;

// Uploaded files of one request by form field name; the request owns them.
using HttpUploadedFiles = std::map<QByteArray, std::unique_ptr<QTemporaryFile>>;

} // namespace tarnvik

#endif // HTTPSERVER_HTTPTYPES_H
