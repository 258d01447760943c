/*
 * Tests PDF statements end to end. package() writes a problem folder into a temporary directory,
 * import() runs the real judgectl on the fixture's database, and pageAs() and fileAs() fetch the
 * problem page and the file through PageClient. initTestCase must run first: it starts the server
 * with contest/strictRules on and creates the admin and alice accounts, which the helpers log in
 * with using password "pw". The page's PDF address carries the first 16 hex digits of the file's
 * SHA-256, which the tests recompute with digestOf to tell which file was chosen.
 */
#include <QtTest>

#include "judgectlrun.h"
#include "pageclient.h"
#include "pagefixture.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

// Statements given as PDF: packages imported by the real judgectl into the
// page server's database, the problem page that embeds the file, and the
// file itself as the server sends it. The server runs under the strict
// rules, so the file is hidden from contestants until a match starts.
class TestPdfStatement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void importedAndShown_data();
    void importedAndShown();
    void textStatementWinsOverPdf();
    void notAPdfIsRefused();
    void exportKeepsThePdf();
    void englishPageTexts();
    void hiddenUntilTheMatchStarts();
    void noPdfNoFile_data();
    void noPdfNoFile();

private:
    // A package folder with the given files (path → bytes), A+B tests and
    // a sample; its path.
    QString package(const QString& name, const QMap<QString, QByteArray>& files);
    // "problem import --id ID --replace" with the options; the exit code.
    int import(const QString& path, int id, const QStringList& extra, QString* output);
    // Runs judgectl on the page server's database; its exit code, -1 when
    // it did not end normally.
    int judgectl(const QStringList& arguments, QString* output);
    // Logs in only when user is non-empty, so an empty user fetches anonymously. It returns empty
    // PageValues on a failed login or any status other than 200, which makes the caller's first
    // value comparison fail.
    PageValues pageAs(int id, const QByteArray& user,
                      const QList<QPair<QByteArray, QByteArray>>& headers = {});
    // Logs in the same way as pageAs, and returns a default PageReply when the login fails.
    PageReply fileAs(const QByteArray& address, const QByteArray& user);

    PageFixture fixture;
    // m_packages holds every package folder plus the export target. m_config's path is handed to
    // runJudgectl on each run.
    QTemporaryDir m_packages;
    QTemporaryDir m_config;
};

using Files = QMap<QString, QByteArray>; // path in the package → bytes

namespace {

// A small, complete PDF of one page saying the text, cross-reference table
// and all, as a PDF viewer accepts it.
QByteArray minimalPdf(const QByteArray& text)
{
    // The text goes into a PDF literal string unescaped, so callers pass text without parentheses
    // or backslashes.
    const QByteArray stream = "BT /F1 18 Tf 40 100 Td (" + text + ") Tj ET";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream
            + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    // Each object's byte offset is recorded before the object is appended, because the
    // cross-reference table must say where each "N 0 obj" begins.
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    // This is the byte offset of the "xref" keyword itself, written after startxref at the end.
    const int xref = pdf.size();
    // The table lists objects+1 entries starting at 0: entry 0 is the free head, followed by one
    // 20-byte line per object. For example, the first object begins right after the 9-byte
    // "%PDF-1.4\n", giving "0000000009 00000 n \n".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const int offset : qAsConst(offsets))
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
           + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray digestOf(const QByteArray& bytes)
{
    // This yields all 64 hex digits; callers keep the first 16 to build the v= parameter.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// kattisYaml carries no time limit, so its rows pass --time. ownIni sets time_limit=1500, which
// the own-format rows expect as TimLimit.
const QByteArray kattisYaml = "name: PDF only\nlimits:\n  memory: 64\n";
const QByteArray ownIni = "[problem]\ntitle=PDF 题\ntime_limit=1500\nmemory_limit=128\n";

} // namespace

void TestPdfStatement::initTestCase()
{
    QVERIFY(m_packages.isValid() && m_config.isValid());
    QVERIFY2(fixture.start(JudgeStore(), {{"contest/strictRules", true}}),
             qPrintable(fixture.error()));
    QVERIFY(fixture.addUser("admin", "pw"));
    QVERIFY(fixture.addUser("alice", "pw"));
}

QString TestPdfStatement::package(const QString& name, const QMap<QString, QByteArray>& files)
{
    QMap<QString, QByteArray> all = files;
    // The layout depends on whether problem.ini is present: samples/ and tests/ for that format,
    // data/sample/ and data/secret/ otherwise. Every package gets one sample (1 2 → 3) and one
    // test (5 6 → 11), which overwrite any files given at those paths.
    const bool own = files.contains(QStringLiteral("problem.ini"));
    const QString samples = own ? QStringLiteral("samples/") : QStringLiteral("data/sample/");
    const QString tests = own ? QStringLiteral("tests/") : QStringLiteral("data/secret/");
    all.insert(samples + "1.in", "1 2\n");
    all.insert(samples + "1.ans", "3\n");
    all.insert(tests + "1.in", "5 6\n");
    all.insert(tests + "1.ans", "11\n");
    const QDir root(m_packages.filePath(name));
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const QString path = root.filePath(it.key());
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // Any failed open or short write yields an empty path, which callers reject with QVERIFY.
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return QString();
    }
    return root.path();
}

int TestPdfStatement::judgectl(const QStringList& arguments, QString* output)
{
    // "--db <path>" is inserted after the first two words (the subject and the action), so
    // arguments needs at least two entries. Standard output and standard error are joined into
    // *output.
    const JudgectlRun run =
        runJudgectl(QStringLiteral(JUDGECTL_PROGRAM), m_config.path(),
                    QStringList{arguments.first(), arguments.at(1), "--db", fixture.databasePath()}
                        + arguments.mid(2));
    *output = run.out + run.err;
    return run.exitCode;
}

int TestPdfStatement::import(const QString& path, int id, const QStringList& extra, QString* output)
{
    // --replace lets a rerun overwrite an existing problem with that id. The package path goes
    // last, after the extra options.
    return judgectl(QStringList{"problem", "import", "--id", QString::number(id), "--replace"}
                        + extra + QStringList{path},
                    output);
}

PageValues TestPdfStatement::pageAs(int id, const QByteArray& user,
                                    const QList<QPair<QByteArray, QByteArray>>& headers)
{
    PageClient client(fixture.port());
    if (!user.isEmpty() && !client.login(user, "pw"))
        return PageValues();
    const PageReply reply = client.get("/problem?id=" + QByteArray::number(id), headers);
    return reply.status == 200 ? reply.values() : PageValues();
}

PageReply TestPdfStatement::fileAs(const QByteArray& address, const QByteArray& user)
{
    PageClient client(fixture.port());
    if (!user.isEmpty() && !client.login(user, "pw"))
        return PageReply();
    // The page writes the address HTML-escaped, with "&amp;" between parameters, so turning that
    // back into "&" makes it a request path. Addresses the tests build themselves use a plain "&"
    // and pass through unchanged.
    return client.get(QByteArray(address).replace("&amp;", "&"));
}

void TestPdfStatement::importedAndShown_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("shown"); // the PDF the page must embed
    QTest::addColumn<bool>("hasText");
    QTest::addColumn<QString>("timeLimit");

    const QByteArray english = minimalPdf("Sum two numbers");
    const QByteArray chinese = minimalPdf("Chinese statement");
    const QByteArray swedish = minimalPdf("Summera");
    const QByteArray root = minimalPdf("At the root");
    // The rows cover which file is chosen: the older problem_statement/ folder; statement/ with
    // Chinese preferred over English and Swedish ignored; --language sv picking Swedish; a root
    // problem.pdf; and the own format with a PDF only, a root PDF, or a description plus PDFs,
    // where both text and PDF are shown.
    QTest::newRow("legacy problem_statement, English")
        << 3001
        << Files{{"problem.yaml", kattisYaml}, {"problem_statement/problem.en.pdf", english}}
        << QStringList{"--time", "2000"} << english << false << "2000";
    QTest::newRow("statement/, Chinese before English")
        << 3002
        << Files{{"problem.yaml", kattisYaml},
                 {"statement/problem.en.pdf", english},
                 {"statement/problem.zh.pdf", chinese},
                 {"statement/problem.sv.pdf", swedish}}
        << QStringList{"--time", "1000"} << chinese << false << "1000";
    QTest::newRow("statement/, the language asked for")
        << 3003
        << Files{{"problem.yaml", kattisYaml},
                 {"statement/problem.en.pdf", english},
                 {"statement/problem.zh.pdf", chinese},
                 {"statement/problem.sv.pdf", swedish}}
        << QStringList{"--time", "1000", "--language", "sv"} << swedish << false << "1000";
    QTest::newRow("a lone problem.pdf at the root")
        << 3004 << Files{{"problem.yaml", kattisYaml}, {"problem.pdf", root}}
        << QStringList{"--time", "1000"} << root << false << "1000";
    QTest::newRow("own format, PDF only")
        << 3005 << Files{{"problem.ini", ownIni}, {"statement/problem.pdf", english}}
        << QStringList() << english << false << "1500";
    QTest::newRow("own format, root problem.pdf")
        << 3006 << Files{{"problem.ini", ownIni}, {"problem.pdf", root}} << QStringList() << root
        << false << "1500";
    QTest::newRow("own format, description and PDF")
        << 3007
        << Files{{"problem.ini", ownIni},
                 {"statement/description.md", "Add *two* numbers.\n"},
                 {"statement/problem.en.pdf", english},
                 {"statement/problem.zh.pdf", chinese}}
        << QStringList() << chinese << true << "1500";
}

void TestPdfStatement::importedAndShown()
{
    QFETCH(int, id);
    QFETCH(Files, files);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, shown);
    QFETCH(bool, hasText);
    QFETCH(QString, timeLimit);
    const QString path = package(QString::number(id), files);
    QVERIFY(!path.isEmpty());
    QString output;
    QVERIFY2(import(path, id, options, &output) == 0, qPrintable(output));

    const PageValues page = pageAs(id, "admin");
    QCOMPARE(page.value("HasPdf"), QString("yes"));
    QCOMPARE(page.value("HasText"), hasText ? QString("yes") : QString("no"));
    QCOMPARE(page.value("PdfTitle"), QString("题面（PDF）"));
    QCOMPARE(page.value("PdfOpen"), QString("在新窗口中打开 PDF 题面"));
    const QString address = page.value("PdfUrl");
    // The v= value is the digest prefix of the file the row expects. For row 3002 it is the
    // Chinese PDF's, so a wrong language choice changes the address.
    QCOMPARE(address, QStringLiteral("/problempdf?id=%1&amp;v=%2")
                          .arg(id)
                          .arg(QString::fromLatin1(digestOf(shown).left(16))));
    // Samples and limits as for any statement.
    QCOMPARE(page.value("HasSamples"), QString("yes"));
    QCOMPARE(page.value("sample.input"), QString("1 2\n"));
    QCOMPARE(page.value("TimLimit"), timeLimit);

    const PageReply file = fileAs(address.toUtf8(), "admin");
    QCOMPARE(file.status, 200);
    QCOMPARE(file.header("content-type"), QByteArray("application/pdf"));
    // The file is sent inline under a name built from the id, with nosniff set. The CSP must
    // contain default-src 'none' and frame-ancestors 'self', so only the site's own pages may
    // frame it.
    QCOMPARE(file.header("content-disposition"),
             QByteArray("inline; filename=\"problem-") + QByteArray::number(id) + ".pdf\"");
    QCOMPARE(file.header("x-content-type-options"), QByteArray("nosniff"));
    const QByteArray policy = file.header("content-security-policy");
    QVERIFY2(policy.contains("default-src 'none'") && policy.contains("frame-ancestors 'self'"),
             policy.constData());
    QCOMPARE(file.body, shown);
}

void TestPdfStatement::textStatementWinsOverPdf()
{
    // Within one language the page shows text it can lay out.
    const QString path = package("text-wins", {{"problem.yaml", kattisYaml},
                                               {"statement/problem.en.md", "Add the numbers.\n"},
                                               {"statement/problem.en.pdf", minimalPdf("unused")}});
    QString output;
    QVERIFY2(import(path, 3101, {"--time", "1000"}, &output) == 0, qPrintable(output));
    const PageValues page = pageAs(3101, "admin");
    QCOMPARE(page.value("HasPdf"), QString("no"));
    QCOMPARE(page.value("HasText"), QString("yes"));
    QVERIFY(page.value("Desc").contains("Add the numbers."));
    // With a text statement in the same language, no PDF is stored, so the file address gives 404.
    QCOMPARE(fileAs("/problempdf?id=3101", "admin").status, 404);
}

void TestPdfStatement::notAPdfIsRefused()
{
    const QString path =
        package("not-a-pdf", {{"problem.yaml", kattisYaml},
                              {"statement/problem.en.pdf", "<html><script>x()</script></html>"}});
    QString output;
    // Refusal means a positive exit code, a message naming the bad file, and no problem row left
    // behind for 3102.
    QVERIFY2(import(path, 3102, {"--time", "1000"}, &output) > 0, qPrintable(output));
    QVERIFY2(output.contains("statement/problem.en.pdf: not a PDF file"), qPrintable(output));
    QCOMPARE(fixture.queryValue("select count(*) from problem where id = 3102").toInt(), 0);
}

void TestPdfStatement::exportKeepsThePdf()
{
    // Exported to the own format and imported again: the same file, in
    // the same language.
    const QByteArray pdf = minimalPdf("Round trip");
    const QString path =
        package("round-trip", {{"problem.yaml", kattisYaml}, {"statement/problem.en.pdf", pdf}});
    QString output;
    // Called directly rather than through import(), so no --replace is passed. The own-format
    // re-import as 3106 needs no --time, and its stored PDF row must keep both the bytes and the
    // language "en".
    QVERIFY2(judgectl({"problem", "import", "--id", "3105", "--time", "1000", path}, &output) == 0,
             qPrintable(output));
    const QString exported = m_packages.filePath("exported");
    QVERIFY2(judgectl({"problem", "export", "3105", exported}, &output) == 0, qPrintable(output));
    QFile file(exported + "/statement/problem.en.pdf");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), pdf);
    QVERIFY2(judgectl({"problem", "import", "--id", "3106", exported}, &output) == 0,
             qPrintable(output));
    QCOMPARE(
        fixture.queryValue("select content from problem_pdfs where problem = 3106").toByteArray(),
        pdf);
    QCOMPARE(
        fixture.queryValue("select language from problem_pdfs where problem = 3106").toString(),
        QString("en"));
}

void TestPdfStatement::englishPageTexts()
{
    const QByteArray pdf = minimalPdf("English page");
    const QString path = package("english", {{"problem.yaml", kattisYaml}, {"problem.pdf", pdf}});
    QString output;
    QVERIFY2(import(path, 3103, {"--time", "1000"}, &output) == 0, qPrintable(output));
    // The Accept-Language header selects the English template "problem-en" and the English PDF
    // title.
    const PageValues page = pageAs(3103, "admin", {{"Accept-Language", "en-GB,en;q=0.9"}});
    QCOMPARE(page.value("Page"), QString("problem-en"));
    QCOMPARE(page.value("HasPdf"), QString("yes"));
    QCOMPARE(page.value("PdfTitle"), QString("Statement (PDF)"));
}

void TestPdfStatement::hiddenUntilTheMatchStarts()
{
    const QByteArray pdf = minimalPdf("Secret until the start");
    const QString path = package("hidden", {{"problem.yaml", kattisYaml}, {"problem.pdf", pdf}});
    QString output;
    QVERIFY2(import(path, 3104, {"--time", "1000"}, &output) == 0, qPrintable(output));
    // Built with a plain "&", so fileAs passes it unchanged.
    const QByteArray address = "/problempdf?id=3104&v=" + digestOf(pdf).left(16);
    // The match is reset to not started before the loop. Both anonymous visitors (empty user) and
    // alice get 404 with none of the PDF's text in the body, while admin gets the file even before
    // the start. The match is ended and reset afterwards for later tests.
    fixture.resetMatchState();
    for (const QByteArray& user : {QByteArray(), QByteArray("alice")}) {
        const PageReply refused = fileAs(address, user);
        QCOMPARE(refused.status, 404);
        QVERIFY(!refused.body.contains("Secret until the start"));
    }
    QCOMPARE(fileAs(address, "admin").body, pdf);
    QVERIFY(fixture.startMatch());
    QCOMPARE(fileAs(address, "alice").body, pdf);
    QVERIFY(fixture.endMatch());
    fixture.resetMatchState();
}

void TestPdfStatement::noPdfNoFile_data()
{
    QTest::addColumn<QByteArray>("address");
    // None of these addresses names a stored PDF. Each must give 404 with an HTML error page
    // rather than a PDF.
    QTest::newRow("no such problem") << QByteArray("/problempdf?id=99999");
    QTest::newRow("no number") << QByteArray("/problempdf");
    QTest::newRow("not a number") << QByteArray("/problempdf?id=x");
}

void TestPdfStatement::noPdfNoFile()
{
    QFETCH(QByteArray, address);
    const PageReply reply = fileAs(address, "admin");
    QCOMPARE(reply.status, 404);
    QVERIFY(reply.header("content-type").startsWith("text/html"));
}

QTEST_GUILESS_MAIN(TestPdfStatement)
#include "tst_pdfstatement.moc"
