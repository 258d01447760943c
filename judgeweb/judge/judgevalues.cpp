/*
 * Defines the values shared by the pages and turns the contest settings group into the
 * contest-rule globals. loadContestRules accepts a null settings object, which gives every rule
 * its default. A value that is out of range or unreadable falls back to its default, except the
 * registration policy, which falls back to closed.
 */
#include "judgevalues.h"

#include <QSettings>

#include "settingskeys.h"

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
RegistrationPolicy registrationPolicy = RegistrationPolicy::Open;

namespace {

RegistrationPolicy readRegistration(const QSettings* contest)
{
    namespace Keys = SettingsKeys;
    const QString value =
        contest ? contest->value(QLatin1String(Keys::registration)).toString().trimmed()
                : QString();
    // A value that is empty after trimming means open, as does " open " with spaces around it.
    if (value.isEmpty() || value == QLatin1String(Keys::registrationOpen))
        return RegistrationPolicy::Open;
    if (value == QLatin1String(Keys::registrationClosed))
        return RegistrationPolicy::Closed;
    if (value == QLatin1String(Keys::registrationBeforeMatch))
        return RegistrationPolicy::BeforeMatch;
    qWarning("config.ini: [contest] registration=%s is none of %s, %s, %s: registration is closed",
             qPrintable(value), Keys::registrationOpen, Keys::registrationClosed,
             Keys::registrationBeforeMatch);
    return RegistrationPolicy::Closed;
}

} // namespace

void loadContestRules(const QSettings* contest)
{
    strictContestRules = contest && contest->value(QStringLiteral("strictRules"), false).toBool();
    // toInt on a non-numeric value gives 0, which the next line treats as unset.
    const int size = contest ? contest->value(QStringLiteral("maxProgramSize"), 0).toInt() : 0;
    // No size, or none that a program could have, is the default.
    maxProgramSize = size > 0 ? size : defaultMaxProgramSize;
    bool ok = false;
    const int penalty = contest ? contest->value(QStringLiteral("penaltyMinutes")).toInt(&ok)
                                : defaultPenaltyMinutes;
    // A missing or non-numeric key leaves ok false, and so does a null contest; e.g. 1500 or -3
    // also give 20.
    penaltyMinutes = ok && penalty >= 0 && penalty <= 1000 ? penalty : defaultPenaltyMinutes;
    compileErrorPenalty =
        contest && contest->value(QStringLiteral("compileErrorPenalty"), false).toBool();
    registrationPolicy = readRegistration(contest);
}
