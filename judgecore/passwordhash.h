#ifndef JUDGECORE_PASSWORDHASH_H
#define JUDGECORE_PASSWORDHASH_H

#include <QByteArray>

// How the judge database keeps passwords, for every program that writes or
// checks one. A new password is stored as a yescrypt hash with a random
// salt, in libxcrypt's standard form ("$y$" parameters, salt and hash).
// Accounts stored before that hold the MD5 digest of the password's bytes
// as 32 hexadecimal digits; they still log in, and the check says so, so
// that the login stores the password's new form in their place.
namespace PasswordHash {

enum class Check {
    Mismatch,          // a wrong password, or a stored text that is no password form
    Match,             // the right password, stored in the current form
    MatchNeedsUpgrade, // the right password, stored as a bare MD5 digest
};

// The stored form of a new password at the library's default cost. Empty
// when none can be made: a password with a zero byte (the hash reads the
// password as a C string and would drop what follows it), no random salt
// from the system, or no memory for the hash.
QByteArray hash(const QByteArray& password);

// Whether password is the one stored. Takes as long as making a hash for
// a yescrypt form (its cost is written in it); compares in constant time.
Check verify(const QByteArray& password, const QByteArray& stored);

// hash() at another yescrypt cost (1 is the cheapest, 11 the dearest; 0 is
// the default hash() uses). For tests that make many accounts: products
// always use hash().
QByteArray hashAtCost(const QByteArray& password, unsigned long cost);

} // namespace PasswordHash

#endif // JUDGECORE_PASSWORDHASH_H
