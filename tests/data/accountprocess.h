#ifndef TESTS_DATA_ACCOUNTPROCESS_H
#define TESTS_DATA_ACCOUNTPROCESS_H

#include <QString>
#include <QStringList>

#include <sys/types.h>

// Child processes that run as another account: a server that refuses to
// run as root (PostgreSQL) started by tests that do. Plain fork and exec,
// since the child must change its user and ask to die with its parent
// after that change (which would clear the request).
namespace AccountProcess {

struct Account
{
    uid_t uid = 0;
    gid_t gid = 0;
    bool switchUser = false; // false: run as the calling process's user
};

// The account to run servers as: the calling user when it is not root,
// else "postgres" (or "nobody"). False with a reason when root has none.
bool serverAccount(Account* account, QString* error);

// Starts program (arguments without the program) as account, in
// directory, with standard input from /dev/null and standard output and
// error appended to logFile, the environment without PG* and locale
// variables and with LC_ALL=C. With deathSignal the child receives it when
// the calling thread ends. The child's pid, or -1 with a reason.
pid_t start(const QString& program, const QStringList& arguments, const Account& account,
            const QString& directory, const QString& logFile, int deathSignal, QString* error);

// Waits until pid (a child of this process) has ended, at most timeoutMs:
// true with its wait status when it ended (the child is reaped).
bool waitForEnd(pid_t pid, int timeoutMs, int* status);

// Whether pid has ended without waiting; reaps it then.
bool hasEnded(pid_t pid, int* status);

// How a wait status reads in a message: "exit code 1", "signal 9".
QString describeStatus(int status);

} // namespace AccountProcess

#endif // TESTS_DATA_ACCOUNTPROCESS_H
