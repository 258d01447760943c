/*
 * Tests StaticFileController through a real server. Each StaticFixture makes a temporary directory
 * with a www document root and a config.ini whose files group configures the controller. Each test
 * writes files there, sends raw GET requests and reads the replies with ParsedReply. Caching is
 * observed indirectly: a file is served, rewritten on disk and requested again, and an old body
 * means the reply came from the cache. The controller's clock reads the fixture's now value, so
 * expiry tests move time by assignment instead of waiting.
 */
#include "parsedreply.h"
#include "rawclient.h"
#include "staticfilecontroller.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

using tarnvik::StaticFileController;

namespace {

using Reply = ParsedReply;

// Thin wrapper so tests can refer to the parsed type as Reply.
Reply parseReply(const QByteArray& raw)
{
    return ParsedReply::parse(raw);
}

// HTTP/1.1 without a Connection header keeps the connection open by default, which
// keepAliveAfterFiles and the concurrent test depend on.
QByteArray getRequest(const QByteArray& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
}

// Every byte is filled, since Qt::Uninitialized leaves the buffer undefined; bounded(256) yields 0
// to 255. Random content makes a stale cached body easy to tell apart from the rewritten file.
QByteArray randomBytes(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(QRandomGenerator::global()->bounded(256));
    return data;
}

// A document root "www" beside a "config.ini" with a "files" group, a
// controller built from it and a server in front of the controller. The
// controller's clock is a number the test sets.
class StaticFixture
{
public:
    explicit StaticFixture(const QVariantMap& fileSettings = QVariantMap{{"path", "www"}})
    {
        QDir(dir.path()).mkpath("www");
        const QString file = dir.filePath("config.ini");
        {
            QSettings writer(file, QSettings::IniFormat);
            writer.beginGroup("files");
            for (auto it = fileSettings.constBegin(); it != fileSettings.constEnd(); ++it)
                writer.setValue(it.key(), it.value());
        }
        // Reopened from the file rather than taken from the writer, so every setting reaches the
        // controller as parsed from the INI text.
        QSettings settings(file, QSettings::IniFormat);
        settings.beginGroup("files");
        // The settings file lies in dir, and documentRootResolution shows that relative paths are
        // resolved against that directory.
        controller.reset(new StaticFileController(&settings));
        // The clock reads now on every call. Members are destroyed in reverse order (server, then
        // controller, then now), so the lambda never outlives the value it reads.
        controller->setClock([this]() { return now.load(); });
        server.reset(new TestServer(controller.get()));
    }

    QString docroot() const { return dir.filePath("www"); }

    // Creates missing parent directories; returns false if the file cannot be opened or not all
    // bytes are written.
    bool writeFile(const QString& relativePath, const QByteArray& content) const
    {
        const QString path = docroot() + '/' + relativePath;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    // Each call opens a new connection, sends one request and parses the whole reply.
    Reply get(const QByteArray& target) const
    {
        return parseReply(RawClient::exchange(server->port(), getRequest(target)));
    }

    QTemporaryDir dir;
    // Milliseconds, as the cacheTime 5000 row against the 4999 and 5000 steps shows. It is atomic
    // because server threads read it while the test thread changes it.
    std::atomic<qint64> now{1000000000};
    std::unique_ptr<StaticFileController> controller;
    std::unique_ptr<TestServer> server;
};

} // namespace

class TestStaticFileController : public QObject
{
    Q_OBJECT

private slots:
    void contentTypeBySuffix_data();
    void contentTypeBySuffix();
    void cacheControlMaxAge_data();
    void cacheControlMaxAge();
    void directoryServesIndexFile_data();
    void directoryServesIndexFile();
    void missingFileIs404();
    void forbiddenPathsAre403_data();
    void forbiddenPathsAre403();
    void unopenableFileIs403();
    void nonAsciiFileName();
    void symlinkOutOfRootIsServed();
    void documentRootResolution_data();
    void documentRootResolution();
    void resourceDocumentRoot_data();
    void resourceDocumentRoot();
    void cacheSizeLimitPerFile_data();
    void cacheSizeLimitPerFile();
    void cacheAgeLimit();
    void cacheTimeZeroNeverExpires();
    void cacheBudgetEvictsLeastRecentlyUsed();
    void otherSpellingsAreNotCached_data();
    void otherSpellingsAreNotCached();
    void largeFileIsStreamedWhole();
    void keepAliveAfterFiles();
    void concurrentRequestsShareTheCache();
};

void TestStaticFileController::contentTypeBySuffix_data()
{
    // encoding is written as the encoding setting; the rows show it only in the charset parameter
    // of text/plain and text/html.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("contentType");

    const QString utf8("UTF-8");
    QTest::newRow("png") << "a.png" << utf8 << QByteArray("image/png");
    QTest::newRow("jpg") << "a.jpg" << utf8 << QByteArray("image/jpeg");
    QTest::newRow("gif") << "a.gif" << utf8 << QByteArray("image/gif");
    QTest::newRow("pdf") << "a.pdf" << utf8 << QByteArray("application/pdf");
    QTest::newRow("txt") << "a.txt" << utf8 << QByteArray("text/plain; charset=UTF-8");
    QTest::newRow("txt latin1") << "a.txt"
                                << "ISO-8859-1" << QByteArray("text/plain; charset=ISO-8859-1");
    QTest::newRow("html") << "a.html" << utf8 << QByteArray("text/html; charset=UTF-8");
    QTest::newRow("htm") << "a.htm"
                         << "GBK" << QByteArray("text/html; charset=GBK");
    QTest::newRow("css") << "a.css" << utf8 << QByteArray("text/css");
    QTest::newRow("js") << "a.js" << utf8 << QByteArray("text/javascript");
    QTest::newRow("svg") << "a.svg" << utf8 << QByteArray("image/svg+xml");
    QTest::newRow("woff") << "a.woff" << utf8 << QByteArray("font/woff");
    QTest::newRow("woff2") << "a.woff2" << utf8 << QByteArray("font/woff2");
    QTest::newRow("ttf") << "a.ttf" << utf8 << QByteArray("application/x-font-ttf");
    QTest::newRow("eot") << "a.eot" << utf8 << QByteArray("application/vnd.ms-fontobject");
    QTest::newRow("otf") << "a.otf" << utf8 << QByteArray("application/font-otf");
    QTest::newRow("json") << "a.json" << utf8 << QByteArray("application/json");
    QTest::newRow("xml") << "a.xml" << utf8 << QByteArray("text/xml");
    // Matching uses the exact, case-sensitive last suffix, so PNG, jpeg, no suffix and .bak get no
    // Content-Type, marked by an empty expected value.
    QTest::newRow("upper case PNG") << "a.PNG" << utf8 << QByteArray();
    QTest::newRow("jpeg") << "a.jpeg" << utf8 << QByteArray();
    QTest::newRow("no suffix") << "README" << utf8 << QByteArray();
    QTest::newRow("suffix inside name") << "a.png.bak" << utf8 << QByteArray();
}

void TestStaticFileController::contentTypeBySuffix()
{
    QFETCH(QString, fileName);
    QFETCH(QString, encoding);
    QFETCH(QByteArray, contentType);

    StaticFixture fixture(QVariantMap{{"path", "www"}, {"encoding", encoding}});
    const QByteArray content = "content of " + fileName.toUtf8();
    QVERIFY(fixture.writeFile(fileName, content));

    // Once read from disk, once from the cache: both carry the same type.
    for (int round = 0; round < 2; ++round) {
        const Reply reply = fixture.get("/" + fileName.toUtf8());
        QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(reply.body, content);
        // An empty expected type means the header must be absent altogether, not present and
        // empty.
        if (contentType.isEmpty())
            QVERIFY(reply.values("Content-Type").isEmpty());
        else
            QCOMPARE(reply.values("Content-Type"), QList<QByteArray>{contentType});
    }
}

void TestStaticFileController::cacheControlMaxAge_data()
{
    // The maxAge setting is in milliseconds; the expected header is in whole seconds.
    QTest::addColumn<QVariant>("maxAge");
    QTest::addColumn<QByteArray>("cacheControl");
    // Without a maxAge key the header says 60 seconds.
    QTest::newRow("default") << QVariant() << QByteArray("max-age=60");
    QTest::newRow("one day") << QVariant(86400000) << QByteArray("max-age=86400");
    // 999 ms truncates to 0 seconds, and a value that is not a number also gives 0.
    QTest::newRow("below a second") << QVariant(999) << QByteArray("max-age=0");
    QTest::newRow("not a number") << QVariant("soon") << QByteArray("max-age=0");
}

void TestStaticFileController::cacheControlMaxAge()
{
    QFETCH(QVariant, maxAge);
    QFETCH(QByteArray, cacheControl);

    QVariantMap settings{{"path", "www"}};
    // An invalid QVariant means the maxAge key is left out of the settings.
    if (maxAge.isValid())
        settings.insert("maxAge", maxAge);
    StaticFixture fixture(settings);
    QVERIFY(fixture.writeFile("small.css", "p{}"));
    // 70000 bytes is above the 65536 bytes that cacheSizeLimitPerFile finds to be the largest
    // cached file, so big.bin is served from disk every time.
    QVERIFY(fixture.writeFile("big.bin", QByteArray(70000, 'b')));

    // small.css twice covers a disk read and then a cache hit, and big.bin covers the uncached
    // path; all three must carry the same header.
    for (const QByteArray target : {"/small.css", "/small.css", "/big.bin"}) {
        const Reply reply = fixture.get(target);
        QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(reply.values("Cache-Control"), QList<QByteArray>{cacheControl});
    }
}

void TestStaticFileController::directoryServesIndexFile_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("no slash") << QByteArray("/docs");
    QTest::newRow("trailing slash") << QByteArray("/docs/");
}

void TestStaticFileController::directoryServesIndexFile()
{
    QFETCH(QByteArray, target);
    StaticFixture fixture;
    QVERIFY(fixture.writeFile("docs/index.html", "<p>docs</p>"));

    // Both spellings of the directory serve docs/index.html with the HTML type.
    const Reply first = fixture.get(target);
    QCOMPARE(first.statusLine, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(first.body, QByteArray("<p>docs</p>"));
    QCOMPARE(first.value("Content-Type"), QByteArray("text/html; charset=UTF-8"));

    // The cache keeps the page under the path as requested, and a hit still
    // knows that it is HTML.
    QVERIFY(fixture.writeFile("docs/index.html", "<p>changed</p>"));
    // Still the old page, so it came from the cache entry for this target rather than from disk.
    const Reply second = fixture.get(target);
    QCOMPARE(second.body, QByteArray("<p>docs</p>"));
    QCOMPARE(second.value("Content-Type"), QByteArray("text/html; charset=UTF-8"));
}

void TestStaticFileController::missingFileIs404()
{
    StaticFixture fixture;
    // A directory without an index file gives 404, just like a missing file.
    QDir(fixture.docroot()).mkpath("empty");
    for (const QByteArray target : {"/nothing.html", "/empty", "/deep/er/file.js"}) {
        const Reply reply = fixture.get(target);
        QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 404 not found"));
        QCOMPARE(reply.body, QByteArray("404 not found"));
        // 13 is the length of "404 not found".
        QCOMPARE(reply.value("Content-Length"), QByteArray("13"));
    }
}

void TestStaticFileController::forbiddenPathsAre403_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("parent") << QByteArray("/../secret.txt");
    QTest::newRow("inner parent") << QByteArray("/a/../b.txt");
    // Any .. in the path is refused, even as part of a name like ..hidden that exists inside the
    // root.
    QTest::newRow("dot dot name") << QByteArray("/..hidden");
    QTest::newRow("trailing parent") << QByteArray("/a/..");
    // Percent-encoded dots, slashes and backslashes are refused too, with the same warning.
    QTest::newRow("encoded dots") << QByteArray("/%2e%2e/secret.txt");
    QTest::newRow("encoded dots and slash") << QByteArray("/%2E%2E%2Fsecret.txt");
    QTest::newRow("encoded slash") << QByteArray("/a%2f..%2fb.txt");
    // A percent-encoded NUL byte is refused.
    QTest::newRow("NUL") << QByteArray("/b.txt%00.png");
    QTest::newRow("encoded backslash") << QByteArray("/%5c..%5csecret.txt");
    // A raw backslash is refused even though www holds a file named a\b.txt.
    QTest::newRow("raw backslash") << QByteArray("/a\\b.txt");
    // Targets that do not start with a slash are refused.
    QTest::newRow("not rooted") << QByteArray("*");
    // Appended to the root without a separator, -secret.txt would name www-secret.txt beside it;
    // that file exists, so such a join would serve it.
    QTest::newRow("root name prefix") << QByteArray("-secret.txt");
}

void TestStaticFileController::forbiddenPathsAre403()
{
    QFETCH(QByteArray, target);
    StaticFixture fixture;
    // Every file a faulty check could reach exists, inside and outside the root, so a wrong answer
    // would show up as 200 rather than as 404.
    QVERIFY(fixture.writeFile("b.txt", "inside"));
    QVERIFY(fixture.writeFile("a/b.txt", "inside"));
    QVERIFY(fixture.writeFile("..hidden", "inside"));
    QVERIFY(fixture.writeFile("a\\b.txt", "inside"));
    QFile secret(fixture.dir.filePath("secret.txt"));
    QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("outside") == 7);
    secret.close();
    QFile sibling(fixture.dir.filePath("www-secret.txt"));
    QVERIFY(sibling.open(QIODevice::WriteOnly) && sibling.write("outside") == 7);
    sibling.close();

    // Every row must produce a warning starting with this text.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^StaticFileController: detected forbidden characters "
                                            "in path "));
    const Reply reply = fixture.get(target);
    QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 403 forbidden"));
    QCOMPARE(reply.body, QByteArray("403 forbidden"));
}

void TestStaticFileController::unopenableFileIs403()
{
    StaticFixture fixture;
    // A directory where the index file should be exists but cannot be read
    // as a file, whatever the rights of the user running the test.
    QVERIFY(QDir(fixture.docroot()).mkpath("site/index.html"));
    // The pattern matches the absolute path of the directory named index.html.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^StaticFileController: Cannot open existing file "
                                            ".*/www/site/index.html for reading$"));
    // /site resolves to site/index.html, which is a directory and cannot be opened as a file.
    const Reply reply = fixture.get("/site");
    QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 403 forbidden"));
    QCOMPARE(reply.body, QByteArray("403 forbidden"));
}

void TestStaticFileController::nonAsciiFileName()
{
    StaticFixture fixture;
    QVERIFY(fixture.writeFile(QString::fromUtf8("题目 ä.txt"), "utf-8 name"));
    // The target is the UTF-8 bytes of that name, percent-encoded, with %20 for the space; the
    // reply shows they are decoded to the file's name.
    const Reply reply = fixture.get("/%E9%A2%98%E7%9B%AE%20%C3%A4.txt");
    QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(reply.body, QByteArray("utf-8 name"));
}

void TestStaticFileController::symlinkOutOfRootIsServed()
{
    // Links placed in the document root are the administrator's choice and
    // are followed, also when they point outside of it.
    StaticFixture fixture;
    QFile shared(fixture.dir.filePath("shared.css"));
    QVERIFY(shared.open(QIODevice::WriteOnly) && shared.write("shared{}") == 8);
    shared.close();
    // QFile::link makes a symbolic link inside www pointing to the file outside it.
    QVERIFY(QFile::link(shared.fileName(), fixture.docroot() + "/linked.css"));
    const Reply reply = fixture.get("/linked.css");
    QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(reply.body, QByteArray("shared{}"));
    QCOMPARE(reply.value("Content-Type"), QByteArray("text/css"));
}

void TestStaticFileController::documentRootResolution_data()
{
    QTest::addColumn<QString>("pathSetting");
    QTest::addColumn<QByteArray>("target");
    // "www" holds the file; the configuration directory is its parent.
    QTest::newRow("relative to the configuration") << "www" << QByteArray("/f.txt");
    // A leading ./ and a trailing slash resolve to the same www directory.
    QTest::newRow("relative with dot") << "./www/" << QByteArray("/f.txt");
    // With no path key at all, the root is the configuration directory, so the file is reached as
    // /www/f.txt.
    QTest::newRow("default is the configuration directory")
        << QString() << QByteArray("/www/f.txt");
    // The test replaces this value with the path of the elsewhere directory.
    QTest::newRow("absolute") << "<absolute>" << QByteArray("/f.txt");
}

void TestStaticFileController::documentRootResolution()
{
    QFETCH(QString, pathSetting);
    QFETCH(QByteArray, target);

    QTemporaryDir elsewhere;
    QVariantMap settings;
    // A null QString means no path key; an empty string would still be inserted.
    if (pathSetting == "<absolute>")
        settings.insert("path", elsewhere.path());
    else if (!pathSetting.isNull())
        settings.insert("path", pathSetting);
    StaticFixture fixture(settings);
    // f.txt exists in both www and elsewhere with the same content, so each row only shows that
    // the root resolved to a directory holding it.
    QVERIFY(fixture.writeFile("f.txt", "found"));
    QFile absoluteFile(elsewhere.filePath("f.txt"));
    QVERIFY(absoluteFile.open(QIODevice::WriteOnly) && absoluteFile.write("found") == 5);
    absoluteFile.close();

    // The test's working directory must play no part.
    QVERIFY(QDir::currentPath() != fixture.dir.path());
    const Reply reply = fixture.get(target);
    QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(reply.body, QByteArray("found"));
}

void TestStaticFileController::resourceDocumentRoot_data()
{
    QTest::addColumn<QString>("pathSetting");
    QTest::newRow("colon slash") << ":/staticroot";
    QTest::newRow("qrc scheme") << "qrc://staticroot";
}

void TestStaticFileController::resourceDocumentRoot()
{
    QFETCH(QString, pathSetting);
    StaticFixture fixture(QVariantMap{{"path", pathSetting}});

    const Reply css = fixture.get("/site.css");
    QCOMPARE(css.statusLine, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(css.body, QByteArray("body{color:#333}\n"));
    QCOMPARE(css.value("Content-Type"), QByteArray("text/css"));

    // /docs serves the index file from the resource tree as well.
    const Reply index = fixture.get("/docs");
    QCOMPARE(index.statusLine, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(index.body, QByteArray("<p>resource docs</p>\n"));

    // A missing resource gives 404, just like a missing file.
    QCOMPARE(fixture.get("/missing.css").statusLine, QByteArray("HTTP/1.1 404 not found"));
}

void TestStaticFileController::cacheSizeLimitPerFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("cached");
    QTest::newRow("empty") << 0 << true;
    // 65536 bytes is still cached and one byte more is not, so the limit includes its own value.
    QTest::newRow("exactly the limit") << 65536 << true;
    QTest::newRow("one byte more") << 65537 << false;
}

void TestStaticFileController::cacheSizeLimitPerFile()
{
    QFETCH(int, size);
    QFETCH(bool, cached);

    StaticFixture fixture;
    const QByteArray original = randomBytes(size);
    QVERIFY(fixture.writeFile("f.bin", original));
    const Reply first = fixture.get("/f.bin");
    QCOMPARE(first.statusLine, QByteArray("HTTP/1.1 200 OK"));
    // Cached or not, replies carry Content-Length and are never chunked.
    QCOMPARE(first.value("Content-Length"), QByteArray::number(size));
    QVERIFY(first.values("Transfer-Encoding").isEmpty());
    QVERIFY(first.body == original);

    // The new content is 10 bytes longer, so a stale cache hit differs in length as well as in
    // bytes.
    const QByteArray changed = randomBytes(size + 10);
    QVERIFY(fixture.writeFile("f.bin", changed));
    const Reply second = fixture.get("/f.bin");
    QCOMPARE(second.statusLine, QByteArray("HTTP/1.1 200 OK"));
    QVERIFY(second.body == (cached ? original : changed));
    // Content-Length must match whichever body was sent.
    QCOMPARE(second.value("Content-Length"), QByteArray::number(second.body.size()));
}

void TestStaticFileController::cacheAgeLimit()
{
    StaticFixture fixture(QVariantMap{{"path", "www"}, {"cacheTime", 5000}});
    QVERIFY(fixture.writeFile("a.txt", "old"));
    // The entry is made by the first request, at the unchanged clock value.
    const qint64 created = fixture.now;
    QCOMPARE(fixture.get("/a.txt").body, QByteArray("old"));
    QVERIFY(fixture.writeFile("a.txt", "new"));

    // 4999 ms later, one below cacheTime, the cached body is still served.
    fixture.now = created + 4999;
    QCOMPARE(fixture.get("/a.txt").body, QByteArray("old"));
    // An entry exactly cacheTime old is stale.
    fixture.now = created + 5000;
    QCOMPARE(fixture.get("/a.txt").body, QByteArray("new"));
}

void TestStaticFileController::cacheTimeZeroNeverExpires()
{
    StaticFixture fixture(QVariantMap{{"path", "www"}, {"cacheTime", 0}});
    QVERIFY(fixture.writeFile("a.txt", "old"));
    QCOMPARE(fixture.get("/a.txt").body, QByteArray("old"));
    QVERIFY(fixture.writeFile("a.txt", "new"));
    // Ten years in milliseconds is 315360000000, beyond int range, hence the qint64 first factor.
    fixture.now += qint64(10) * 365 * 24 * 3600 * 1000;
    QCOMPARE(fixture.get("/a.txt").body, QByteArray("old"));
}

void TestStaticFileController::cacheBudgetEvictsLeastRecentlyUsed()
{
    // A budget of 250 bytes holds two of the 100-byte files but not three.
    StaticFixture fixture(QVariantMap{{"path", "www"}, {"cacheSize", 250}});
    for (const char* name : {"a", "b", "c"})
        QVERIFY(fixture.writeFile(QString(name) + ".txt", QByteArray(100, name[0])));
    // 300 bytes is more than the whole budget.
    QVERIFY(fixture.writeFile("huge.txt", QByteArray(300, 'h')));

    QCOMPARE(fixture.get("/a.txt").body, QByteArray(100, 'a'));
    QCOMPARE(fixture.get("/b.txt").body, QByteArray(100, 'b'));
    QCOMPARE(fixture.get("/a.txt").body, QByteArray(100, 'a'));    // a is now the most recent
    QCOMPARE(fixture.get("/c.txt").body, QByteArray(100, 'c'));    // room is made by dropping b
    QCOMPARE(fixture.get("/huge.txt").body, QByteArray(300, 'h')); // over budget: not kept

    // Every file is rewritten, so a file still in the cache shows its old body.
    for (const char* name : {"a", "b", "c", "huge"})
        QVERIFY(fixture.writeFile(QString(name) + ".txt", "changed"));
    // a and c survived, including past the request for huge, which therefore evicted nothing.
    QCOMPARE(fixture.get("/a.txt").body, QByteArray(100, 'a'));
    QCOMPARE(fixture.get("/c.txt").body, QByteArray(100, 'c'));
    // b was evicted, so it is read fresh from disk.
    QCOMPARE(fixture.get("/b.txt").body, QByteArray("changed"));
    QCOMPARE(fixture.get("/huge.txt").body, QByteArray("changed"));
}

void TestStaticFileController::otherSpellingsAreNotCached_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("dot segment") << QByteArray("/./sub/a.txt");
    QTest::newRow("inner dot segment") << QByteArray("/sub/./a.txt");
    // 2000 repetitions of "./" make a target of over 4000 bytes.
    QTest::newRow("many dot segments") << "/" + QByteArray("./").repeated(2000) + "sub/a.txt";
    QTest::newRow("double slash") << QByteArray("//sub/a.txt");
    // %2F%2F decodes to a double slash between sub and a.txt.
    QTest::newRow("encoded double slash") << QByteArray("/sub%2F%2Fa.txt");
    // "/sub/." names the directory and is served through sub/index.html.
    QTest::newRow("directory as dot") << QByteArray("/sub/.");
}

void TestStaticFileController::otherSpellingsAreNotCached()
{
    // Endless spellings of one path must not each take a cache entry: the
    // keys alone would outgrow the byte budget. The plain one is cached.
    QFETCH(QByteArray, target);
    StaticFixture fixture;
    QVERIFY(fixture.writeFile("sub/a.txt", "old"));
    QVERIFY(fixture.writeFile("sub/index.html", "old"));

    // The odd spelling comes first, then the plain one, and both read from disk.
    for (const QByteArray& request : {target, QByteArray("/sub/a.txt")}) {
        const Reply reply = fixture.get(request);
        QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(reply.body, QByteArray("old"));
    }
    QVERIFY(fixture.writeFile("sub/a.txt", "new"));
    QVERIFY(fixture.writeFile("sub/index.html", "new"));
    // The odd spelling gets the new file, so it was not cached, while the plain one still gets the
    // old cached body.
    QCOMPARE(fixture.get(target).body, QByteArray("new"));
    QCOMPARE(fixture.get("/sub/a.txt").body, QByteArray("old"));
}

void TestStaticFileController::largeFileIsStreamedWhole()
{
    StaticFixture fixture;
    // 3 × 65536 × 5 + 7 = 983047 bytes; the 7 keeps the size off any multiple of 65536.
    const QByteArray content = randomBytes(3 * 65536 * 5 + 7);
    QVERIFY(fixture.writeFile("big.pdf", content));
    // The second round shows that the file, far above the per-file cache limit, is again sent
    // whole with a Content-Length rather than chunked.
    for (int round = 0; round < 2; ++round) {
        const Reply reply = fixture.get("/big.pdf");
        QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(reply.value("Content-Type"), QByteArray("application/pdf"));
        QCOMPARE(reply.value("Content-Length"), QByteArray::number(content.size()));
        QVERIFY(reply.values("Transfer-Encoding").isEmpty());
        QCOMPARE(reply.body.size(), content.size());
        QVERIFY(reply.body == content);
    }
}

void TestStaticFileController::keepAliveAfterFiles()
{
    StaticFixture fixture;
    const QByteArray big = randomBytes(200000);
    QVERIFY(fixture.writeFile("big.bin", big));
    QVERIFY(fixture.writeFile("small.txt", "small"));

    // One connection carries all five requests, mixing large, small and 404 replies.
    RawClient client;
    QVERIFY(client.connectTo(fixture.server->port()));
    for (const QByteArray target :
         {"/big.bin", "/small.txt", "/missing", "/small.txt", "/big.bin"}) {
        QVERIFY(client.send(getRequest(target)));
        // readResponse reads one reply at a time, so each reply must end exactly where its
        // Content-Length says, or the next parse goes wrong.
        const Reply reply = parseReply(client.readResponse());
        if (target == "/missing") {
            QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 404 not found"));
        } else {
            QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 200 OK"));
            QVERIFY(reply.body == (target == "/big.bin" ? big : QByteArray("small")));
        }
    }
    // Neither the 404 nor the large files closed the connection.
    QVERIFY(!client.isClosed());
}

void TestStaticFileController::concurrentRequestsShareTheCache()
{
    // A budget of two files out of four keeps the threads inserting and
    // evicting all the time.
    StaticFixture fixture(QVariantMap{{"path", "www"}, {"cacheSize", 2 * 4000}});
    // Four random 4000-byte files.
    QList<QByteArray> contents;
    for (int i = 0; i < 4; ++i) {
        contents.append(randomBytes(4000));
        QVERIFY(fixture.writeFile(QString("f%1.bin").arg(i), contents.last()));
    }

    const quint16 port = fixture.server->port();
    std::atomic<int> good{0};
    const int threadCount = 4;
    const int rounds = 25;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The thread body cannot use QVERIFY, so it counts correct replies in good; a failed
        // connect or send returns early and leaves the count short.
        threads.emplace_back(QThread::create([&contents, &good, port, t]() {
            RawClient client;
            if (!client.connectTo(port))
                return;
            for (int i = 0; i < rounds; ++i) {
                // Thread t starts at file t and cycles through all four files, so the threads
                // start on different files.
                const int file = (t + i) % contents.size();
                if (!client.send(getRequest("/f" + QByteArray::number(file) + ".bin")))
                    return;
                if (parseReply(client.readResponse()).body == contents[file])
                    ++good;
            }
        }));
        threads.back()->start();
    }
    // Each thread gets up to 240 seconds to finish.
    for (const auto& thread : threads)
        QVERIFY(thread->wait(240000));
    // 4 threads × 25 rounds = 100 replies, and every one must have the right body.
    QCOMPARE(good.load(), threadCount * rounds);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestStaticFileController)
#include "tst_staticfilecontroller.moc"
