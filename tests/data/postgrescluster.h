#ifndef TESTS_DATA_POSTGRESCLUSTER_H
#define TESTS_DATA_POSTGRESCLUSTER_H

#include "accountprocess.h"

#include <QSqlDatabase>
#include <QString>

#include <sys/types.h>

// Where a test reaches one database of a PostgreSQL test cluster: TCP on
// loopback, trust authentication, so no password.
struct PostgresConnection
{
    QString host;
    int port = 0;
    QString database;
    QString user;

    // "postgresql://USER@HOST:PORT/DATABASE"
    QString uri() const;
    // A QPSQL connection with these parameters under connectionName, not
    // yet opened (QSqlDatabase::removeDatabase when done).
    QSqlDatabase addConnection(const QString& connectionName) const;
};

// A private PostgreSQL server for one test program, from Debian's
// binaries: initdb in a temporary folder, the server on a free loopback
// port with its socket in that folder, tuned for throwaway data (no fsync,
// no full pages, no synchronous commit). As root, the server runs as the
// "postgres" account (PostgreSQL refuses root), which then owns the folder.
//
// One cluster serves a whole suite: start() once (later calls return at
// once), then createDatabase() for each test that wants a fresh, empty
// database owned by the test role. Where no server can be started, start()
// and createDatabase() return false/empty and failure() says why, for a
// QSKIP. The destructor stops the server (the fast shutdown) and removes
// the folder, whatever the test did; the server is the test program's own
// child and gets SIGQUIT should the program die without that (a crash), and
// the next cluster removes the folders such programs left.
//
// Use one object from the thread that started it (normally the test's
// main thread: the server is bound to the life of the thread that forked
// it).
class PostgresCluster
{
public:
    // binDirectory: the folder of initdb and postgres; empty for the
    // newest /usr/lib/postgresql/<major>/bin.
    explicit PostgresCluster(const QString& binDirectory = QString());
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // The program's shared cluster, stopped when the application object
    // goes (a suite whose rows all use one server).
    static PostgresCluster& shared();

    bool start();
    bool isRunning() const { return m_serverPid > 0; }
    // Why start() or the last createDatabase()/dropDatabase() failed.
    QString failure() const { return m_failure; }

    // A new empty database owned by the test role; its name, or empty.
    QString createDatabase();
    bool dropDatabase(const QString& name);
    PostgresConnection connection(const QString& database) const;

    // Whether the tests must have a server rather than skip: under CI
    // (the environment variable CI set), where make deps installed one.
    static bool mustRun();

    // The role tests connect as; a superuser role owns the cluster.
    static QString testRole();
    int port() const { return m_port; }
    pid_t serverPid() const { return m_serverPid; }
    // The temporary folder holding the data, the socket and the logs.
    QString folder() const { return m_folder; }

    // Stops the server and removes the folder (the destructor does it).
    void stop();

private:
    bool prepareFolder();
    bool initializeData();
    bool startServer();
    bool waitUntilReady(bool* portTaken);
    bool createTestRole();
    bool runAdmin(const QString& sql);
    void closeAdminConnection();
    void stopServer();
    bool fail(const QString& why);

    QString m_binDirectory;
    QString m_folder;
    QString m_adminConnection;
    QString m_failure;
    AccountProcess::Account m_account;
    pid_t m_serverPid = 0;
    int m_port = 0;
    int m_databases = 0;
    int m_serverVersion = 0; // 150004 for 15.4
    bool m_failed = false;
};

// In a test function: starts cluster, or skips the test with the reason
// (fails it under CI).
#define QSKIP_WITHOUT_POSTGRES(cluster)                                                            \
    do {                                                                                           \
        if (!(cluster).start()) {                                                                  \
            if (PostgresCluster::mustRun())                                                        \
                QFAIL(qPrintable((cluster).failure()));                                            \
            QSKIP(qPrintable((cluster).failure()));                                                \
        }                                                                                          \
    } while (false)

#endif // TESTS_DATA_POSTGRESCLUSTER_H
