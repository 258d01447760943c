#include "judgevalues.h"

#include <QSettings>

QByteArray adminName;
QByteArray databaseName;
int matchMode = 0;
int intervalSeconds = 0;

std::atomic<bool> matchStarted{false};
GuardedText matchStartTime;

namespace {

constexpr int defaultMaxProgramSize = 256 * 1024;
constexpr int defaultPenaltyMinutes = 20;

} // namespace

bool strictContestRules = false;
int maxProgramSize = defaultMaxProgramSize;
int penaltyMinutes = defaultPenaltyMinutes;
bool compileErrorPenalty = false;

void loadContestRules(const QSettings* contest)
{
    strictContestRules = contest && contest->value(QStringLiteral("strictRules"), false).toBool();
    const int size = contest ? contest->value(QStringLiteral("maxProgramSize"), 0).toInt() : 0;
    // No size, or none that a program could have, is the default.
    maxProgramSize = size > 0 ? size : defaultMaxProgramSize;
    bool ok = false;
    const int penalty = contest ? contest->value(QStringLiteral("penaltyMinutes")).toInt(&ok)
                                : defaultPenaltyMinutes;
    penaltyMinutes = ok && penalty >= 0 && penalty <= 1000 ? penalty : defaultPenaltyMinutes;
    compileErrorPenalty =
        contest && contest->value(QStringLiteral("compileErrorPenalty"), false).toBool();
}
