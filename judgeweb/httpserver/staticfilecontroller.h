#ifndef HTTPSERVER_STATICFILECONTROLLER_H
#define HTTPSERVER_STATICFILECONTROLLER_H

#include "clock.h"
#include "httprequesthandler.h"
#include "timedcache.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

QT_BEGIN_NAMESPACE
class QFile;
class QSettings;
QT_END_NAMESPACE

namespace tarnvik {

class HttpRequest;
class HttpResponse;

// Serves the files below a document root.
//
// The content type follows the file name suffix, every answer carries a
// "Cache-Control" max-age for browsers, and small files are kept in an
// in-memory cache with a byte budget, an age limit and least-recently-used
// eviction. Only the plain spelling of a path is cached: "/./a.css" or
// "//a.css" are served from disk. Large files are streamed in 64 KiB blocks.
//
// Paths containing "/..", a NUL byte or a backslash, and paths that do not
// start with "/", are refused with 403. Symbolic links inside the document
// root are followed wherever they point: linking a file in is an
// administrator's decision, and no request can create a link.
//
// Settings (group "files"): "path" (.), "encoding" (UTF-8), "maxAge" (60000),
// "maxCachedFileSize" (65536), "cacheSize" (1000000), "cacheTime" (60000,
// 0 = entries never expire). A relative "path" is taken relative to the
// directory of the configuration file; ":/" or "qrc://" name the compiled-in
// resources.
//
// One instance is shared by all connection threads.
class StaticFileController : public HttpRequestHandler
{
    Q_OBJECT
    Q_DISABLE_COPY(StaticFileController)

public:
    // Reads all settings once; the settings object is not kept.
    explicit StaticFileController(const QSettings* settings, QObject* parent = nullptr);
    ~StaticFileController() override;

    void service(HttpRequest& request, HttpResponse& response) override;

    // Sets "Content-Type" from the suffix of the file name, if it is a known one.
    void setContentType(const QString& fileName, HttpResponse& response) const;

    // The handler that answers for a file that does not exist (it sets the
    // status itself); without one the answer is a plain "404 not found".
    // Set it before the controller serves its first request.
    void setNotFoundHandler(HttpRequestHandler* handler);

    // Replaces the clock used for cache ages. Meant for tests; set it before
    // the controller serves its first request.
    void setClock(const Clock& clock);

private:
    struct CachedFile
    {
        QByteArray document;
        QByteArray filename;
    };

    static QString documentRoot(const QSettings* settings);
    static bool isForbiddenPath(const QByteArray& path);
    QString localFileName(const QByteArray& path) const;

    bool serveFromCache(const QString& key, qint64 now, HttpResponse& response);
    void serveFile(QFile& file, const QString& key, const QByteArray& path, qint64 now,
                   HttpResponse& response);
    // Both send the file's first "size" bytes, the length announced.
    void serveCacheable(QFile& file, qint64 size, const QString& key, const QByteArray& path,
                        qint64 now, HttpResponse& response);
    static void streamFile(QFile& file, qint64 size, HttpResponse& response);
    void insertIntoCache(const QString& key, CachedFile file, qint64 now);
    void setCacheControl(HttpResponse& response) const;
    static void refuse(HttpResponse& response);

    QString encoding;
    QString docroot;
    int maxAge;
    int cacheTimeout;
    int maxCachedFileSize;
    Clock clock;
    HttpRequestHandler* notFoundHandler = nullptr;
    TimedCache<CachedFile> cache;
    QMutex mutex;
};

} // namespace tarnvik

#endif // HTTPSERVER_STATICFILECONTROLLER_H
