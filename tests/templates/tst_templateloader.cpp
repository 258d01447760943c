/*
 * Tests how TemplateLoader turns a template name and an Accept-Language header into candidate file
 * names, where it looks for them and how it decodes them. RecordingLoader overrides loadDocument
 * to log each candidate name in order, so the tests can check both the search order and the file
 * that wins. Each loader is built from settings produced by TemplateFiles, using the keys path,
 * suffix, encoding and language. Files are written into that directory before getTemplate is
 * called with a header. MessageCapture collects the critical and warning messages the loader logs.
 */
#include "messagecapture.h"
#include "templatefiles.h"
#include "templateloader.h"

#include <QRegularExpression>
#include <QTextCodec>
#include <QtTest>

using tarnvik::Template;
using tarnvik::TemplateLoader;

namespace {

// Remembers every candidate name that the loader asks for.
class RecordingLoader : public TemplateLoader
{
public:
    using TemplateLoader::TemplateLoader;

    // Records the name first and then defers to the base class, so the search itself is unchanged.
    QString loadDocument(const QString& localizedName) override
    {
        requested << localizedName;
        return TemplateLoader::loadDocument(localizedName);
    }

    QStringList requested;
};

// Goes through Template's conversion to QString, so comparisons are made on plain text.
QString text(const Template& page)
{
    return page;
}

} // namespace

class TestTemplateLoader : public QObject
{
    Q_OBJECT
private slots:
    void languageFallback_data();
    void languageFallback();
    void plainTemplatesLanguage_data();
    void plainTemplatesLanguage();
    void hostileLanguageStaysInTemplateDirectory_data();
    void hostileLanguageStaysInTemplateDirectory();
    void missingTemplate();
    void unreadableCandidateIsSkipped();
    void relativePathIsResolvedAgainstConfigDirectory();
    void defaultsAndAbsolutePath();
    void fileNameSuffix();
    void encoding_data();
    void encoding();
};

void TestTemplateLoader::languageFallback_data()
{
    QTest::addColumn<QString>("header");
    // A name ending in :empty marks a file to be written with no content.
    QTest::addColumn<QStringList>("files");
    // The exact sequence of names the loader must try, in order.
    QTest::addColumn<QStringList>("requested");
    QTest::addColumn<QString>("sourceName");

    const QString browser = "de-DE,de;q=0.9,en;q=0.8";
    // Only the plain file exists, so every candidate is tried in turn and the plain name comes
    // last.
    QTest::newRow("only the plain file")
        << browser << QStringList{"problemset"}
        << QStringList{"problemset-de_DE", "problemset-de", "problemset-en", "problemset"}
        << "problemset";
    // The search stops at the first file found, so problemset-de is never asked for.
    QTest::newRow("region variant first")
        << browser << QStringList{"problemset", "problemset-de_DE", "problemset-de"}
        << QStringList{"problemset-de_DE"} << "problemset-de_DE";
    QTest::newRow("language after region")
        << browser << QStringList{"problemset", "problemset-de", "problemset-en"}
        << QStringList{"problemset-de_DE", "problemset-de"} << "problemset-de";
    QTest::newRow("later language")
        << browser << QStringList{"problemset", "problemset-en"}
        << QStringList{"problemset-de_DE", "problemset-de", "problemset-en"} << "problemset-en";
    // Blanks around the tag are ignored, and the hyphen in zh-CN becomes an underscore.
    QTest::newRow("blank before the semicolon")
        << "zh-CN ; q=1" << QStringList{"problemset"}
        << QStringList{"problemset-zh_CN", "problemset-zh", "problemset"} << "problemset";
    // Once zh_CN misses, the primary subtag zh is tried before the plain name.
    QTest::newRow("primary language in the second pass")
        << "zh-CN ; q=1" << QStringList{"problemset", "problemset-zh"}
        << QStringList{"problemset-zh_CN", "problemset-zh"} << "problemset-zh";
    // Without a language setting the order in the header decides, so fr comes first despite q=0.1.
    QTest::newRow("header order, not quality")
        << "fr;q=0.1, en-US;q=0.9" << QStringList{"problemset", "problemset-en", "problemset-fr"}
        << QStringList{"problemset-fr"} << "problemset-fr";
    // Every full tag is tried before any primary subtag, so en_US and fr come before en.
    QTest::newRow("all full names before any primary one")
        << "en-US,fr" << QStringList{"problemset", "problemset-en"}
        << QStringList{"problemset-en_US", "problemset-fr", "problemset-en"} << "problemset-en";
    // An empty header goes straight to the plain name; the problemset- file is never considered.
    QTest::newRow("empty header") << "" << QStringList{"problemset", "problemset-"}
                                  << QStringList{"problemset"} << "problemset";
    // Empty list elements yield no candidate, so only de is tried.
    QTest::newRow("empty elements dropped")
        << ",,de,," << QStringList{"problemset"} << QStringList{"problemset-de", "problemset"}
        << "problemset";
    // A file that exists but is empty is passed over like a missing one.
    QTest::newRow("empty file skipped")
        << "de" << QStringList{"problemset", "problemset-de:empty"}
        << QStringList{"problemset-de", "problemset"} << "problemset";
}

void TestTemplateLoader::languageFallback()
{
    QFETCH(QString, header);
    QFETCH(QStringList, files);
    QFETCH(QStringList, requested);
    QFETCH(QString, sourceName);

    TemplateFiles dir;
    QVERIFY(dir.isValid());
    for (const QString& file : files) {
        // section keeps only the part before the colon, which gives the file name.
        const bool empty = file.endsWith(":empty");
        const QString name = file.section(':', 0, 0);
        QVERIFY(dir.write(name, empty ? QByteArray() : "content of " + name.toUtf8()));
    }

    RecordingLoader loader(dir.settings());
    const Template page = loader.getTemplate("problemset", header);

    QCOMPARE(loader.requested, requested);
    QCOMPARE(page.getSourceName(), sourceName);
    // The content shows that the document came from the file named by sourceName.
    QCOMPARE(text(page), "content of " + sourceName);
}

// With "language" naming the language of the plain templates, a browser
// that prefers that language gets the plain page even when it also accepts
// a language of which there is a variant.
void TestTemplateLoader::plainTemplatesLanguage_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("requested");
    QTest::addColumn<QString>("sourceName");

    // Only page and page-en exist. The zh variants are tried first; then the plain page answers
    // because zh is the language of the plain templates, so the accepted en is never reached.
    QTest::newRow("Chinese browser that accepts English")
        << "zh-CN,zh;q=0.9,en;q=0.8" << QStringList{"page-zh_CN", "page-zh", "page"} << "page";
    // en comes first and page-en exists, so zh is never reached.
    QTest::newRow("English browser")
        << "en-US,en;q=0.9,zh-CN;q=0.8" << QStringList{"page-en_US", "page-en"} << "page-en";
    // With language set, higher quality wins: zh-TW at 0.9 is tried before en at 0.5, unlike the
    // header-order rule seen without that setting.
    QTest::newRow("quality, not header order")
        << "en;q=0.5,zh-TW;q=0.9" << QStringList{"page-zh_TW", "page-zh", "page"} << "page";
    // q=0 refuses en, so page-en is never asked for; fr misses and the plain page follows.
    QTest::newRow("refused language skipped")
        << "en;q=0,fr" << QStringList{"page-fr", "page"} << "page";
    // Neither de variant exists, and en is found before the plain language is reached.
    QTest::newRow("other language first, then English")
        << "de-DE,en;q=0.5" << QStringList{"page-de_DE", "page-de", "page-en"} << "page-en";
    // The wildcard accepts the plain page at once, ahead of en.
    QTest::newRow("any language") << "*,en;q=0.1" << QStringList{"page"} << "page";
    QTest::newRow("no header") << "" << QStringList{"page"} << "page";
    // ZH matches the plain language zh whatever its case, so after page-ZH misses the plain page
    // is taken and en is never tried.
    QTest::newRow("language in other case") << "ZH,en" << QStringList{"page-ZH", "page"} << "page";
}

void TestTemplateLoader::plainTemplatesLanguage()
{
    QFETCH(QString, header);
    QFETCH(QStringList, requested);
    QFETCH(QString, sourceName);

    TemplateFiles dir;
    QVERIFY(dir.isValid());
    QVERIFY(dir.write("page", "content of page"));
    QVERIFY(dir.write("page-en", "content of page-en"));

    // language names the language in which the plain templates are written.
    RecordingLoader loader(dir.settings({{"language", "zh"}}));
    const Template page = loader.getTemplate("page", header);

    QCOMPARE(loader.requested, requested);
    QCOMPARE(page.getSourceName(), sourceName);
    QCOMPARE(text(page), "content of " + sourceName);
}

void TestTemplateLoader::hostileLanguageStaysInTemplateDirectory_data()
{
    QTest::addColumn<QString>("header");

    // Each header tries to build a candidate name that reaches outside the template directory.
    QTest::newRow("parent directories") << "x/../../secret";
    QTest::newRow("parent directories behind a region") << "x/../../secret-a";
    QTest::newRow("parameters and blanks") << " x/../../secret ;q=0.5";
    QTest::newRow("after an ordinary language") << "en,x/../../secret";
    QTest::newRow("backslashes") << "x\\..\\..\\secret";
    QTest::newRow("absolute path") << "/etc/passwd";
    QTest::newRow("dots") << "..";
    QTest::newRow("colon") << "c:secret";
    // The pattern checked below admits only ASCII letters, digits and underscores after the
    // hyphen, so é must not appear in any requested name.
    QTest::newRow("non-ASCII letters") << QString::fromUtf8("d\xC3\xA9");
}

void TestTemplateLoader::hostileLanguageStaysInTemplateDirectory()
{
    QFETCH(QString, header);

    TemplateFiles dir;
    QVERIFY(dir.isValid());
    QVERIFY(dir.write("page", "plain page"));
    // The page-x directory makes page-x/../.. a path that really resolves, so a name built from
    // the raw header would reach the file.
    QVERIFY(QDir().mkpath(dir.templatePath() + "/page-x"));
    // Decoy files for the traversal and absolute-path rows.
    QVERIFY(TemplateFiles::writeFile(dir.rootPath() + "/etc/secret.tpl", "secret"));
    QVERIFY(TemplateFiles::writeFile(dir.rootPath() + "/secret.tpl", "secret"));
    // The trap is real: this name would reach a file outside the directory.
    QVERIFY(QFile::exists(dir.templatePath() + "/page-x/../../secret.tpl"));

    RecordingLoader loader(dir.settings());
    const Template page = loader.getTemplate("page", header);

    // Only the plain page may answer, and each requested name must be page alone or page followed
    // by a hyphen and word characters.
    QCOMPARE(text(page), QString("plain page"));
    QCOMPARE(page.getSourceName(), QString("page"));
    const QRegularExpression safeName("^page(-[A-Za-z0-9_]*)?$");
    // An empty list would let the loop below pass without checking anything.
    QVERIFY(!loader.requested.isEmpty());
    for (const QString& name : loader.requested)
        QVERIFY2(safeName.match(name).hasMatch(), qPrintable(name));
}

void TestTemplateLoader::missingTemplate()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    QVERIFY(dir.write("other", "other page"));
    RecordingLoader loader(dir.settings());

    MessageCapture messages;
    const Template page = loader.getTemplate("missing", "de");

    QVERIFY(page.text().isEmpty());
    QCOMPARE(page.getSourceName(), QString("missing"));
    // de misses, and the plain name is tried last.
    QCOMPARE(loader.requested, (QStringList{"missing-de", "missing"}));
    // The expected message starts with TemplateCache: even though only a TemplateLoader is used
    // here.
    QCOMPARE(messages.criticals(), QStringList{"TemplateCache: cannot find template missing"});
}

void TestTemplateLoader::unreadableCandidateIsSkipped()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    QVERIFY(dir.write("page", "plain page"));
    // A directory exists under the file name but cannot be read as a file.
    QVERIFY(QDir().mkpath(dir.templatePath() + "/page-de.tpl"));
    TemplateLoader loader(dir.settings());

    MessageCapture messages;
    const Template page = loader.getTemplate("page", "de");

    QCOMPARE(text(page), QString("plain page"));
    const QStringList criticals = messages.criticals();
    // Exactly one critical is expected, for the unreadable file; no missing-template message
    // follows because the plain page is then found.
    QCOMPARE(criticals.size(), 1);
    const QString prefix =
        "TemplateLoader: cannot load file " + dir.templatePath() + "/page-de.tpl, ";
    QVERIFY2(criticals.first().startsWith(prefix), qPrintable(criticals.first()));
    // The message must continue past the prefix with some text after the comma.
    QVERIFY(criticals.first().size() > prefix.size());
}

void TestTemplateLoader::relativePathIsResolvedAgainstConfigDirectory()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkpath(dir.rootPath() + "/pages"));
    QVERIFY(TemplateFiles::writeFile(dir.rootPath() + "/pages/home.tpl", "home page"));

    // Work somewhere else, so that the current directory cannot be mistaken
    // for the directory of the configuration file.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    // ../pages must end up as rootPath/pages, not as a path next to the temporary working
    // directory.
    TemplateLoader loader(dir.settings({{"path", "../pages"}}));
    const Template page = loader.getTemplate("home", "");
    // The working directory is restored before any check, because a failing QCOMPARE returns at
    // once and would leave the process inside the temporary directory.
    QVERIFY(QDir::setCurrent(previous));

    // The stored path is cleaned, with no .. left in it.
    QCOMPARE(loader.getTemplatePath(), QDir::cleanPath(dir.rootPath() + "/pages"));
    QVERIFY(QDir::isAbsolutePath(loader.getTemplatePath()));
    QCOMPARE(text(page), QString("home page"));
}

void TestTemplateLoader::defaultsAndAbsolutePath()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    {
        // A null path falls back to the etc directory under the test root, with suffix .tpl and
        // the locale codec.
        TemplateLoader loader(dir.settings({{"path", QVariant()}}));
        QCOMPARE(loader.getTemplatePath(), QDir::cleanPath(dir.rootPath() + "/etc"));
        QCOMPARE(loader.getFileNameSuffix(), QString(".tpl"));
        QCOMPARE(loader.getTextCodec(), QTextCodec::codecForLocale());
    }
    QTemporaryDir other;
    QVERIFY(other.isValid());
    QVERIFY(TemplateFiles::writeFile(other.path() + "/home.tpl", "elsewhere"));
    // An absolute path is used as given, only cleaned.
    TemplateLoader loader(dir.settings({{"path", other.path()}}));
    QCOMPARE(loader.getTemplatePath(), QDir::cleanPath(other.path()));
    QCOMPARE(text(loader.getTemplate("home", "")), QString("elsewhere"));
}

void TestTemplateLoader::fileNameSuffix()
{
    TemplateFiles dir;
    QVERIFY(dir.isValid());
    QVERIFY(dir.write("home", "tpl file"));
    // The third argument writes home.html next to home.tpl; the suffix setting decides which of
    // the two is read.
    QVERIFY(dir.write("home", "html file", ".html"));
    TemplateLoader loader(dir.settings({{"suffix", ".html"}}));
    QCOMPARE(text(loader.getTemplate("home", "")), QString("html file"));
}

void TestTemplateLoader::encoding_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // Warnings the loader must log while it is being constructed.
    QTest::addColumn<QStringList>("warnings");

    QTest::newRow("UTF-8") << "UTF-8" << QByteArray("caf\xC3\xA9 \xE7\xAD\x89\xE5\xBE\x85")
                           << QString::fromUtf8("caf\xC3\xA9 \xE7\xAD\x89\xE5\xBE\x85")
                           << QStringList();
    // The single byte must decode to the same character that the UTF-8 literal on the next line
    // spells.
    QTest::newRow("Latin-1") << "ISO-8859-1" << QByteArray("caf\xE9")
                             << QString::fromUtf8("caf\xC3\xA9") << QStringList();
    // The loader leaves CR and CRLF line ends as they are.
    QTest::newRow("line ends unchanged")
        << "UTF-8" << QByteArray("a\r\nb\rc\n") << QString("a\r\nb\rc\n") << QStringList();
    // Plain ASCII reads the same under any locale codec, so the text can be checked whatever the
    // locale is.
    QTest::newRow("unknown encoding")
        << "no-such-encoding" << QByteArray("plain ASCII") << QString("plain ASCII")
        << QStringList{"TemplateLoader: unknown encoding no-such-encoding, "
                       "using the locale encoding"};
}

void TestTemplateLoader::encoding()
{
    QFETCH(QString, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QFETCH(QStringList, warnings);

    TemplateFiles dir;
    QVERIFY(dir.isValid());
    QVERIFY(dir.write("page", bytes));

    // Capture starts before the loader is built, because the unknown-encoding warning is issued by
    // the constructor.
    MessageCapture messages;
    TemplateLoader loader(dir.settings({{"encoding", encoding}}));
    QCOMPARE(messages.warnings(), warnings);
    if (!warnings.isEmpty())
        QCOMPARE(loader.getTextCodec(), QTextCodec::codecForLocale());
    QCOMPARE(text(loader.getTemplate("page", "")), expected);
}

QTEST_GUILESS_MAIN(TestTemplateLoader)
#include "tst_templateloader.moc"
