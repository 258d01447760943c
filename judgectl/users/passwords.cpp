/*
 * Makes, reads and hashes the passwords given to accounts. generate draws characters from a fixed
 * alphabet using the system random source, and readFile takes one line from a file or from
 * standard input. hashAll spreads PasswordHash::hash over several threads that share one atomic
 * index, then gathers the results in input order.
 */
#include "passwords.h"

#include "passwordhash.h"

#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// 56 characters: 24 lower-case letters, 24 upper-case letters and the digits 2 to 9.
const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// A password is a line; anything longer than this is not one.
constexpr qint64 maxPasswordFileBytes = 4096;

} // namespace

QByteArray Passwords::generate(int length)
{
    QRandomGenerator* random = QRandomGenerator::system();
    // sizeof counts the terminating zero, so size is 56 and bounded picks an index from 0 to 55.
    const int size = int(sizeof alphabet) - 1;
    QByteArray password;
    password.reserve(length);
    for (int i = 0; i < length; ++i)
        password.append(alphabet[random->bounded(size)]);
    return password;
}

bool Passwords::readFile(const QString& path, QByteArray* password, QString* error)
{
    QFile file;
    const bool opened = path == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        *error =
            QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return false;
    }
    // Only the first line is read, up to maxPasswordFileBytes; anything after it is ignored.
    QByteArray line = file.readLine(maxPasswordFileBytes);
    // A loop, so a "\r\n" line end loses both characters.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        *error = QStringLiteral("the password file %1 has no password on its first line").arg(path);
        return false;
    }
    if (line.contains('\0')) {
        *error = QStringLiteral("the password in %1 has a zero byte").arg(path);
        return false;
    }
    *password = line;
    return true;
}

bool Passwords::hashAll(const QList<QByteArray>& passwords, QList<QByteArray>* stored, int* index,
                        QString* error)
{
    std::vector<QByteArray> forms(size_t(passwords.size()));
    std::atomic<int> next{0};
    // Each thread takes the next unclaimed index from the atomic counter until the counter passes
    // the end; each slot of forms is written by one thread only, so no lock is needed.
    const auto work = [&] {
        for (int i = next++; i < passwords.size(); i = next++)
            forms[size_t(i)] = PasswordHash::hash(passwords.at(i));
    };
    std::vector<std::unique_ptr<QThread>> threads;
    // Never more threads than passwords and never fewer than one, and the calling thread works
    // too, so count - 1 are started; an empty list gives count 1, starts no thread and returns
    // true with stored empty.
    const int count = qBound(1, QThread::idealThreadCount(), passwords.size());
    for (int i = 1; i < count; ++i) {
        threads.emplace_back(QThread::create(work));
        threads.back()->start();
    }
    work();
    // Every thread must finish before forms is read.
    for (const auto& thread : threads)
        thread->wait();
    stored->clear();
    for (size_t i = 0; i < forms.size(); ++i) {
        // An empty form marks a failed hash; the first one found is the one reported.
        if (forms[i].isEmpty()) {
            *index = int(i);
            *error = QStringLiteral("no password hash could be made (a zero byte in the "
                                    "password, or no random salt from the system)");
            return false;
        }
        stored->append(forms[i]);
    }
    return true;
}
