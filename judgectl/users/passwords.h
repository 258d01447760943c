#ifndef JUDGECTL_PASSWORDS_H
#define JUDGECTL_PASSWORDS_H

#include <QByteArray>
#include <QString>

namespace Passwords {

// A new password from the system's random source: letters and digits
// without the look-alikes (0/O, 1/l/I), easy to read off a printed list.
QByteArray generate(int length = 12);

// How the judge database stores a password: the MD5 digest of its bytes
// as 32 lowercase hexadecimal digits, the same the registration page stores.
QByteArray digest(const QByteArray& password);

// The first line of a file ("-" for standard input), without its line
// end. False with a reason for a missing, unreadable or empty password.
bool readFile(const QString& path, QByteArray* password, QString* error);

} // namespace Passwords

#endif // JUDGECTL_PASSWORDS_H
