/*
 * Checks multipart/form-data parsing end to end. Each test starts a TestServer whose
 * FunctionHandler calls dump, sends hand-built raw requests through RawClient and compares the
 * exact reply bytes. dump turns what the request parsed into text lines: "P name=value" for each
 * parameter and "F name size md5" for each uploaded file. For /file it returns the bytes of one
 * upload instead. initTestCase must run first: it points the temporary directory at scratch, so
 * leftoverFiles can count each request's temporary files and every test can require that none
 * remain once its request is over.
 */
#include "functionhandler.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "rawclient.h"
#include "testserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

using tarnvik::HttpRequest;
using tarnvik::HttpResponse;

namespace {

// One part of a body: its header lines without the final CRLF, and its raw content.
struct Part
{
    QByteArray headers;
    QByteArray content;
};
using Parts = QList<Part>;

QByteArray disposition(const QByteArray& rest)
{
    return "Content-Disposition: form-data; " + rest;
}

// Frames each part as "--boundary", CRLF, headers, a blank line, content and CRLF; closed adds the
// "--boundary--" line. For boundary "b" and one part with headers H and content "v" the result is
// "--b\r\nH\r\n\r\nv\r\n--b--\r\n". With closed false, nothing follows the last part's content.
QByteArray multipartBody(const QByteArray& boundary, const Parts& parts, bool closed = true)
{
    QByteArray body;
    for (const Part& part : parts)
        body += "--" + boundary + "\r\n" + part.headers + "\r\n\r\n" + part.content + "\r\n";
    if (closed)
        body += "--" + boundary + "--\r\n";
    return body;
}

// A negative declaredLength sends the body's real size in Content-Length; zero or more writes that
// number instead, so tests can declare more or fewer bytes than they send.
QByteArray postRequest(const QByteArray& path, const QByteArray& contentType,
                       const QByteArray& body, qint64 declaredLength = -1)
{
    return "POST " + path + " HTTP/1.1\r\nContent-Type: " + contentType + "\r\nContent-Length: "
           + QByteArray::number(declaredLength >= 0 ? declaredLength : body.size()) + "\r\n\r\n"
           + body;
}

// Lists parameters and uploaded files; /file answers with one uploaded file's bytes.
void dump(HttpRequest& request, HttpResponse& response)
{
    // The field query parameter names the upload; a field without a file gives the text "no file".
    if (request.getPath() == "/file") {
        QTemporaryFile* file = request.getUploadedFile(request.getParameter("field"));
        response.write(file ? file->readAll() : QByteArray("no file"), true);
        return;
    }
    QByteArray text;
    // For equal keys QMultiMap lists the most recently inserted value first, which fixes the order
    // of the P lines the repeated-field rows expect.
    const QMultiMap<QByteArray, QByteArray> parameters = request.getParameterMap();
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        text += "P " + it.key() + "=" + it.value() + "\n";
    // uniqueKeys keeps a field with repeated values from being listed twice. A file field is also
    // a parameter whose value is the file name, and getUploadedFile gives null for plain text
    // fields, which get no F line.
    for (const QByteArray& name : parameters.uniqueKeys()) {
        if (QTemporaryFile* file = request.getUploadedFile(name)) {
            const QByteArray content = file->readAll();
            text += "F " + name + " " + QByteArray::number(content.size()) + " "
                    + QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex() + "\n";
        }
    }
    response.write(text, true);
}

QByteArray md5(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// The whole reply expected for a handled request: status line, Content-Length and the body, with
// no other header.
QByteArray ok(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
           + body;
}

// Exact bytes of the 413 reply; it carries Connection: close, so tests read it with
// readUntilClosed.
const QByteArray entityTooLarge =
    "HTTP/1.1 413 entity too large\r\nConnection: close\r\n\r\n413 Entity too large\r\n";

} // namespace

Q_DECLARE_METATYPE(Parts)

class TestMultipart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void parsesForms_data();
    void parsesForms();
    void uploadsComeBackByteIdentical_data();
    void uploadsComeBackByteIdentical();
    void sizeLimit();
    void declaredLongerThanSent();
    void declaredShorterThanSent();
    void clientLeavesMidUpload();

private:
    int leftoverFiles() const;

    // Becomes the process's temporary directory in initTestCase and is removed together with the
    // test object.
    QTemporaryDir scratch;
};

void TestMultipart::initTestCase()
{
    QVERIFY(scratch.isValid());
    // Temporary files of requests land here, where the tests can count them.
    qputenv("TMPDIR", QFile::encodeName(scratch.path()));
    // Confirms Qt picked up the new TMPDIR, comparing canonical paths so a symlinked temporary
    // root still matches.
    QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(scratch.path()).canonicalPath());
    // The probe uses the httprequest- prefix that counted files have; it is removed when
    // initTestCase returns.
    QTemporaryFile probe(QDir::tempPath() + QStringLiteral("/httprequest-probe-XXXXXX"));
    QVERIFY(probe.open());
    QCOMPARE(leftoverFiles(), 1); // the count sees a file like the ones requests make
}

int TestMultipart::leftoverFiles() const
{
    // Qt may keep a temporary file nameless until its name is asked for, so
    // open descriptors into the scratch directory count as well as entries.
    const QString dir = QDir(scratch.path()).canonicalPath();
    // Hidden files are included. A file that is both listed and held open counts twice, so only a
    // result of zero means no entry and no open descriptor remain.
    int count = QDir(dir).entryList({"httprequest-*"}, QDir::Files | QDir::Hidden).size();
    const QFileInfoList descriptors =
        QDir(QStringLiteral("/proc/self/fd"))
            .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    // Each entry of /proc/self/fd is a link to what the descriptor refers to, so this relies on
    // the Linux /proc file system; links into the scratch directory are counted.
    for (const QFileInfo& descriptor : descriptors) {
        if (descriptor.symLinkTarget().startsWith(dir + QLatin1Char('/')))
            ++count;
    }
    return count;
}

void TestMultipart::parsesForms_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    // Text of a qWarning the row must produce; an empty string means none is expected.
    QTest::addColumn<QString>("warning");

    // The length comes from the literal itself (without its terminating
    // zero), so the bytes after it are never read.
    static const char rawBytes[] = "\x00\x01\xff\r\nbinary\r\n\r\n";
    // The content holds NUL, 0xFF, CRLFs and a blank line, so a parser that splits on line ends or
    // stops at zero bytes would change its size or hash.
    const QByteArray binary = QByteArray(rawBytes, int(sizeof(rawBytes)) - 1) + "\n";
    // A file field shows up twice in dump's output: as parameter upload with the file name as its
    // value, and as an F line with the size and hash of the stored bytes.
    QTest::newRow("text field and binary file")
        << QByteArray("multipart/form-data; boundary=XyZ")
        << multipartBody("XyZ", {{disposition("name=\"name\""), "Ada Lovelace"},
                                 {disposition("name=\"upload\"; filename=\"a.bin\"")
                                      + "\r\nContent-Type: application/octet-stream",
                                  binary}})
        << "P name=Ada Lovelace\nP upload=a.bin\nF upload " + QByteArray::number(binary.size())
               + ' ' + md5(binary) + "\n"
        << QString();
    // The quotes around the boundary value are not part of the delimiter; the body uses plain
    // "--q-b".
    QTest::newRow("quoted boundary") << QByteArray("multipart/form-data; boundary=\"q-b\"")
                                     << multipartBody("q-b", {{disposition("name=\"k\""), "v"}})
                                     << QByteArray("P k=v\n") << QString();
    // An empty upload still yields a stored file, reported with size 0 and the hash of no bytes.
    QTest::newRow("empty file") << QByteArray("multipart/form-data; boundary=b")
                                << multipartBody(
                                       "b",
                                       {{disposition("name=\"f\"; filename=\"empty.txt\""), ""}})
                                << "P f=empty.txt\nF f 0 " + md5(QByteArray()) + "\n"
                                << QString();
    // An empty filename makes the part an ordinary field, so no F line appears.
    QTest::newRow("file field without file name is a text field")
        << QByteArray("multipart/form-data; boundary=b")
        << multipartBody("b", {{disposition("name=\"f\"; filename=\"\""), ""}})
        << QByteArray("P f=\n") << QString();
    // The file part's blank line is followed at once by the next delimiter, with no CRLF ending
    // its content. The server warns, drops field f entirely and still reads field t.
    QTest::newRow("file part followed directly by the boundary")
        << QByteArray("multipart/form-data; boundary=b")
        << QByteArray("--b\r\n" + disposition("name=\"f\"; filename=\"x\"") + "\r\n\r\n--b\r\n"
                      + disposition("name=\"t\"") + "\r\n\r\nafter\r\n--b--\r\n")
        << QByteArray("P t=after\n") << "HttpRequest: format error, unexpected end of file data";
    // Only parts whose disposition is form-data are read; the attachment part x adds nothing.
    QTest::newRow("disposition without form-data")
        << QByteArray("multipart/form-data; boundary=b")
        << multipartBody("b", {{"Content-Disposition: attachment; name=\"x\"", "1"},
                               {disposition("name=\"y\""), "2"}})
        << QByteArray("P y=2\n") << QString();
    // A name given without quotes is not taken, so only ok appears.
    QTest::newRow("field name without quotes")
        << QByteArray("multipart/form-data; boundary=b")
        << multipartBody("b", {{disposition("name=bare"), "1"}, {disposition("name=\"ok\""), "2"}})
        << QByteArray("P ok=2\n") << QString();
    // Without the closing "--b--", the text field before it is kept, but the unfinished file part
    // leaves neither a parameter nor a file.
    QTest::newRow("missing closing boundary")
        << QByteArray("multipart/form-data; boundary=b")
        << multipartBody("b",
                         {{disposition("name=\"a\""), "1"},
                          {disposition("name=\"u\"; filename=\"cut.txt\""), "lost"}},
                         false)
        << QByteArray("P a=1\n") << QString();
    // The CRLF and delimiter inside the content end the file after "abc", giving size 3. The
    // remaining "xyz" has no header block and adds nothing.
    QTest::newRow("boundary inside file content")
        << QByteArray("multipart/form-data; boundary=b")
        << multipartBody("b",
                         {{disposition("name=\"u\"; filename=\"f.txt\""), "abc\r\n--b\r\nxyz"}})
        << "P u=f.txt\nF u 3 " + md5("abc") + "\n"
        << QString();
    // Both values stay; they come out newest first.
    QTest::newRow("repeated field") << QByteArray("multipart/form-data; boundary=b")
                                    << multipartBody("b", {{disposition("name=\"r\""), "one"},
                                                           {disposition("name=\"r\""), "two"}})
                                    << QByteArray("P r=two\nP r=one\n") << QString();
    // The row's data tag makes parsesForms add ?q=query to the path. Both values remain, and the
    // query value is listed first.
    QTest::newRow("query wins over a form field")
        << QByteArray("multipart/form-data; boundary=b")
        << multipartBody("b", {{disposition("name=\"q\""), "form"}})
        << QByteArray("P q=query\nP q=form\n") << QString();
}

void TestMultipart::parsesForms()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    QFETCH(QString, warning);

    FunctionHandler handler(dump);
    TestServer server(&handler);
    QVERIFY(server.isListening());
    // ignoreMessage also makes the test fail if the expected warning never comes.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
    // The row is picked by its data tag text, so renaming that row silently drops its query
    // string.
    const QByteArray path = QTest::currentDataTag() == QByteArray("query wins over a form field")
                                ? QByteArray("/dump?q=query")
                                : QByteArray("/dump");
    QCOMPARE(RawClient::exchange(server.port(), postRequest(path, contentType, body)),
             ok(expected));
    // Polled for up to 30 seconds instead of checked once, since the reply can arrive before the
    // server has discarded the request.
    QTRY_COMPARE_WITH_TIMEOUT(leftoverFiles(), 0, 30000);
}

void TestMultipart::uploadsComeBackByteIdentical_data()
{
    QTest::addColumn<QByteArray>("content");
    // These rows end the upload in LF, CRLF and a bare CR: the bytes just before the CRLF that
    // belongs to the delimiter, which must not be trimmed or merged with it.
    QTest::newRow("ends with a line feed") << QByteArray("line one\nline two\n");
    QTest::newRow("ends with CR LF") << QByteArray("dos\r\ntext\r\n");
    QTest::newRow("ends with a lone CR") << QByteArray("odd\r");
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));
    // 256 byte values repeated 40 times give 10240 bytes.
    QTest::newRow("every byte value") << everyByte.repeated(40);
    // A 200000-byte line, a 65536-byte line ending in CRLF and a final 70000-byte run without a
    // line end: 335539 bytes in all.
    QTest::newRow("lines longer than a read") << QByteArray(200000, 'L') + "\n"
                                                     + QByteArray(65536, 'M') + "\r\n"
                                                     + QByteArray(70000, 'N');
}

void TestMultipart::uploadsComeBackByteIdentical()
{
    QFETCH(QByteArray, content);
    FunctionHandler handler(dump);
    TestServer server(&handler);
    QVERIFY(server.isListening());
    // The boundary starts with dashes, so each delimiter in the body is six dashes followed by
    // formBoundary7MA4YWxk.
    const QByteArray body =
        multipartBody("----formBoundary7MA4YWxk",
                      {{disposition("name=\"upload\"; filename=\"data.bin\""), content}});
    const QByteArray reply = RawClient::exchange(
        server.port(), postRequest("/file?field=upload",
                                   "multipart/form-data; boundary=----formBoundary7MA4YWxk", body));
    // Sizes are compared first so a mismatch reports two numbers; QVERIFY on the full reply avoids
    // printing hundreds of kilobytes.
    QCOMPARE(reply.size(), ok(content).size());
    QVERIFY(reply == ok(content));
    QTRY_COMPARE_WITH_TIMEOUT(leftoverFiles(), 0, 30000);
}

void TestMultipart::sizeLimit()
{
    FunctionHandler handler(dump);
    TestServer server(&handler, {{"maxMultiPartSize", 1000}});
    QVERIFY(server.isListening());
    const QByteArray contentType("multipart/form-data; boundary=b");
    const QByteArray head = multipartBody("b", {{disposition("name=\"f\"; filename=\"x\""), ""}});
    // head is the body with an empty file, so padding the file with 1000 - head.size() bytes makes
    // the whole body exactly 1000 bytes, as the next check confirms.
    const QByteArray exact = multipartBody(
        "b", {{disposition("name=\"f\"; filename=\"x\""), QByteArray(1000 - head.size(), 'x')}});
    QCOMPARE(exact.size(), 1000);

    QTest::ignoreMessage(QtWarningMsg, "HttpRequest: received too many multipart bytes");
    RawClient atLimit;
    QVERIFY(atLimit.connectTo(server.port()));
    QVERIFY(atLimit.send(postRequest("/dump", contentType, exact)));
    // A body of exactly maxMultiPartSize is already refused, so the limit admits only bodies below
    // it. The 413 closes the connection.
    QCOMPARE(atLimit.readUntilClosed(), entityTooLarge);

    // One byte smaller, 999 bytes in all, is accepted, and the file comes back as its F line.
    const QByteArray below = multipartBody(
        "b", {{disposition("name=\"f\"; filename=\"x\""), QByteArray(999 - head.size(), 'x')}});
    QCOMPARE(RawClient::exchange(server.port(), postRequest("/dump", contentType, below)),
             ok("P f=x\nF f " + QByteArray::number(999 - head.size()) + " "
                + md5(QByteArray(999 - head.size(), 'x')) + "\n"));
    QTRY_COMPARE_WITH_TIMEOUT(leftoverFiles(), 0, 30000);
}

void TestMultipart::declaredLongerThanSent()
{
    FunctionHandler handler(dump);
    // A short readTimeout makes the server stop waiting for the 50 declared bytes that never come.
    TestServer server(&handler, {{"readTimeout", 300}});
    QVERIFY(server.isListening());
    const QByteArray body =
        multipartBody("b", {{disposition("name=\"f\"; filename=\"x\""), "data"}});
    RawClient client;
    QVERIFY(client.connectTo(server.port()));
    QVERIFY(client.send(
        postRequest("/dump", "multipart/form-data; boundary=b", body, body.size() + 50)));
    // The server closes the connection without sending any reply.
    QVERIFY(client.waitForClosed(30000));
    QCOMPARE(client.readUntilClosed(0), QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(leftoverFiles(), 0, 30000);
}

void TestMultipart::declaredShorterThanSent()
{
    FunctionHandler handler(dump);
    TestServer server(&handler);
    QVERIFY(server.isListening());
    const QByteArray body =
        multipartBody("b", {{disposition("name=\"t\""), "kept"},
                            {disposition("name=\"f\"; filename=\"x\""), "data"}});
    // The last line, "--b--", falls outside the declared body and reads as a broken request.
    QTest::ignoreMessage(QtWarningMsg,
                         "HttpRequest: received broken HTTP request, invalid first line");
    RawClient client;
    QVERIFY(client.connectTo(server.port()));
    // body.size() - 7 leaves out exactly the 7 bytes of "--b--\r\n". After the normal reply to the
    // first request, those leftover bytes draw the same 413 reply as an oversized body.
    QVERIFY(client.send(
        postRequest("/dump", "multipart/form-data; boundary=b", body, body.size() - 7)));
    // Without its closing boundary line the file part is incomplete and dropped.
    QCOMPARE(client.readUntilClosed(), ok("P t=kept\n") + entityTooLarge);
    QTRY_COMPARE_WITH_TIMEOUT(leftoverFiles(), 0, 30000);
}

void TestMultipart::clientLeavesMidUpload()
{
    FunctionHandler handler(dump);
    TestServer server(&handler, {{"maxThreads", 1}});
    QVERIFY(server.isListening());
    const QByteArray body =
        multipartBody("b", {{disposition("name=\"f\"; filename=\"x\""), QByteArray(300000, 'u')}});
    {
        RawClient leaving;
        QVERIFY(leaving.connectTo(server.port()));
        QVERIFY(leaving.send(postRequest("/dump", "multipart/form-data; boundary=b",
                                         body.left(150000), body.size())));
        QTRY_VERIFY_WITH_TIMEOUT(leftoverFiles() == 1, 30000); // the body is being stored
        // The connection closes before the server has the whole body; the client object is
        // destroyed at the end of the block.
        leaving.close();
    }
    // The partly stored upload must be gone after the client leaves.
    QTRY_COMPARE_WITH_TIMEOUT(leftoverFiles(), 0, 30000);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMultipart)
#include "tst_multipart.moc"
