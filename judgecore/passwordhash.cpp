#include "passwordhash.h"

#include <QCryptographicHash>
#include <QSemaphore>
#include <QThread>

#include <crypt.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace {

const char yescryptPrefix[] = "$y$";
constexpr int md5HexLength = 32;

// A yescrypt hash takes tens of milliseconds of one processor and, at the
// default cost, 16 MiB. A crowd logging in at once (the start of a
// contest) would otherwise hold that much per connection thread: hashes
// wait for one of as many places as there are processors, which loses
// nothing, since more at once would only share the processors.
QSemaphore& hashPlaces()
{
    static QSemaphore places(qMax(1, QThread::idealThreadCount()));
    return places;
}

// Equal lengths compare every byte, so the time tells nothing of where a
// difference is. The lengths of the stored forms are no secret.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

// crypt_r's working area: large, so on the heap, and wiped after use
// because it held the password.
struct CryptArea
{
    CryptArea() { std::memset(&data, 0, sizeof data); }
    ~CryptArea() { explicit_bzero(&data, sizeof data); }
    crypt_data data;
};

// yescrypt of password with the parameters and salt of setting; empty
// when libxcrypt refuses the setting or fails.
QByteArray yescrypt(const QByteArray& password, const QByteArray& setting)
{
    QSemaphore& places = hashPlaces();
    places.acquire();
    const QSemaphoreReleaser placeTaken(places);
    const auto area = std::make_unique<CryptArea>();
    const char* result = crypt_r(password.constData(), setting.constData(), &area->data);
    // A failure is NULL or a token that starts with '*', never a "$y$" form.
    if (!result || std::strncmp(result, yescryptPrefix, sizeof yescryptPrefix - 1) != 0)
        return QByteArray();
    return QByteArray(result);
}

bool isMd5Digest(const QByteArray& stored)
{
    if (stored.size() != md5HexLength)
        return false;
    for (const char c : stored) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

} // namespace

QByteArray PasswordHash::hash(const QByteArray& password)
{
    return hashAtCost(password, 0);
}

QByteArray PasswordHash::hashAtCost(const QByteArray& password, unsigned long cost)
{
    if (password.contains('\0'))
        return QByteArray();
    // No random bytes given: libxcrypt draws the salt from the system's
    // random source.
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn(yescryptPrefix, cost, nullptr, 0, setting, sizeof setting))
        return QByteArray();
    return yescrypt(password, QByteArray(setting));
}

PasswordHash::Check PasswordHash::verify(const QByteArray& password, const QByteArray& stored)
{
    if (stored.startsWith(yescryptPrefix)) {
        if (password.contains('\0'))
            return Check::Mismatch; // hash() never stores such a password
        const QByteArray computed = yescrypt(password, stored);
        return !computed.isEmpty() && equalInConstantTime(computed, stored) ? Check::Match
                                                                            : Check::Mismatch;
    }
    if (isMd5Digest(stored)) {
        const QByteArray digest = QCryptographicHash::hash(password, QCryptographicHash::Md5);
        return equalInConstantTime(digest.toHex(), stored.toLower()) ? Check::MatchNeedsUpgrade
                                                                     : Check::Mismatch;
    }
    return Check::Mismatch;
}
