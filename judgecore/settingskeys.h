#ifndef JUDGECORE_SETTINGSKEYS_H
#define JUDGECORE_SETTINGSKEYS_H

#include <QString>

// Names and defaults of the judge settings store, shared by its readers
// (the web server, the judge) and its one writer (the organiser's tool).
// The store is Qt's native per-user settings for organisation "Plumex" and
// application "OrvakOJ": on Linux the INI file
// $XDG_CONFIG_HOME/Plumex/OrvakOJ.conf (default ~/.config/...).
namespace SettingsKeys {

inline const char* const organisation = "Plumex";
inline const char* const organisationDomain = "plumex.com";
inline const char* const application = "OrvakOJ";

// Group "General".
inline const char* const generalGroup = "General";
inline const char* const admin = "admin";
inline const char* const database = "database";
inline const char* const matchMode = "match_mode";
inline const char* const intervalSecond = "interval_second";
inline const char* const maxJudgingThreads = "max_judging_threads";
inline const char* const windowRect = "window_rect";
inline const char* const mainSplit = "mainSplit";
inline const char* const dataSplit = "dataSplit";
inline const char* const padSplit = "padSplit";
inline const char* const problemVis = "problemVis";

inline const char* const defaultAdmin = "Tavrenok";
inline const char* const defaultDatabase = "test.db";
constexpr int defaultMatchMode = 2;
constexpr int defaultIntervalSecond = 20;
constexpr int defaultMaxJudgingThreads = 1;

// Group "Compiler": "size" entries numbered from 0, each "<n>/<field>",
// and "valid", the entry numbers the pages offer, in order.
inline const char* const compilerGroup = "Compiler";
inline const char* const compilerCount = "size";
inline const char* const offeredCompilers = "valid";
inline const char* const compilerName = "name";
inline const char* const compilerLocation = "location";
inline const char* const compilerSourceExtension = "sourceExtension";
inline const char* const compilerArguments = "arguments";
inline const char* const compilerType = "type";
inline const char* const compilerRun = "run";
inline const char* const compilerOutput = "output";
inline const char* const compilerCheck = "check";
inline const char* const compilerSourceName = "sourceName";
inline const char* const compilerProcesses = "processes";
inline const char* const compilerCompileSeconds = "compileSeconds";

// "<number>/<field>" within group "Compiler".
inline QString compilerKey(int number, const char* field)
{
    return QString::number(number) + QLatin1Char('/') + QLatin1String(field);
}

// judgeweb's own config.ini, group "contest": who may make an account on
// the registration page (judgectl makes accounts whatever it says).
//   open          anyone, any time (the default)
//   closed        nobody
//   before-match  anyone until a match starts; nobody while it runs
inline const char* const contestGroup = "contest";
inline const char* const registration = "registration";
inline const char* const registrationOpen = "open";
inline const char* const registrationClosed = "closed";
inline const char* const registrationBeforeMatch = "before-match";

} // namespace SettingsKeys

#endif // JUDGECORE_SETTINGSKEYS_H
