#include "passwords.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

namespace {

const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// A password is a line; anything longer than this is not one.
constexpr qint64 maxPasswordFileBytes = 4096;

} // namespace

QByteArray Passwords::generate(int length)
{
    QRandomGenerator* random = QRandomGenerator::system();
    const int size = int(sizeof alphabet) - 1;
    QByteArray password;
    password.reserve(length);
    for (int i = 0; i < length; ++i)
        password.append(alphabet[random->bounded(size)]);
    return password;
}

QByteArray Passwords::digest(const QByteArray& password)
{
    return QCryptographicHash::hash(password, QCryptographicHash::Md5).toHex();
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
    QByteArray line = file.readLine(maxPasswordFileBytes);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        *error = QStringLiteral("the password file %1 has no password on its first line").arg(path);
        return false;
    }
    *password = line;
    return true;
}
