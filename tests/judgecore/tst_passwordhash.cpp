/*
 * Checks PasswordHash. verify() must judge each stored form: yescrypt, unsalted MD5 hex, or
 * anything else. hash() and hashAtCost() must make salted yescrypt forms. verifyStoredForms runs a
 * table of typed passwords against stored values and expects one of three results: Match,
 * MatchNeedsUpgrade for a matching MD5 form, and Mismatch. The other cases make fresh hashes and
 * verify them back, including from several threads at once.
 */
#include "passwordhash.h"

#include <QCryptographicHash>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <vector>

using PasswordHash::Check;

// Registers Check so it can be a QTest data column and be compared with QCOMPARE.
Q_DECLARE_METATYPE(PasswordHash::Check)

// The one rule for stored passwords: what verify() says of each stored
// form, and that hash() makes salted yescrypt forms that verify.
class TestPasswordHash : public QObject
{
    Q_OBJECT

private slots:
    void verifyStoredForms_data();
    void verifyStoredForms();
    void newHashesAreSaltedYescrypt();
    void costIsWrittenInTheForm();
    void zeroBytesAreRefused();
    void hashesFromManyThreads();
};

namespace {

// Made once by libxcrypt (cost 1) for the password below, so a form this
// program did not make is checked too.
const QByteArray knownPassword = QByteArray("correct horse 马");
const QByteArray knownYescrypt =
    "$y$j75$VRZQ2WIDPf8FnbKTpjuEc.$imdOaI3qoj4JRZXTwPlobkoPcCjp3WCOOamjZFtxiQ9";
// The same password in another of libxcrypt's forms (SHA-512): not one
// the judge stores, so it never logs in.
const QByteArray knownSha512 =
    "$6$ztA2n43U5g7ffIYc$nk94DGeomZuEyKjNb5NruX0ODEfIKH3ieMj.mss1.hF3EEaDLoKtxsZptyWbU1HDZV4"
    "1pws8YWEpFZT3kowk.0";

// The part of a "$y$params$salt$hash" form after its n-th '$'.
QByteArray field(const QByteArray& stored, int n)
{
    // Splitting on '$' gives an empty first piece because the form starts with '$', hence n + 1;
    // field(s, 1) is the parameters and field(s, 2) the salt, and a missing field comes back
    // empty.
    return stored.split('$').value(n + 1);
}

QByteArray md5Hex(const QByteArray& password)
{
    return QCryptographicHash::hash(password, QCryptographicHash::Md5).toHex();
}

} // namespace

void TestPasswordHash::verifyStoredForms_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<Check>("expected");

    QByteArray changedHash = knownYescrypt;
    // One character five from the end becomes 'a', or 'b' if it already was 'a', so length and
    // alphabet stay the same but the hash differs.
    changedHash[changedHash.size() - 5] = changedHash.at(changedHash.size() - 5) == 'a' ? 'b' : 'a';
    // The explicit length keeps the zero byte and the bytes after it; without it the array would
    // stop at 'p'.
    const QByteArray binary("p\0w\xff\n", 5);

    QTest::newRow("yescrypt, right") << knownPassword << knownYescrypt << Check::Match;
    QTest::newRow("yescrypt, wrong")
        << QByteArray("correct horse") << knownYescrypt << Check::Mismatch;
    QTest::newRow("yescrypt, one more byte")
        << knownPassword + ' ' << knownYescrypt << Check::Mismatch;
    QTest::newRow("yescrypt, empty typed") << QByteArray() << knownYescrypt << Check::Mismatch;
    // A zero byte followed by more bytes must not match, so verify does not cut the typed password
    // at the zero.
    QTest::newRow("yescrypt, right up to a zero byte")
        << knownPassword + QByteArray("\0x", 2) << knownYescrypt << Check::Mismatch;
    QTest::newRow("yescrypt, hash changed") << knownPassword << changedHash << Check::Mismatch;
    QTest::newRow("yescrypt, hash cut short")
        << knownPassword << knownYescrypt.left(knownYescrypt.size() - 1) << Check::Mismatch;
    // A form that ends after its salt, with no hash, must give Mismatch.
    QTest::newRow("yescrypt, parameters only")
        << knownPassword << QByteArray("$y$j75$VRZQ2WIDPf8FnbKTpjuEc.$") << Check::Mismatch;
    QTest::newRow("yescrypt, garbage parameters")
        << knownPassword << QByteArray("$y$$$") << Check::Mismatch;

    QTest::newRow("md5, right") << QByteArray("s3cret") << md5Hex("s3cret")
                                << Check::MatchNeedsUpgrade;
    // Hex digits are compared without regard to case.
    QTest::newRow("md5, upper-case digits")
        << QByteArray("s3cret") << md5Hex("s3cret").toUpper() << Check::MatchNeedsUpgrade;
    QTest::newRow("md5, every byte counts") << binary << md5Hex(binary) << Check::MatchNeedsUpgrade;
    // "p" is everything before the zero byte; its mismatch shows the MD5 path hashes every byte.
    QTest::newRow("md5, up to the zero byte")
        << QByteArray("p") << md5Hex(binary) << Check::Mismatch;
    // The MD5 of an empty password still matches an empty typed one, while an empty stored value
    // below matches nothing.
    QTest::newRow("md5, empty password stored")
        << QByteArray() << md5Hex(QByteArray()) << Check::MatchNeedsUpgrade;
    QTest::newRow("md5, wrong") << QByteArray("s3creT") << md5Hex("s3cret") << Check::Mismatch;
    QTest::newRow("md5, empty typed") << QByteArray() << md5Hex("s3cret") << Check::Mismatch;
    // Exactly 32 hex digits are required; one fewer, or a trailing space, does not match.
    QTest::newRow("md5, 31 digits")
        << QByteArray("s3cret") << md5Hex("s3cret").left(31) << Check::Mismatch;
    QTest::newRow("md5, trailing space")
        << QByteArray("s3cret") << md5Hex("s3cret") + ' ' << Check::Mismatch;
    QTest::newRow("md5, not hexadecimal")
        << QByteArray("s3cret") << "g" + md5Hex("s3cret").mid(1) << Check::Mismatch;

    QTest::newRow("empty stored, empty typed") << QByteArray() << QByteArray() << Check::Mismatch;
    QTest::newRow("empty stored") << QByteArray("x") << QByteArray() << Check::Mismatch;
    QTest::newRow("plain text stored")
        << QByteArray("s3cret") << QByteArray("s3cret") << Check::Mismatch;
    // A leading '!' before an otherwise valid MD5 form gives Mismatch.
    QTest::newRow("locked account")
        << QByteArray("s3cret") << "!" + md5Hex("s3cret") << Check::Mismatch;
    QTest::newRow("failure token") << QByteArray("s3cret") << QByteArray("*0") << Check::Mismatch;
    QTest::newRow("sha-512 form") << knownPassword << knownSha512 << Check::Mismatch;
}

void TestPasswordHash::verifyStoredForms()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, stored);
    QFETCH(Check, expected);
    QCOMPARE(PasswordHash::verify(password, stored), expected);
}

void TestPasswordHash::newHashesAreSaltedYescrypt()
{
    const QByteArray password = "pässwörd 1";
    const QByteArray first = PasswordHash::hash(password);
    const QByteArray second = PasswordHash::hash(password);
    QVERIFY2(first.startsWith("$y$"), first.constData());
    QVERIFY(!first.contains(password));
    // parameters, salt and hash, each after a '$'
    QCOMPARE(first.count('$'), 4);
    QVERIFY(first != second); // a salt of its own each time
    QCOMPARE(PasswordHash::verify(password, first), Check::Match);
    QCOMPARE(PasswordHash::verify(password, second), Check::Match);
    // Changing one character of the password must fail against the same stored form.
    QCOMPARE(PasswordHash::verify("pässwörd 2", first), Check::Mismatch);
    // the salts are different, not only the hashes
    QVERIFY(field(first, 2) != field(second, 2));
}

void TestPasswordHash::costIsWrittenInTheForm()
{
    const QByteArray cheap = PasswordHash::hashAtCost("pw", 1);
    const QByteArray normal = PasswordHash::hash("pw");
    QVERIFY(cheap.startsWith("$y$"));
    // The cost appears in the parameters field, so a different cost gives different parameters.
    QVERIFY2(field(cheap, 1) != field(normal, 1), cheap + " / " + normal);
    // verify() reads the cost from the stored form, whatever made it
    QCOMPARE(PasswordHash::verify("pw", cheap), Check::Match);
    QCOMPARE(PasswordHash::verify("pw", normal), Check::Match);
    // Cost 0 gives the same parameters as hash(), so 0 selects the default cost.
    QCOMPARE(field(PasswordHash::hashAtCost("pw", 0), 1), field(normal, 1));
}

void TestPasswordHash::zeroBytesAreRefused()
{
    // hash() returns an empty result for any zero byte, even a password that is only one zero
    // byte.
    QVERIFY(PasswordHash::hash(QByteArray("abc\0def", 7)).isEmpty());
    QVERIFY(PasswordHash::hash(QByteArray(1, '\0')).isEmpty());
    const QByteArray stored = PasswordHash::hashAtCost("abc", 1);
    QVERIFY(!stored.isEmpty());
    // Before the zero byte the typed bytes are "abc", which alone would match, so verify must
    // compare past it.
    QCOMPARE(PasswordHash::verify(QByteArray("abc\0def", 7), stored), Check::Mismatch);
    QCOMPARE(PasswordHash::verify("abc", stored), Check::Match);
}

void TestPasswordHash::hashesFromManyThreads()
{
    // The hash keeps its state in a per-call area: threads hashing at once
    // must not see each other's passwords.
    constexpr int threads = 8;
    // Atomic because all threads increment it at once.
    std::atomic<int> verified{0};
    std::vector<std::unique_ptr<QThread>> running;
    for (int i = 0; i < threads; ++i) {
        // i is captured by value, so each thread hashes its own password.
        running.emplace_back(QThread::create([i, &verified] {
            const QByteArray password = "password " + QByteArray::number(i);
            for (int round = 0; round < 3; ++round) {
                const QByteArray stored = PasswordHash::hashAtCost(password, 1);
                if (PasswordHash::verify(password, stored) == Check::Match
                    && PasswordHash::verify(password + 'x', stored) == Check::Mismatch)
                    ++verified;
            }
        }));
        running.back()->start();
    }
    for (auto& thread : running)
        QVERIFY(thread->wait(60000));
    // Eight threads times three rounds gives 24 verified passes when no thread saw another's
    // state.
    QCOMPARE(verified.load(), threads * 3);
}

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
