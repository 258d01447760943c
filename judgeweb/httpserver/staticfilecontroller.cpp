#include "staticfilecontroller.h"

#include "httprequest.h"
#include "httpresponse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>

namespace tarnvik {

namespace {

const qint64 blockSize = 65536;

struct ContentType
{
    const char* suffix;
    const char* type;
    bool withCharset;
};

// Checked in this order; the first matching suffix wins.
const ContentType contentTypes[] = {
    {".png", "image/png", false},
    {".jpg", "image/jpeg", false},
    {".gif", "image/gif", false},
    {".pdf", "application/pdf", false},
    {".txt", "text/plain; charset=", true},
    {".html", "text/html; charset=", true},
    {".htm", "text/html; charset=", true},
    {".css", "text/css", false},
    {".js", "text/javascript", false},
    {".svg", "image/svg+xml", false},
    {".woff", "font/woff", false},
    {".woff2", "font/woff2", false},
    {".ttf", "application/x-font-ttf", false},
    {".eot", "application/vnd.ms-fontobject", false},
    {".otf", "application/font-otf", false},
    {".json", "application/json", false},
    {".xml", "text/xml", false},
};

// "/./a.css", "//a.css" and so on name the same file as "/a.css" and can be
// made as long as a request line. Cached under each spelling, one small file
// would let a client fill memory with keys far beyond the byte budget, so
// only the plain spelling of a path is cached.
bool isPlainSpelling(const QString& path)
{
    return !path.contains(QLatin1String("//")) && !path.contains(QLatin1String("/./"))
           && !path.endsWith(QLatin1String("/."));
}

} // namespace

StaticFileController::StaticFileController(const QSettings* settings, QObject* parent)
    : HttpRequestHandler(parent),
      encoding(settings->value("encoding", "UTF-8").toString()),
      docroot(documentRoot(settings)),
      maxAge(settings->value("maxAge", "60000").toInt()),
      cacheTimeout(settings->value("cacheTime", "60000").toInt()),
      maxCachedFileSize(settings->value("maxCachedFileSize", "65536").toInt()),
      clock(systemClock())
{
    cache.setMaxCost(settings->value("cacheSize", "1000000").toInt());
}

StaticFileController::~StaticFileController() = default;

QString StaticFileController::documentRoot(const QSettings* settings)
{
    const QString path = settings->value("path", ".").toString();
    if (path.startsWith(QLatin1String("qrc://"))) {
        // "qrc://dir" is the resource directory ":/dir".
        return QLatin1String(":/") + path.mid(6);
    }
    if (path.startsWith(QLatin1String(":/")))
        return path;
    QDir base;
    if (settings->format() == QSettings::IniFormat)
        base = QFileInfo(settings->fileName()).absoluteDir();
    return QDir::cleanPath(base.absoluteFilePath(path));
}

void StaticFileController::setNotFoundHandler(HttpRequestHandler* handler)
{
    notFoundHandler = handler;
}

void StaticFileController::setClock(const Clock& newClock)
{
    clock = newClock;
}

void StaticFileController::service(HttpRequest& request, HttpResponse& response)
{
    QByteArray path = request.getPath();
    const QString key = QString::fromLatin1(path);
    const qint64 now = clock();

    if (serveFromCache(key, now, response))
        return;

    if (isForbiddenPath(path)) {
        qWarning("StaticFileController: detected forbidden characters in path %s",
                 path.constData());
        refuse(response);
        return;
    }

    if (QFileInfo(localFileName(path)).isDir())
        path += "/index.html";

    QFile file(localFileName(path));
    if (file.open(QIODevice::ReadOnly)) {
        serveFile(file, key, path, now, response);
    } else if (file.exists()) {
        qWarning("StaticFileController: Cannot open existing file %s for reading",
                 qPrintable(file.fileName()));
        refuse(response);
    } else if (notFoundHandler) {
        notFoundHandler->service(request, response);
    } else {
        response.setStatus(404, "not found");
        response.write("404 not found", true);
    }
}

QString StaticFileController::localFileName(const QByteArray& path) const
{
    // Browsers percent-encode file names as UTF-8.
    return docroot + QString::fromUtf8(path);
}

bool StaticFileController::isForbiddenPath(const QByteArray& path)
{
    // Everything the file system could read as a step out of the document
    // root: parent references, a NUL that would cut the name short, a
    // backslash that some systems take for a separator, and a path that is
    // not rooted and so would be glued onto the root's own name.
    return !path.startsWith('/') || path.contains("/..") || path.contains('\0')
           || path.contains('\\');
}

bool StaticFileController::serveFromCache(const QString& key, qint64 now, HttpResponse& response)
{
    QByteArray document;
    QByteArray filename;
    {
        QMutexLocker locker(&mutex);
        const CachedFile* cached = cache.find(key, now, cacheTimeout);
        if (!cached)
            return false;
        document = cached->document;
        filename = cached->filename;
    }
    setContentType(QString::fromUtf8(filename), response);
    setCacheControl(response);
    response.write(document, true);
    return true;
}

void StaticFileController::serveFile(QFile& file, const QString& key, const QByteArray& path,
                                     qint64 now, HttpResponse& response)
{
    const qint64 size = file.size();
    setContentType(QString::fromUtf8(path), response);
    setCacheControl(response);
    response.setHeader("Content-Length", QByteArray::number(size));
    if (size <= maxCachedFileSize && isPlainSpelling(key))
        serveCacheable(file, size, key, path, now, response);
    else
        streamFile(file, size, response);
    file.close();
}

// A small file is read whole before anything is sent, and a whole one is
// in the cache before its bytes leave: a client that has the answer finds
// the file cached when it asks again, and the answer goes out in one write.
void StaticFileController::serveCacheable(QFile& file, qint64 size, const QString& key,
                                          const QByteArray& path, qint64 now,
                                          HttpResponse& response)
{
    QByteArray document;
    // Never read past the length announced: a file that grows while it is
    // read must neither spill into the response nor swell the cache.
    while (document.size() < size) {
        const QByteArray block = file.read(qMin(blockSize, size - document.size()));
        if (block.isEmpty())
            break;
        document.append(block);
    }
    if (document.size() == size) {
        insertIntoCache(key, CachedFile{document, path}, now);
        response.write(document, true);
        return;
    }
    // A document cut short by a read error or a shrinking file would be
    // handed out as complete to every later visitor, so it is not cached;
    // the announced length tells this client it is incomplete.
    if (!document.isEmpty())
        response.write(document, false);
}

void StaticFileController::streamFile(QFile& file, qint64 size, HttpResponse& response)
{
    qint64 remaining = size;
    while (remaining > 0 && response.isConnected()) {
        const QByteArray block = file.read(qMin(blockSize, remaining));
        if (block.isEmpty())
            break;
        remaining -= block.size();
        response.write(block, false);
    }
}

void StaticFileController::insertIntoCache(const QString& key, CachedFile file, qint64 now)
{
    const int cost = file.document.size();
    QMutexLocker locker(&mutex);
    cache.insert(key, std::move(file), cost, now);
}

void StaticFileController::setCacheControl(HttpResponse& response) const
{
    response.setHeader("Cache-Control", "max-age=" + QByteArray::number(maxAge / 1000));
}

void StaticFileController::refuse(HttpResponse& response)
{
    response.setStatus(403, "forbidden");
    response.write("403 forbidden", true);
}

void StaticFileController::setContentType(const QString& fileName, HttpResponse& response) const
{
    for (const ContentType& candidate : contentTypes) {
        if (!fileName.endsWith(QLatin1String(candidate.suffix)))
            continue;
        QByteArray type(candidate.type);
        if (candidate.withCharset)
            type += encoding.toLatin1();
        response.setHeader("Content-Type", type);
        return;
    }
}

} // namespace tarnvik
