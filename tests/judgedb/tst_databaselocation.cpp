/*
 * Checks how DatabaseLocation reads the judge's "database" setting. Data rows go through
 * fromSetting, and the test compares the parsed back end, driver name, server fields, ordered
 * parameters and the canonical text written back. Refusal rows expect an invalid location with
 * back end None and an error that gives the reason. Other cases resolve relative files against a
 * folder and check the option string handed to the Qt driver. The last two tests open real
 * connections through ScratchDatabase, once for each back end row from initTestCase_data, and skip
 * when that back end cannot be reached.
 */
#include "busypolicy.h"
#include "databaselocation.h"
#include "scratchdatabase.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using Backend = DatabaseLocation::Backend;
// Registers the enum with QMetaType so it can serve as a QTest::addColumn type and a QFETCH
// target; the Backend column of reads_data depends on it.
Q_DECLARE_METATYPE(Backend)

// The judge settings' "database" value: a PostgreSQL URI or a SQLite file,
// read one way by every program, refusing what it cannot pass on safely,
// and connecting where it says.
class TestDatabaseLocation : public QObject
{
    Q_OBJECT

private slots:
    // Global data: every test function runs once per row added here, so the parsing tests also
    // repeat for each back end even though only the connection tests read the row.
    void initTestCase_data();

    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void relativeFilesAreTakenFromAFolder();
    void optionsReachTheDriver();

    void connectsWhereItSays();
    void serverSessionGetsTheLockWait();
};

void TestDatabaseLocation::initTestCase_data()
{
    // Adds the global rows whose "backend" column the connection tests read with QFETCH_GLOBAL.
    ScratchDatabase::addBackendRows();
}

void TestDatabaseLocation::reads_data()
{
    // Host, port, database and user are compared only for PostgreSQL rows, so file rows fill them
    // with unused placeholders.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("parameters");
    // How the location writes itself into the settings.
    QTest::addColumn<QString>("canonical");

    // Short aliases keep each row on few lines.
    const Backend file = Backend::SQLite;
    const Backend server = Backend::PostgreSQL;
    // A bare file name is kept as written, relative, with no folder added; resolvedAgainst is the
    // only place a folder gets joined in.
    QTest::newRow("file in the current folder") << "judge.db" << file << "judge.db"
                                                << "" << 5432 << ""
                                                << ""
                                                << ""
                                                << "judge.db";
    QTest::newRow("file with a full path")
        << "/srv/contest/judge.db" << file << "/srv/contest/judge.db"
        << "" << 5432 << ""
        << ""
        << ""
        << "/srv/contest/judge.db";
    QTest::newRow("server") << "postgresql://judge@db.example:6543/contest" << server << ""
                            << "db.example" << 6543 << "contest"
                            << "judge"
                            << ""
                            << "postgresql://judge@db.example:6543/contest";
    QTest::newRow("short scheme, default port") << "postgres://judge@db/contest" << server << ""
                                                << "db" << 5432 << "contest"
                                                << "judge"
                                                << ""
                                                << "postgresql://judge@db:5432/contest";
    // The scheme is matched without regard to case, and the canonical text writes it in lower
    // case.
    QTest::newRow("scheme in capitals") << "PostgreSQL://judge@db/contest" << server << ""
                                        << "db" << 5432 << "contest"
                                        << "judge"
                                        << ""
                                        << "postgresql://judge@db:5432/contest";
    // hostName has the brackets stripped, while the canonical text puts them back so the colons of
    // the address are not read as the port separator.
    QTest::newRow("IPv6 address") << "postgresql://judge@[::1]:5433/contest" << server << ""
                                  << "::1" << 5433 << "contest"
                                  << "judge"
                                  << ""
                                  << "postgresql://judge@[::1]:5433/contest";
    // An empty host stays empty, and the canonical text still writes ":5432" straight after the
    // '@'.
    QTest::newRow("local socket") << "postgresql://judge@/contest" << server << ""
                                  << "" << 5432 << "contest"
                                  << "judge"
                                  << ""
                                  << "postgresql://judge@:5432/contest";
    // The percent-escaped host is decoded into a socket folder path, and the canonical text
    // escapes the slashes again so they do not end the host part.
    QTest::newRow("socket folder")
        << "postgresql://judge@%2Fvar%2Frun%2Fpostgresql/contest" << server << ""
        << "/var/run/postgresql" << 5432 << "contest"
        << "judge"
        << ""
        << "postgresql://judge@%2Fvar%2Frun%2Fpostgresql:5432/contest";
    // Parameters keep the order given, values are percent-decoded ("%20" becomes a blank, "%2F"
    // becomes '/'), and the canonical text encodes them back the same way.
    QTest::newRow("parameters in their order")
        << "postgresql://judge@db/contest?sslmode=verify-full&sslrootcert=%2Fetc%2Fca.pem"
           "&application_name=judge%20web"
        << server << ""
        << "db" << 5432 << "contest"
        << "judge"
        << "sslmode=verify-full sslrootcert=/etc/ca.pem application_name=judge web"
        << "postgresql://judge@db:5432/contest?sslmode=verify-full&sslrootcert=%2Fetc%2Fca.pem"
           "&application_name=judge%20web";
    // Role and database names are percent-decoded as UTF-8 and written back in the same escaped
    // form.
    QTest::newRow("names beyond ASCII")
        << "postgresql://j%C3%BCdge@db/%E6%AF%94%E8%B5%9B" << server << ""
        << "db" << 5432 << QString::fromUtf8("比赛") << QString::fromUtf8("jüdge") << ""
        << "postgresql://j%C3%BCdge@db:5432/%E6%AF%94%E8%B5%9B";
}

void TestDatabaseLocation::reads()
{
    QFETCH(QString, setting);
    QFETCH(Backend, backend);
    QFETCH(QString, path);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, parameters);
    QFETCH(QString, canonical);

    // fromSetting fills error only on failure; QVERIFY2 prints it so a failing row shows why.
    QString error;
    const DatabaseLocation location = DatabaseLocation::fromSetting(setting, &error);
    QVERIFY2(location.isValid(), qPrintable(error));
    QCOMPARE(location.backend(), backend);
    // The driver name follows the back end alone: QSQLITE for a file, QPSQL for a server.
    QCOMPARE(location.driverName(),
             backend == Backend::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"));
    QCOMPARE(location.filePath(), path);
    // Server fields are compared only for PostgreSQL, since file rows carry placeholders there.
    if (backend == Backend::PostgreSQL) {
        QCOMPARE(location.hostName(), host);
        QCOMPARE(location.port(), port);
        QCOMPARE(location.databaseName(), database);
        QCOMPARE(location.userName(), user);
    }
    // Each parameter is rebuilt as "name=value" and joined by blanks to match the parameters
    // column; a location with no parameters gives an empty string.
    QStringList given;
    for (const DatabaseLocation::Parameter& parameter : location.parameters())
        given << parameter.first + QLatin1Char('=') + parameter.second;
    QCOMPARE(given.join(QLatin1Char(' ')), parameters);
    QCOMPARE(location.setting(), canonical);
    // What the settings get back names the same database.
    QCOMPARE(DatabaseLocation::fromSetting(location.setting(), &error), location);
}

// "why" is a piece of the error message looked for with contains, not the whole text.
void TestDatabaseLocation::refuses_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("why");

    // An empty setting names no database at all.
    QTest::newRow("nothing") << ""
                             << "no judge database";
    QTest::newRow("another kind of server") << "mysql://judge@db/contest"
                                            << "names no database the judge can use";
    QTest::newRow("misspelt scheme") << "postgresq://judge@db/contest"
                                     << "names no database the judge can use";
    // A password is refused whether it is set, empty after the colon, or given as a query
    // parameter.
    QTest::newRow("password in the URI") << "postgresql://judge:s3cret@db/contest"
                                         << "password";
    QTest::newRow("empty password") << "postgresql://judge:@db/contest"
                                    << "password";
    QTest::newRow("password as a parameter") << "postgresql://judge@db/contest?password=s3cret"
                                             << "password";
    // The role before '@' is required; both a missing and an empty one are refused.
    QTest::newRow("no role") << "postgresql://db/contest"
                             << "names no role";
    QTest::newRow("empty role") << "postgresql://@db/contest"
                                << "names no role";
    QTest::newRow("no database") << "postgresql://judge@db"
                                 << "names no database";
    QTest::newRow("empty database") << "postgresql://judge@db/"
                                    << "names no database";
    // Port 0, 70000, a word and an empty port after the colon are all refused with the same
    // reason.
    QTest::newRow("port 0") << "postgresql://judge@db:0/contest"
                            << "is not a port";
    QTest::newRow("port too large") << "postgresql://judge@db:70000/contest"
                                    << "is not a port";
    QTest::newRow("port not a number") << "postgresql://judge@db:pg/contest"
                                       << "is not a port";
    QTest::newRow("empty port") << "postgresql://judge@db:/contest"
                                << "is not a port";
    // A comma-separated host list is refused rather than passed on.
    QTest::newRow("several servers") << "postgresql://judge@db1,db2/contest"
                                     << "several servers";
    QTest::newRow("unclosed IPv6") << "postgresql://judge@[::1/contest"
                                   << "not a server address";
    QTest::newRow("second @") << "postgresql://judge@x@db/contest"
                              << "second @";
    // "options" is not among the parameters passed on; connectOptions writes its own options entry
    // carrying the lock wait.
    QTest::newRow("a parameter the judge does not pass on")
        << "postgresql://judge@db/contest?options=-c%20search_path%3Dx"
        << "not a connection parameter the judge passes on";
    QTest::newRow("no value") << "postgresql://judge@db/contest?sslmode"
                              << "NAME=VALUE";
    QTest::newRow("unknown sslmode") << "postgresql://judge@db/contest?sslmode=always"
                                     << "is not an sslmode";
    QTest::newRow("parameter twice")
        << "postgresql://judge@db/contest?sslmode=require&sslmode=disable"
        << "given twice";
    // A ';' inside a value is refused because Qt turns each ';' in the option string into a blank,
    // which would split the value.
    QTest::newRow("semicolon in a value") << "postgresql://judge@db/contest?application_name=a%3Bb"
                                          << "holds a ';'";
    // A malformed escape and an escaped NUL both leave the database name unusable, so the error
    // reports that it names none.
    QTest::newRow("malformed escape") << "postgresql://judge@db/con%zztest"
                                      << "names no database";
    QTest::newRow("escaped NUL") << "postgresql://judge@db/con%00test"
                                 << "names no database";
    // An unescaped blank inside the URI is refused.
    QTest::newRow("blank") << "postgresql://judge@db/my contest"
                           << "blank";
}

void TestDatabaseLocation::refuses()
{
    QFETCH(QString, setting);
    QFETCH(QString, why);

    QString error;
    const DatabaseLocation location = DatabaseLocation::fromSetting(setting, &error);
    QVERIFY(!location.isValid());
    // An invalid location reports back end None, so callers can check either isValid or the back
    // end.
    QCOMPARE(location.backend(), Backend::None);
    QVERIFY2(error.contains(why), qPrintable(error));
    // A refusal never repeats a password into a log.
    QVERIFY2(!error.contains(QLatin1String("s3cret")), qPrintable(error));
}

// resolvedAgainst joins only a relative file path onto the folder; an absolute file and a server
// location come back equal to what was given.
void TestDatabaseLocation::relativeFilesAreTakenFromAFolder()
{
    QString error;
    const DatabaseLocation relative = DatabaseLocation::fromSetting("data/judge.db", &error);
    QCOMPARE(relative.resolvedAgainst("/srv/contest").filePath(),
             QStringLiteral("/srv/contest/data/judge.db"));
    const DatabaseLocation absolute = DatabaseLocation::fromSetting("/var/judge.db", &error);
    QCOMPARE(absolute.resolvedAgainst("/srv/contest"), absolute);
    const DatabaseLocation server =
        DatabaseLocation::fromSetting("postgresql://judge@db/contest", &error);
    QCOMPARE(server.resolvedAgainst("/srv/contest"), server);
}

// Qt hands the options to libpq as they are, after turning every ';' into
// a blank: each value arrives quoted as libpq reads it, a connection
// timeout is there unless the URI gives one, and the lock wait rides in
// the session options.
void TestDatabaseLocation::optionsReachTheDriver()
{
    // connectOptions lists the URI's parameters in their order, each single-quoted with an inner '
    // escaped as \', joined by ';', then connect_timeout='10' when the URI gave none, then options
    // carrying lock_timeout in milliseconds.
    QString error;
    const DatabaseLocation server = DatabaseLocation::fromSetting(
        "postgresql://judge@db/contest?application_name=it%27s%20me&sslmode=require", &error);
    QCOMPARE(server.connectOptions(2500),
             QStringLiteral("application_name='it\\'s me';sslmode='require';connect_timeout='10';"
                            "options='-c lock_timeout=2500'"));
    // A URI that gives connect_timeout keeps its own value, and no default is appended.
    const DatabaseLocation patient =
        DatabaseLocation::fromSetting("postgresql://judge@db/contest?connect_timeout=60", &error);
    // A lock wait of 0 comes out as lock_timeout=1, since 0 in PostgreSQL means waiting without
    // limit.
    QCOMPARE(patient.connectOptions(0),
             QStringLiteral("connect_timeout='60';options='-c lock_timeout=1'"));
    const DatabaseLocation file = DatabaseLocation::fromSetting("judge.db", &error);
    // For a file only the busy timeout is passed, as a bare QSQLITE_BUSY_TIMEOUT entry with no
    // quoting.
    QCOMPARE(file.connectOptions(2500), QStringLiteral("QSQLITE_BUSY_TIMEOUT=2500"));
}

void TestDatabaseLocation::connectsWhereItSays()
{
    // The back end comes from the global row; ScratchDatabase prepares an empty database for it,
    // and QSKIP_WITHOUT_DATABASE skips the test when that back end is not available.
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);

    // The escaped blank in the added parameter has to survive decoding and quoting all the way to
    // the server.
    const DatabaseLocation location = scratch.locationWith("application_name=orvak%20test");
    QVERIFY(location.isValid());
    {
        // The writer lives only inside this block, so it is closed before the reader below opens
        // and reads the row.
        TestConnection connection(location, "writer", BusyPolicy::defaultLockWaitMs);
        QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
        QSqlQuery query(connection.database());
        QVERIFY2(query.exec("create table probe (value text)")
                     && query.exec("insert into probe values ('here')"),
                 qPrintable(query.lastError().text()));
        if (scratch.backend() == Backend::PostgreSQL) {
            // The quoted option with its blank arrived whole.
            QVERIFY(query.exec("select application_name from pg_stat_activity"
                               " where pid = pg_backend_pid()")
                    && query.next());
            QCOMPARE(query.value(0).toString(), QStringLiteral("orvak test"));
        } else {
            // For SQLite, opening the connection has created the file at the location's path.
            QVERIFY(QFileInfo(location.filePath()).isFile());
        }
    }
    // A second connection made from the same setting sees the row.
    TestConnection reader(DatabaseLocation::fromSetting(location.setting(), nullptr), "reader",
                          BusyPolicy::defaultLockWaitMs);
    // The reader was built from the canonical setting text with no error pointer, so the round
    // trip alone has to lead it to the same database.
    QSqlQuery query(reader.database());
    QVERIFY(query.exec("select value from probe") && query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("here"));
}

// The wait for another connection's lock is the one the caller asked for:
// SQLite's busy timeout, PostgreSQL's lock_timeout.
void TestDatabaseLocation::serverSessionGetsTheLockWait()
{
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    // The rest reads the lock wait back with "show lock_timeout", which exists only on PostgreSQL.
    if (scratch.backend() == Backend::SQLite)
        QSKIP("SQLite's busy timeout is not readable; the busy policy's tests wait on it");

    // 1234 ms is an uncommon value, so reading it back shows the caller's wait took effect;
    // PostgreSQL reports it as "1234ms".
    TestConnection connection(scratch.location(), "waiting", 1234);
    QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
    QSqlQuery query(connection.database());
    QVERIFY(query.exec("show lock_timeout") && query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("1234ms"));
}

QTEST_MAIN(TestDatabaseLocation)
#include "tst_databaselocation.moc"
