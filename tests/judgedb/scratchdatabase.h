#ifndef TESTS_JUDGEDB_SCRATCHDATABASE_H
#define TESTS_JUDGEDB_SCRATCHDATABASE_H

#include "databaselocation.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A connection for the scope of a test, removed from Qt's list when it
// goes (in the thread that made it, as Qt wants).
class TestConnection
{
public:
    TestConnection(const DatabaseLocation& location, const QString& name, int lockWaitMs);
    ~TestConnection();
    TestConnection(const TestConnection&) = delete;
    TestConnection& operator=(const TestConnection&) = delete;

    bool isOpen() const { return database().isOpen(); }
    QString error() const;
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// A new, empty database on one back end for one test: a SQLite file in a
// temporary folder, or a new database on the program's shared PostgreSQL
// server (PostgresCluster::shared()), dropped again when the object goes.
//
// A suite runs on both back ends with one row each in initTestCase_data:
//
//   void TestX::initTestCase_data() { ScratchDatabase::addBackendRows(); }
//   void TestX::something()
//   {
//       QFETCH_GLOBAL(QString, backend);
//       ScratchDatabase scratch(backend);
//       QSKIP_WITHOUT_DATABASE(scratch);
//       TestConnection c(scratch.location(), "x", 5000);
//   }
//
// Make and drop it on the test's main thread; connections may be made on
// any thread.
class ScratchDatabase
{
public:
    // Column "backend" with the rows "sqlite" and "postgresql".
    static void addBackendRows();

    explicit ScratchDatabase(const QString& backend);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    // Makes the database; false with failure() when it cannot be made.
    bool create();
    QString failure() const { return m_failure; }
    // Whether a failure must fail the test rather than skip it: a
    // PostgreSQL row under CI.
    bool mustExist() const;

    DatabaseLocation::Backend backend() const { return m_backend; }
    const DatabaseLocation& location() const { return m_location; }
    // The location with URI parameters added ("application_name=x"); the
    // same location for a file.
    DatabaseLocation locationWith(const QString& parameters) const;

private:
    DatabaseLocation::Backend m_backend;
    DatabaseLocation m_location;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_serverDatabase;
    QString m_failure;
};

// In a test function: makes the scratch database or skips the test with
// the reason (fails it where it must exist).
#define QSKIP_WITHOUT_DATABASE(scratch)                                                            \
    do {                                                                                           \
        if (!(scratch).create()) {                                                                 \
            if ((scratch).mustExist())                                                             \
                QFAIL(qPrintable((scratch).failure()));                                            \
            QSKIP(qPrintable((scratch).failure()));                                                \
        }                                                                                          \
    } while (false)

#endif // TESTS_JUDGEDB_SCRATCHDATABASE_H
