/*
 * Checks that JudgeSettings::load reads the judge's settings store. When the store is empty it
 * gives defaults. It reads the General group with type conversions, the Compiler array with
 * per-entry defaults, and the valid list in its stored order. init points native and INI paths,
 * both user and system scope, into a fresh temporary directory. store() opens the user-scope
 * native QSettings on first use, and loaded() syncs it to disk before building a new
 * JudgeSettings, so load reads only what the case wrote to its own file.
 */
#include "judgesettings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Each case gets its own settings directory, so the store the judging
// program would write is built from scratch and the real user's file is
// never read or touched.
class TestJudgeSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void applicationNamesAreSetAtStaticInitialisation();
    void storeIsTheUsersNativeSettingsFile();
    void emptyStoreGivesDefaults();
    void generalGroupIsRead();
    void halfFilledCompilerEntryTakesDefaults();
    void validListKeepsItsOrder();
    void negativeCompilerCountMeansNone();

private:
    QSettings& store();
    JudgeSettings loaded();

    // Both are created per case; cleanup resets the store before the directory so QSettings is
    // gone before its folder is deleted.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_store;
};

void TestJudgeSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Setting all four paths means load finds no file outside the temporary directory, whatever
    // format or scope it opens.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->filePath("user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_dir->filePath("system"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->filePath("user"));
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, m_dir->filePath("system"));
}

void TestJudgeSettings::cleanup()
{
    m_store.reset();
    m_dir.reset();
}

QSettings& TestJudgeSettings::store()
{
    if (!m_store) {
        m_store = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                              "Plumex", "OrvakOJ");
    }
    return *m_store;
}

JudgeSettings TestJudgeSettings::loaded()
{
    // sync writes pending values to the file so the separate QSettings inside load sees them; a
    // case that never calls store() loads an empty store.
    if (m_store)
        m_store->sync();
    JudgeSettings settings;
    settings.load();
    return settings;
}

void TestJudgeSettings::applicationNamesAreSetAtStaticInitialisation()
{
    // init never sets these names, so they must already be set before main runs.
    QCOMPARE(QCoreApplication::organizationName(), QString("Plumex"));
    QCOMPARE(QCoreApplication::applicationName(), QString("OrvakOJ"));
    QVERIFY(!QCoreApplication::organizationDomain().isEmpty());
}

void TestJudgeSettings::storeIsTheUsersNativeSettingsFile()
{
    QSettings& s = store();
    s.setValue("General/admin", "root");
    s.sync();
    QCOMPARE(s.status(), QSettings::NoError);
    // On this platform the native user file lands at the set path, then the organisation folder,
    // then the application name with a .conf suffix.
    QCOMPARE(s.fileName(), m_dir->filePath("user/Plumex/OrvakOJ.conf"));
    QVERIFY(QFile::exists(s.fileName()));
    QCOMPARE(loaded().admin(), QString("root"));
}

void TestJudgeSettings::emptyStoreGivesDefaults()
{
    const JudgeSettings settings = loaded();
    // Every getter falls back to its own default with no keys present; the window default is 422
    // by 456 at the origin.
    QCOMPARE(settings.admin(), QString("Tavrenok"));
    QCOMPARE(settings.database(), QByteArray("test.db"));
    QCOMPARE(settings.matchMode(), 2);
    QCOMPARE(settings.intervalSecond(), 20);
    QCOMPARE(settings.maxJudgingThreads(), 1);
    QCOMPARE(settings.windowRect(), QRect(0, 0, 422, 456));
    QVERIFY(settings.mainSplit().isEmpty());
    QVERIFY(!settings.problemVis());
    QVERIFY(settings.compilers().isEmpty());
    QVERIFY(settings.valid().isEmpty());
}

void TestJudgeSettings::generalGroupIsRead()
{
    QSettings& s = store();
    s.setValue("General/admin", "Ялмар");
    // A non-ASCII path must survive the round trip and come back as UTF-8 bytes.
    s.setValue("General/database", "/srv/判题/judge.db");
    s.setValue("General/match_mode", 3);
    // A number stored as text still converts to the integer 45.
    s.setValue("General/interval_second", "45");
    // Text that is not a number yields 0 rather than the default of 1.
    s.setValue("General/max_judging_threads", "lots");
    s.setValue("General/window_rect", QRect(10, 20, 300, 400));
    s.setValue("General/mainSplit", QByteArray("\x01\x02split"));
    s.setValue("General/problemVis", true);

    const JudgeSettings settings = loaded();
    QCOMPARE(settings.admin(), QString("Ялмар"));
    QCOMPARE(settings.database(), QString("/srv/判题/judge.db").toUtf8());
    QCOMPARE(settings.matchMode(), 3);
    QCOMPARE(settings.intervalSecond(), 45);
    QCOMPARE(settings.maxJudgingThreads(), 0); // not a number
    QCOMPARE(settings.windowRect(), QRect(10, 20, 300, 400));
    QCOMPARE(settings.mainSplit(), QByteArray("\x01\x02split"));
    QVERIFY(settings.problemVis());
}

void TestJudgeSettings::halfFilledCompilerEntryTakesDefaults()
{
    QSettings& s = store();
    s.setValue("Compiler/size", 2);
    s.setValue("Compiler/0/name", "GNU C++");
    s.setValue("Compiler/0/location", "/usr/bin/g++");
    s.setValue("Compiler/0/sourceExtension", "cpp");
    s.setValue("Compiler/0/arguments", "-O2 %1");
    s.setValue("Compiler/0/type", 1);
    // The second entry has only a name, so every other field must take its empty or zero default.
    s.setValue("Compiler/1/name", "Pascal");

    const JudgeSettings settings = loaded();
    QCOMPARE(settings.compilers().size(), 2);
    const CompilerInfo& first = settings.compilers().at(0);
    QCOMPARE(first.name, QString("GNU C++"));
    QCOMPARE(first.type, 1);
    QCOMPARE(first.sourceExtension, QString("cpp"));
    QCOMPARE(first.arguments, QString("-O2 %1"));
    // The location is split into directory and file name: "/usr/bin/g++" gives "/usr/bin" and
    // "g++".
    QCOMPARE(first.locationPath, QString("/usr/bin"));
    QCOMPARE(first.locationFileName, QString("g++"));
    const CompilerInfo& second = settings.compilers().at(1);
    QCOMPARE(second.name, QString("Pascal"));
    QCOMPARE(second.type, 0);
    QVERIFY(second.location.isEmpty());
    QVERIFY(second.locationFileName.isEmpty());
    QVERIFY(second.arguments.isEmpty());
}

void TestJudgeSettings::validListKeepsItsOrder()
{
    QSettings& s = store();
    s.setValue("Compiler/size", 2);
    s.setValue("Compiler/0/name", "C");
    s.setValue("Compiler/1/name", "C++");
    // valid holds compiler indexes as strings in the order they are offered, not in array order.
    s.setValue("Compiler/valid", QStringList{"1", "0"});

    const JudgeSettings settings = loaded();
    QCOMPARE(settings.valid(), QStringList({"1", "0"}));
    const int offeredFirst = settings.valid().first().toInt();
    // The first offered index is "1", so the first compiler offered is C++, not C.
    QCOMPARE(settings.compilers().at(offeredFirst).name, QString("C++"));
}

void TestJudgeSettings::negativeCompilerCountMeansNone()
{
    QSettings& s = store();
    // A negative array size yields no compilers, and entry 0 is ignored even though it has a name.
    s.setValue("Compiler/size", -3);
    s.setValue("Compiler/0/name", "C");
    QVERIFY(loaded().compilers().isEmpty());
}

QTEST_GUILESS_MAIN(TestJudgeSettings)
#include "tst_judgesettings.moc"
