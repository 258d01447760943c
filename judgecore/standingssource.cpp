/*
 * Feeds Standings from the database: rulesOf builds the rules from a match record, and load reads
 * the match's submissions from table solution. Stored times are local-time text in whole seconds.
 * load turns the window into that text so SQL narrows the rows, then converts each row's time back
 * to ms through an HourCache, while Standings applies the exact bounds.
 */
#include "standingssource.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

const QString storedFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Reading a local time takes a lock inside Qt's time-zone code; the rows
// of one match share few hours, so the start of each hour is converted
// once and the minutes and seconds are added.
class HourCache
{
public:
    bool msOf(const QString& text, qint64* ms)
    {
        // Only text shaped exactly like the stored format takes the cached path; anything else is
        // parsed in full.
        if (text.size() != 19 || text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
            return slowMsOf(text, ms);
        bool minuteOk = false;
        bool secondOk = false;
        const int minute = text.midRef(14, 2).toInt(&minuteOk);
        const int second = text.midRef(17, 2).toInt(&secondOk);
        // Bad digits, or a minute or second above 59, reject the row without a full parse.
        if (!minuteOk || !secondOk || minute > 59 || second > 59)
            return false;
        // The 13-character prefix is the date and hour, parsed once per new hour; after that,
        // minute 05 and second 30 add 330000 ms to it.
        const QString hour = text.left(13);
        auto found = m_hours.constFind(hour);
        if (found == m_hours.constEnd()) {
            qint64 hourMs = 0;
            if (!slowMsOf(hour + QStringLiteral(":00:00"), &hourMs))
                return false;
            found = m_hours.insert(hour, hourMs);
        }
        *ms = found.value() + (minute * 60 + second) * qint64(1000);
        return true;
    }

    static bool slowMsOf(const QString& text, qint64* ms)
    {
        // Parses as local time; on failure *ms is left unchanged.
        const QDateTime at = QDateTime::fromString(text, storedFormat);
        if (!at.isValid())
            return false;
        *ms = at.toMSecsSinceEpoch();
        return true;
    }

private:
    QHash<QString, qint64> m_hours;
};

// The list holds only digits, commas and minus signs, so it can go straight into the SQL text.
QString numberList(const QList<int>& numbers)
{
    QStringList texts;
    for (const int n : numbers)
        texts << QString::number(n);
    return texts.join(QLatin1Char(','));
}

} // namespace

Standings::Rules StandingsSource::rulesOf(const MatchRecord& record, const QString& administrator,
                                          bool frozenView)
{
    Standings::Rules rules;
    rules.mode = record.mode;
    rules.problems = record.problems;
    rules.startMs = record.startMs;
    rules.endMs = record.endMs();
    rules.penaltyMinutes = record.penaltyMinutes;
    rules.compileErrorPenalty = record.compileErrorPenalty;
    rules.administrator = administrator;
    // The freeze applies only to a frozen view of a match whose freeze time is set and not lifted;
    // countNothing stays false.
    if (frozenView && record.freezeMs != 0 && !record.freezeLifted)
        rules.frozenFromMs = record.freezeMs;
    return rules;
}

bool StandingsSource::storedTimeMs(const QString& text, qint64* ms)
{
    return HourCache::slowMsOf(text, ms);
}

QString StandingsSource::storedTime(qint64 ms)
{
    // The format drops the milliseconds, which matches secondOf in Standings.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(storedFormat);
}

QString StandingsSource::windowFrom(const Standings::Rules& rules)
{
    return rules.startMs == 0 ? QString() : storedTime(rules.startMs);
}

// For example, an end 400 ms past second s gives s+1, so a row stored at s still passes the query,
// and Standings then compares it with endMs exactly.
QString StandingsSource::windowBefore(const Standings::Rules& rules)
{
    // Stored times are whole seconds: one before the end is earlier than
    // the end's second rounded up.
    return rules.endMs == 0 ? QString() : storedTime((rules.endMs + 999) / 1000 * 1000);
}

bool StandingsSource::load(QSqlQuery& query, const Standings::Rules& rules,
                           QVector<Standings::Submission>* rows, QString* error)
{
    rows->clear();
    // Nothing to load returns success with no rows; this also keeps an empty "in ()" list out of
    // the SQL.
    if (rules.countNothing || rules.problems.isEmpty())
        return true;
    QString sql = QStringLiteral("select id, uid, pid, result, score, submitime from solution"
                                 " where pid in (%1)")
                      .arg(numberList(rules.problems));
    const QString from = windowFrom(rules);
    const QString before = windowBefore(rules);
    // Comparing the text works because the fixed-width, zero-padded format sorts in time order.
    if (!from.isEmpty())
        sql += QStringLiteral(" and submitime >= :from");
    if (!before.isEmpty())
        sql += QStringLiteral(" and submitime < :before");
    query.prepare(sql + QStringLiteral(" order by id"));
    if (!from.isEmpty())
        query.bindValue(QStringLiteral(":from"), from);
    if (!before.isEmpty())
        query.bindValue(QStringLiteral(":before"), before);
    if (!query.exec()) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    HourCache hours;
    while (query.next()) {
        Standings::Submission s;
        if (!hours.msOf(query.value(5).toString(), &s.submittedMs))
            continue; // no time, no place in a match
        s.id = query.value(0).toLongLong();
        s.user = query.value(1).toString();
        s.problem = query.value(2).toInt();
        s.result = query.value(3).toInt();
        s.score = query.value(4).toInt();
        rows->append(s);
    }
    // finish releases the result set so the same query object can be used again.
    query.finish();
    return true;
}
