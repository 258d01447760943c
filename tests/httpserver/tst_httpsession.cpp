/*
 * Checks HttpSession as a handle to a record that its copies share. A default handle is null and
 * every call on it does nothing. A handle built with true gets a new braced, lower-case UUID id
 * and a last-access time. Copies and assignments refer to the same record, so a value set through
 * one handle is seen through all of them, and the record lives on while any handle holds it.
 * Assignment and setLastAccess move the access time forward, and many threads can copy, assign and
 * write handles to one record without losing values.
 */
#include "httpsession.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

using tarnvik::HttpSession;

// Each slot checks one rule of the handle on its own.
class TestHttpSession : public QObject
{
    Q_OBJECT

private slots:
    void nullSessionIsHarmless();
    void newSessionHasRandomUuidId();
    void valuesSetReplaceRemove();
    void copiesShareOneRecord();
    void recordOutlivesTheHandleThatMadeIt();
    void assignmentRenewsLastAccess();
    void selfAssignmentKeepsTheSession();
    void setLastAccessMovesForward();
    void handlesAreUsableFromSeveralThreads();
};

void TestHttpSession::nullSessionIsHarmless()
{
    HttpSession session;
    QVERIFY(session.isNull());
    QCOMPARE(session.getId(), QByteArray());
    // Writes, removals and touches on a null handle must return without effect, and the reads
    // below confirm that nothing was stored.
    session.set("user", "anna");
    session.remove("user");
    session.setLastAccess();
    QVERIFY(!session.get("user").isValid());
    QVERIFY(!session.contains("user"));
    QVERIFY(session.getAll().isEmpty());
    QCOMPARE(session.getLastAccess(), qint64(0));

    // Copying or assigning a null handle gives a null handle. Assignment turns even a real session
    // into a null one.
    HttpSession copy(session);
    QVERIFY(copy.isNull());
    HttpSession real(true);
    real = session;
    QVERIFY(real.isNull());
}

void TestHttpSession::newSessionHasRandomUuidId()
{
    // The pattern allows only lower-case hex. 32 digits, 4 dashes and 2 braces give the 38
    // characters checked below.
    const QRegularExpression uuidForm(
        "^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$");
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QSet<QByteArray> ids;
    for (int i = 0; i < 200; ++i) {
        const HttpSession session(true);
        QVERIFY(!session.isNull());
        QCOMPARE(session.getId().size(), 38);
        QVERIFY2(uuidForm.match(QString::fromLatin1(session.getId())).hasMatch(),
                 session.getId().constData());
        // The last-access time is set at creation, so it falls between the time taken before the
        // loop and now.
        QVERIFY(session.getLastAccess() >= before);
        QVERIFY(session.getLastAccess() <= QDateTime::currentMSecsSinceEpoch());
        ids.insert(session.getId());
    }
    // 200 handles and 200 distinct ids, so no id repeated.
    QCOMPARE(ids.size(), 200);
}

void TestHttpSession::valuesSetReplaceRemove()
{
    HttpSession session(true);
    session.set("username", QByteArray("anna"));
    session.set("logintime", 1234);
    QCOMPARE(session.get("username").toByteArray(), QByteArray("anna"));
    QVERIFY(session.contains("logintime"));

    session.set("username", QByteArray("bert"));
    QCOMPARE(session.get("username").toByteArray(), QByteArray("bert"));

    // Removing a key that is not there changes nothing: both stored keys remain.
    session.remove("missing");
    QCOMPARE(session.getAll().size(), 2);
    session.remove("logintime");
    QVERIFY(!session.contains("logintime"));
    QVERIFY(!session.get("logintime").isValid());

    const QMap<QByteArray, QVariant> all = session.getAll();
    QCOMPARE(all.keys(), QList<QByteArray>{"username"});
    // The map handed out is a copy: changing the session later leaves it alone.
    session.set("username", QByteArray("carl"));
    QCOMPARE(all.value("username").toByteArray(), QByteArray("bert"));
}

void TestHttpSession::copiesShareOneRecord()
{
    HttpSession original(true);
    // The copy shares the original's record, so changes show up in both directions.
    HttpSession copy(original);
    QCOMPARE(copy.getId(), original.getId());
    copy.set("seen", true);
    QVERIFY(original.get("seen").toBool());
    original.remove("seen");
    QVERIFY(!copy.contains("seen"));
}

void TestHttpSession::recordOutlivesTheHandleThatMadeIt()
{
    std::unique_ptr<HttpSession> first(new HttpSession(true));
    first->set("k", 7);
    const QByteArray id = first->getId();
    // The survivor's copy keeps the record alive after the handle that created it is destroyed.
    const HttpSession survivor(*first);
    first.reset();
    QCOMPARE(survivor.getId(), id);
    QCOMPARE(survivor.get("k").toInt(), 7);
}

void TestHttpSession::assignmentRenewsLastAccess()
{
    const HttpSession source(true);
    const qint64 created = source.getLastAccess();
    // QTRY_VERIFY waits until the clock has moved past the creation time, so that a renewal can be
    // told apart from it.
    QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > created);

    HttpSession target(true);
    const QByteArray oldId = target.getId();
    // Assignment points target at source's record and renews that record's access time. The later
    // check through source shows it, because both handles share the record.
    target = source;
    QCOMPARE(target.getId(), source.getId());
    QVERIFY(target.getId() != oldId);
    QVERIFY(source.getLastAccess() > created);
}

void TestHttpSession::selfAssignmentKeepsTheSession()
{
    HttpSession session(true);
    session.set("k", 1);
    HttpSession& alias = session;
    // Self-assignment must keep the record and its values, not release the record first.
    session = alias;
    QVERIFY(!session.isNull());
    QCOMPARE(session.get("k").toInt(), 1);
}

void TestHttpSession::setLastAccessMovesForward()
{
    HttpSession session(true);
    const qint64 created = session.getLastAccess();
    // Waits for the clock to advance, as above, so that a renewal is visible.
    QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > created);
    session.setLastAccess();
    QVERIFY(session.getLastAccess() > created);
}

void TestHttpSession::handlesAreUsableFromSeveralThreads()
{
    const HttpSession shared(true);
    const int threadCount = 4;
    const int rounds = 2000;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The lambda captures shared by value, so each thread starts from its own handle to the
        // one shared record.
        threads.emplace_back(QThread::create([shared, t]() {
            HttpSession local;
            for (int i = 0; i < rounds; ++i) {
                HttpSession copy(shared);
                // Each round copies and assigns handles across threads while writing the keys
                // "t/0" to "t/49".
                local = copy;
                local.set(QByteArray::number(t) + "/" + QByteArray::number(i % 50), i);
                copy.get("none");
            }
        }));
        threads.back()->start();
    }
    for (const auto& thread : threads)
        QVERIFY(thread->wait(120000));
    // 50 distinct keys per thread, none lost to a race.
    QCOMPARE(shared.getAll().size(), threadCount * 50);
    for (int t = 0; t < threadCount; ++t)
        QCOMPARE(shared.get(QByteArray::number(t) + "/49").toInt(), rounds - 1);
}

QTEST_GUILESS_MAIN(TestHttpSession)
#include "tst_httpsession.moc"
