#include <QtTest>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "judgevalues.h"
#include "matchclock.h"
#include "pageclient.h"
#include "pagefixture.h"

// A row of the status list reads the same whether the page was loaded or
// updated by the live answer: for every result code, every visitor's view
// of it (the administrator, the submitter, another contestant behind a
// frozen scoreboard, a running olympiad) and both languages, the cells of
// /status and of /live agree, both for a row being updated and for a new
// row the list adds.
class TestStatusCells : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pageAndLiveAgree_data();
    void pageAndLiveAgree();

private:
    // A client logged in as the visitor (once per visitor: logging in is
    // the slow part of a row).
    PageClient client(const QByteArray& visitor);

    PageFixture fixture;
    QHash<QByteArray, QByteArray> m_sessions;
};

PageClient TestStatusCells::client(const QByteArray& visitor)
{
    PageClient client(fixture.port());
    if (visitor.isEmpty())
        return client;
    if (!m_sessions.contains(visitor) && client.login(visitor, "pw"))
        m_sessions.insert(visitor, client.cookieValue("sessionid"));
    client.setCookie("sessionid", m_sessions.value(visitor));
    return client;
}

namespace {

enum class View { Administrator, Submitter, FrozenOther, Olympiad, Visitor };

// The status list's cells of the one listed row, by the names /live uses.
QHash<QString, QString> pageCells(const PageValues& values, int item)
{
    const auto at = [&](const char* field) {
        return values.values(QStringLiteral("status.") + QLatin1String(field)).value(item);
    };
    return {{"result", at("result")}, {"color", at("color")},
            {"state", at("state")},   {"queue", at("queue")},
            {"score", at("score")},   {"etime", at("etime")},
            {"mem", at("mem")},       {"row", at("row")},
            {"pid", at("pid")},       {"probName", at("probName")},
            {"user", at("user")},     {"time", at("time")},
            {"m", at("m")},           {"lang", at("lang")}};
}

// The same cells from one row of the live answer; a withheld verdict sends
// no score, time, memory or queue place, which the page shows as empty.
QHash<QString, QString> liveCells(const QJsonObject& row)
{
    QHash<QString, QString> cells;
    for (const char* name : {"result", "color", "state", "queue", "score", "etime", "mem", "row",
                             "pid", "probName", "user", "time", "m"})
        cells.insert(QLatin1String(name), row.value(QLatin1String(name)).toString());
    const QString language = row.value(QStringLiteral("lang")).toString();
    cells.insert(QStringLiteral("lang"),
                 row.value(QStringLiteral("program")).toBool()
                     ? QStringLiteral("<a class=\"showprog fancybox.ajax\" href=\"showprog?id=%1\">"
                                      "%2</a>")
                           .arg(row.value(QStringLiteral("id")).toInt())
                           .arg(language)
                     : language);
    return cells;
}

QJsonObject liveAnswer(PageClient& client, const QByteArray& query, const QByteArray& language)
{
    const PageReply reply = client.get("/live?" + query, {{"Accept-Language", language}});
    return QJsonDocument::fromJson(reply.body).object();
}

} // namespace

void TestStatusCells::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.error()));
    QVERIFY(fixture.addResultPageData());
    QVERIFY(fixture.addUser("bob", "pw"));
    QVERIFY2(fixture.addJudgeTables(), qPrintable(fixture.error()));
}

void TestStatusCells::init()
{
    fixture.resetMatchState();
    matchMode = 1;
    QVERIFY(fixture.exec("delete from solution"));
}

void TestStatusCells::pageAndLiveAgree_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("view");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<int>("mode");
    const QList<QPair<const char*, View>> views = {{"administrator", View::Administrator},
                                                   {"submitter", View::Submitter},
                                                   {"frozen other", View::FrozenOther},
                                                   {"olympiad", View::Olympiad},
                                                   {"visitor", View::Visitor}};
    // Every result code (and one past them) in every view; the languages
    // and the scoring modes take turns, so each view meets both of each.
    for (int result = 0; result <= 16; ++result) {
        for (int v = 0; v < views.size(); ++v) {
            const char* language = (result + v) % 2 == 0 ? "zh-CN" : "en";
            const int mode = (result / 2) % 2 == 0 ? 1 : 2;
            QTest::addRow("%d %s %s", result, views.at(v).first, language)
                << result << int(views.at(v).second) << QByteArray(language)
                << (views.at(v).second == View::Olympiad ? 3 : mode);
        }
    }
}

void TestStatusCells::pageAndLiveAgree()
{
    QFETCH(int, result);
    QFETCH(int, view);
    QFETCH(QByteArray, language);
    QFETCH(int, mode);
    matchMode = mode;
    MatchClock& clock = MatchClock::instance();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (View(view) == View::FrozenOther)
        QVERIFY(clock.start(now - 3600000, now + 3600000, now - 1800000));
    else if (View(view) == View::Olympiad)
        QVERIFY(clock.start(now - 60000, 0, 0));

    SubmissionRow row;
    row.user = QStringLiteral("bob");
    row.problem = 1002;
    row.result = result;
    row.score = result == 4 ? 100 : 40;
    row.time = 123;
    row.memory = 2048 * 1024;
    const int id = fixture.addSubmission(row);
    QVERIFY(id > 0);

    const QByteArray visitor = View(view) == View::Administrator ? "admin"
                               : View(view) == View::Submitter || View(view) == View::Olympiad
                                   ? "bob"
                               : View(view) == View::FrozenOther ? "alice"
                                                                 : "";
    PageClient client = this->client(visitor);
    const PageReply page = client.get("/status?id=bob", {{"Accept-Language", language}});
    QCOMPARE(page.status, 200);
    const PageValues values = page.values();
    QCOMPARE(values.value("Page"), language == "en" ? QString("status-en") : QString("status"));
    // A running olympiad lists the message row first, then the own rows.
    const int item = View(view) == View::Olympiad ? 1 : 0;
    QCOMPARE(values.count("status.item"), item + 1);
    const QHash<QString, QString> listed = pageCells(values, item);

    const QJsonObject updated = liveAnswer(client, "ids=" + QByteArray::number(id), language)
                                    .value("rows")
                                    .toArray()
                                    .at(0)
                                    .toObject();
    const QHash<QString, QString> live = liveCells(updated);
    for (const char* name : {"result", "color", "state", "queue", "score", "etime", "mem"})
        QVERIFY2(listed.value(name) == live.value(name),
                 qPrintable(QStringLiteral("%1: page \"%2\", live \"%3\"")
                                .arg(name, listed.value(name), live.value(name))));

    const QJsonArray fresh =
        liveAnswer(client, "ids=&since=0&id=bob", language).value("fresh").toArray();
    QCOMPARE(fresh.size(), 1);
    QCOMPARE(liveCells(fresh.at(0).toObject()), listed);
    // The verdict a view withholds is withheld in both.
    const bool english = language == "en";
    if (View(view) == View::FrozenOther)
        QCOMPARE(listed.value("result"), english ? QString("Frozen") : QString("已封榜"));
    else if (View(view) == View::Olympiad)
        QCOMPARE(listed.value("result"), english ? QString("Received") : QString("已收到"));
    if (View(view) == View::FrozenOther || View(view) == View::Olympiad)
        QCOMPARE(listed.value("score"), QString());
}

QTEST_GUILESS_MAIN(TestStatusCells)
#include "tst_statuscells.moc"
