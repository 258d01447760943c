/*
 * Sets up a throwaway database for one test, on SQLite or PostgreSQL, and wraps one named Qt SQL
 * connection to it. ScratchDatabase takes its back end from the row name. create() makes a file in
 * a temporary folder or asks the shared PostgreSQL cluster for a new database, then parses the
 * result into a DatabaseLocation. The destructor drops only a server database it made.
 * TestConnection registers and opens a named connection configured from such a location, and
 * unregisters it when it goes.
 */
#include "scratchdatabase.h"

#include "postgrescluster.h"

#include <QSqlError>
#include <QtTest>

TestConnection::TestConnection(const DatabaseLocation& location, const QString& name,
                               int lockWaitMs)
    : m_name(name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(location.driverName(), name);
    location.configure(db, lockWaitMs);
    // The open result is not checked here; callers ask isOpen() and error().
    db.open();
}

TestConnection::~TestConnection()
{
    {
        // The inner scope ends this handle before removeDatabase, since Qt warns when a connection
        // is removed while copies of it still exist.
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QString TestConnection::error() const
{
    // The handle is fetched without opening, so this reports the last failure of the constructor's
    // open or of a later statement.
    return database().lastError().text();
}

void ScratchDatabase::addBackendRows()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

// Any string other than "postgresql" selects SQLite.
ScratchDatabase::ScratchDatabase(const QString& backend)
    : m_backend(backend == QLatin1String("postgresql") ? DatabaseLocation::Backend::PostgreSQL
                                                       : DatabaseLocation::Backend::SQLite)
{
}

ScratchDatabase::~ScratchDatabase()
{
    // Empty for SQLite and when createDatabase failed, so nothing is dropped then.
    if (!m_serverDatabase.isEmpty())
        PostgresCluster::shared().dropDatabase(m_serverDatabase);
}

bool ScratchDatabase::mustExist() const
{
    // SQLite needs only a temporary folder, so its failure always fails the test.
    return m_backend == DatabaseLocation::Backend::SQLite || PostgresCluster::mustRun();
}

bool ScratchDatabase::create()
{
    QString setting;
    if (m_backend == DatabaseLocation::Backend::SQLite) {
        m_folder = std::make_unique<QTemporaryDir>();
        if (!m_folder->isValid()) {
            m_failure = QStringLiteral("no temporary folder: %1").arg(m_folder->errorString());
            return false;
        }
        // The file lives in m_folder, so it goes with the folder when the object is destroyed.
        setting = m_folder->filePath(QStringLiteral("judge.db"));
    } else {
        PostgresCluster& cluster = PostgresCluster::shared();
        m_serverDatabase = cluster.createDatabase();
        if (m_serverDatabase.isEmpty()) {
            m_failure = cluster.failure();
            return false;
        }
        setting = cluster.connection(m_serverDatabase).uri();
    }
    // fromSetting writes its reason into m_failure when the setting cannot be parsed.
    m_location = DatabaseLocation::fromSetting(setting, &m_failure);
    return m_location.isValid();
}

DatabaseLocation ScratchDatabase::locationWith(const QString& parameters) const
{
    if (m_backend != DatabaseLocation::Backend::PostgreSQL)
        return m_location;
    QString error;
    return DatabaseLocation::fromSetting(m_location.setting() + QLatin1Char('?') + parameters,
                                         &error);
}
