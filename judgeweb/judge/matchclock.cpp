#include "matchclock.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSaveFile>

#include "judgevalues.h"

MatchClock& MatchClock::instance()
{
    static MatchClock clock;
    return clock;
}

void MatchClock::setClock(tarnvik::Clock clock)
{
    QMutexLocker locker(&m_lock);
    m_clock = std::move(clock);
}

qint64 MatchClock::now() const
{
    QMutexLocker locker(&m_lock);
    return m_clock();
}

void MatchClock::setStateFile(const QString& path)
{
    QMutexLocker locker(&m_lock);
    m_stateFile = path;
}

bool MatchClock::load(QString* error)
{
    QMutexLocker locker(&m_lock);
    if (m_stateFile.isEmpty() || !QFile::exists(m_stateFile))
        return true;
    QFile file(m_stateFile);
    QJsonParseError parseError{};
    const QJsonDocument document = file.open(QIODevice::ReadOnly)
                                       ? QJsonDocument::fromJson(file.readAll(), &parseError)
                                       : QJsonDocument();
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("%1: not a match state (%2)")
                         .arg(m_stateFile,
                              file.isOpen() ? parseError.errorString() : file.errorString());
        return false;
    }
    const QJsonObject state = document.object();
    MatchPlan plan;
    plan.startMs = qint64(state.value(QStringLiteral("start")).toDouble());
    plan.running = state.value(QStringLiteral("running")).toBool() && plan.startMs > 0;
    plan.endMs = qint64(state.value(QStringLiteral("end")).toDouble());
    plan.freezeMs = qint64(state.value(QStringLiteral("freeze")).toDouble());
    plan.freezeLifted = state.value(QStringLiteral("freezeLifted")).toBool();
    m_plan = plan;
    publish(m_plan);
    return true;
}

bool MatchClock::start(qint64 startMs, qint64 endMs, qint64 freezeMs)
{
    QMutexLocker locker(&m_lock);
    MatchPlan plan;
    plan.running = true;
    plan.startMs = startMs;
    plan.endMs = endMs > plan.startMs ? endMs : 0;
    plan.freezeMs =
        plan.endMs != 0 && freezeMs >= plan.startMs && freezeMs < plan.endMs ? freezeMs : 0;
    m_plan = plan;
    publish(m_plan);
    return save(m_plan);
}

bool MatchClock::end()
{
    QMutexLocker locker(&m_lock);
    m_plan = settledPlan();
    m_plan.running = false;
    publish(m_plan);
    return save(m_plan);
}

bool MatchClock::liftFreeze()
{
    QMutexLocker locker(&m_lock);
    m_plan.freezeLifted = true;
    return save(m_plan);
}

void MatchClock::reset()
{
    QMutexLocker locker(&m_lock);
    m_plan = MatchPlan();
    publish(m_plan);
}

bool MatchClock::isRunning()
{
    // The common case reads one atomic flag and takes no lock.
    if (!matchStarted)
        return false;
    QMutexLocker locker(&m_lock);
    return settledPlan().running;
}

MatchPlan MatchClock::plan()
{
    QMutexLocker locker(&m_lock);
    return settledPlan();
}

bool MatchClock::scoreboardFrozen()
{
    QMutexLocker locker(&m_lock);
    const MatchPlan plan = settledPlan();
    return plan.freezeMs != 0 && !plan.freezeLifted && m_clock() >= plan.freezeMs;
}

MatchPlan MatchClock::settledPlan()
{
    // A test (or an older caller) may have set the published flag directly;
    // the flag is what the pages have been told.
    m_plan.running = matchStarted;
    if (m_plan.running && m_plan.endMs != 0 && m_clock() >= m_plan.endMs) {
        m_plan.running = false;
        publish(m_plan);
        save(m_plan);
    }
    return m_plan;
}

void MatchClock::publish(const MatchPlan& plan)
{
    matchStartTime = plan.startMs > 0 ? QString::number(plan.startMs) : QString();
    matchStarted = plan.running;
}

bool MatchClock::save(const MatchPlan& plan) const
{
    if (m_stateFile.isEmpty())
        return true;
    QJsonObject state;
    state.insert(QStringLiteral("running"), plan.running);
    state.insert(QStringLiteral("start"), double(plan.startMs));
    state.insert(QStringLiteral("end"), double(plan.endMs));
    state.insert(QStringLiteral("freeze"), double(plan.freezeMs));
    state.insert(QStringLiteral("freezeLifted"), plan.freezeLifted);
    QSaveFile file(m_stateFile);
    if (file.open(QIODevice::WriteOnly)
        && file.write(QJsonDocument(state).toJson(QJsonDocument::Compact)) >= 0 && file.commit())
        return true;
    qWarning("MatchClock: cannot write the match state to %s: %s", qPrintable(m_stateFile),
             qPrintable(file.errorString()));
    return false;
}

bool matchRunning()
{
    return MatchClock::instance().isRunning();
}

bool matchOver()
{
    const MatchPlan plan = MatchClock::instance().plan();
    return !plan.running && plan.startMs > 0;
}
