#include <QtTest>

#include "judgectlrun.h"
#include "judgedatabase.h"
#include "pageclient.h"
#include "pagefixture.h"

// The organiser locks accounts with judgectl, another process, while
// judgeweb serves them: disabling, removing or giving a new password ends
// the account's open sessions at their next request, and nothing more is
// stored for them; a disabled account cannot log in until it is enabled.
class TestAccountControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void judgectlEndsOpenSessions_data();
    void judgectlEndsOpenSessions();
    void disabledAccountCannotLogIn();
    void storeChecksTheAccountItself();
    void otherAccountsKeepTheirSessions();
    void judgectlRefusesLookalikes();

private:
    // judgectl with the fixture's settings store; its exit code, or -1.
    int judgectl(const QStringList& arguments, const QByteArray& input = QByteArray());
    QString loggedInName(PageClient& client);
    PageReply submit(PageClient& client);
    int submissions(const QString& user);
    PageFixture fixture;
};

void TestAccountControl::initTestCase()
{
    JudgeStore store;
    store.intervalSeconds = 0;
    QVERIFY2(fixture.start(store), qPrintable(fixture.error()));
    QVERIFY(fixture.addResultPageData());
}

void TestAccountControl::init()
{
    QVERIFY(fixture.exec("delete from solution"));
    QVERIFY(fixture.exec("delete from users where user in ('bob', 'carol')"));
    QVERIFY(fixture.addUser("bob", "pw"));
    QVERIFY(fixture.addUser("carol", "pw"));
}

int TestAccountControl::judgectl(const QStringList& arguments, const QByteArray& input)
{
    const JudgectlRun run =
        runJudgectl(QStringLiteral(JUDGECTL_PROGRAM), fixture.judgeStoreFolder(), arguments, input);
    if (run.exitCode > 0)
        qWarning("judgectl %s: %s", qPrintable(arguments.join(' ')), qPrintable(run.err));
    return run.exitCode;
}

QString TestAccountControl::loggedInName(PageClient& client)
{
    const PageValues v = client.get("/left").values();
    return v.value("IsLogin") == QLatin1String("yes") ? v.value("UserName") : QString();
}

PageReply TestAccountControl::submit(PageClient& client)
{
    return client.post("/submit", "probid=1001&lang=0&program=int+main(){}");
}

int TestAccountControl::submissions(const QString& user)
{
    return fixture.queryValue("select count(*) from solution where uid=?", {user}).toInt();
}

void TestAccountControl::judgectlEndsOpenSessions_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("disable") << QStringList{"user", "disable", "bob"} << QByteArray();
    QTest::newRow("remove") << QStringList{"user", "remove", "bob"} << QByteArray();
    QTest::newRow("passwd") << QStringList{"user", "passwd", "bob", "--password-file", "-"}
                            << QByteArray("new secret\n");
}

void TestAccountControl::judgectlEndsOpenSessions()
{
    QFETCH(QStringList, command);
    QFETCH(QByteArray, input);
    PageClient bob(fixture.port());
    QVERIFY(bob.login("bob", "pw"));
    QCOMPARE(submit(bob).values().value("IsStored"), QString("yes"));
    QCOMPARE(submissions("bob"), 1);

    QCOMPARE(judgectl(command, input), 0);

    // The very next request is logged out, and its program is not stored.
    const PageValues v = submit(bob).values();
    QCOMPARE(v.value("IsLogin"), QString("no"));
    QCOMPARE(v.value("IsStored"), QString("unset"));
    QCOMPARE(submissions("bob"), 1);
    QCOMPARE(loggedInName(bob), QString());
    QCOMPARE(submit(bob).values().value("IsLogin"), QString("no"));
    QCOMPARE(submissions("bob"), 1);
}

void TestAccountControl::disabledAccountCannotLogIn()
{
    QCOMPARE(judgectl({"user", "disable", "bob"}), 0);
    PageClient bob(fixture.port());
    const PageReply refused = bob.post("/check", "username=bob&password=pw");
    QCOMPARE(refused.status, 403);
    const PageValues v = refused.values();
    QCOMPARE(v.value("Page"), QString("refused"));
    QCOMPARE(v.value("Title"), QStringLiteral("账号已停用"));
    QCOMPARE(v.value("Message"),
             QStringLiteral("这个账号已被管理员停用，不能登录，也不能提交程序。"));
    QCOMPARE(loggedInName(bob), QString());
    // A wrong password says no more than for any account.
    QCOMPARE(bob.post("/check", "username=bob&password=wrong").status, 303);

    QCOMPARE(judgectl({"user", "enable", "bob"}), 0);
    QVERIFY(bob.login("bob", "pw"));
    QCOMPARE(submit(bob).values().value("IsStored"), QString("yes"));
    QCOMPARE(submissions("bob"), 1);

    // Either command names an account that is there.
    QCOMPARE(judgectl({"user", "disable", "nobody"}), 1);
    QCOMPARE(judgectl({"user", "enable", "nobody"}), 1);
}

void TestAccountControl::storeChecksTheAccountItself()
{
    // What a request let in just before judgectl changed the account meets
    // in the store: the account's row decides in the same statement.
    JudgeDatabase& db = JudgeDatabase::instance();
    const qint64 stamp = db.accountState("bob").stamp;
    int id = 0;
    QCOMPARE(db.insertSessionSubmission("int main(){}", "bob", stamp, 1001, 0, "::1", &id),
             JudgeDatabase::SessionSubmission::Stored);
    QVERIFY(id > 0);
    QCOMPARE(db.insertSessionSubmission("int main(){}", "bob", stamp + 1, 1001, 0, "::1", &id),
             JudgeDatabase::SessionSubmission::AccountEnded);
    QCOMPARE(id, 0);
    QCOMPARE(judgectl({"user", "disable", "bob"}), 0);
    QCOMPARE(db.insertSessionSubmission("int main(){}", "bob", stamp, 1001, 0, "::1", &id),
             JudgeDatabase::SessionSubmission::AccountEnded);
    QCOMPARE(db.insertSessionSubmission("int main(){}", "nobody", 0, 1001, 0, "::1", &id),
             JudgeDatabase::SessionSubmission::AccountEnded);
    QCOMPARE(submissions("bob"), 1);
    QCOMPARE(submissions("nobody"), 0);

    // An account removed and made again under its name is a new account:
    // the old session's stamp does not let it in.
    QCOMPARE(judgectl({"user", "remove", "bob"}), 0);
    QCOMPARE(judgectl({"user", "add", "bob", "--password-file", "-"}, "pw\n"), 0);
    QVERIFY(db.accountState("bob").stamp != stamp);
    QCOMPARE(db.insertSessionSubmission("int main(){}", "bob", stamp, 1001, 0, "::1", &id),
             JudgeDatabase::SessionSubmission::AccountEnded);
}

void TestAccountControl::otherAccountsKeepTheirSessions()
{
    PageClient bob(fixture.port());
    PageClient carol(fixture.port());
    QVERIFY(bob.login("bob", "pw"));
    QVERIFY(carol.login("carol", "pw"));
    QCOMPARE(judgectl({"user", "passwd", "bob", "--password-file", "-"}, "other\n"), 0);
    QCOMPARE(loggedInName(carol), QString("carol"));
    QCOMPARE(submit(carol).values().value("IsStored"), QString("yes"));
    QCOMPARE(loggedInName(bob), QString());
    // The new password logs in; the old one no longer does.
    QVERIFY(!bob.login("bob", "pw"));
    QVERIFY(bob.login("bob", "other"));
    QCOMPARE(submit(bob).values().value("IsStored"), QString("yes"));
}

void TestAccountControl::judgectlRefusesLookalikes()
{
    // The registration page's rule holds for the organiser's tool too.
    const int before = fixture.queryValue("select count(*) from users").toInt();
    QCOMPARE(judgectl({"user", "add", "a1ice", "--password-file", "-"}, "pw\n"), 1);
    QCOMPARE(
        judgectl({"user", "add", QString::fromUtf8("al\u0456ce"), "--password-file", "-"}, "pw\n"),
        1);
    QCOMPARE(judgectl({"user", "add", QString::fromUtf8("dave\u3164")}), 2);
    QCOMPARE(judgectl({"user", "add", QString::fromUtf8("dave\U0001F600")}), 2);
    // A class list: a row like an account, or like another row, and
    // nobody is added.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QByteArray& list : {QByteArray("name,password\ndave,pw\ncaro1,pw\n"),
                                   QByteArray("name,password\ndave,pw\nmary,pw\nrnary,pw\n")}) {
        QFile file(dir.filePath("class.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(list);
        file.close();
        QCOMPARE(judgectl({"user", "import", file.fileName()}), 1);
    }
    QCOMPARE(fixture.queryValue("select count(*) from users").toInt(), before);
    QCOMPARE(judgectl({"user", "add", "dave", "--password-file", "-"}, "pw\n"), 0);
    QVERIFY(fixture.exec("delete from users where user='dave'"));
}

QTEST_GUILESS_MAIN(TestAccountControl)
#include "tst_accountcontrol.moc"
