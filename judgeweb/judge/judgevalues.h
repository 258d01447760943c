#ifndef JUDGE_JUDGEVALUES_H
#define JUDGE_JUDGEVALUES_H

#include "guardedtext.h"

#include <QByteArray>

#include <atomic>

class QSettings;

// Values the pages share. The first four are copied from judgeSettings by
// start-up before the listener exists and are only read afterwards.
extern QByteArray adminName;    // UTF-8 user name of the administrator
extern QByteArray databaseName; // SQLite file name, UTF-8
extern int matchMode;
extern int intervalSeconds;

// The contest rules of config.ini, group "contest", read by start-up
// before the listener exists (loadContestRules) and only read afterwards:
//   strictRules     false: anyone submits any time to any problem (the
//                   default); true: programs only while a match runs and
//                   only for its problems, problems hidden until the first
//                   start, standings and status minutes counting only what
//                   was submitted since the start. The administrator is
//                   not bound by them.
//   maxProgramSize  bytes of the largest program taken (262144; a value
//                   that is not a positive number means the default)
//   penaltyMinutes  minutes of penalty per wrong try in the accepted-or-
//                   not contest (20); a match keeps the value of its start
//   compileErrorPenalty  whether a compile error counts as a wrong try
//                   (false); likewise kept by each match
extern bool strictContestRules;
extern int maxProgramSize;
extern int penaltyMinutes;
//   registration    open (the default), closed, or before-match
//                   (SettingsKeys): who may register on the pages. A value
//                   that is none of these closes registration, with a
//                   warning: a mistyped value never opens it.
extern bool compileErrorPenalty;
enum class RegistrationPolicy { Open, Closed, BeforeMatch };
extern RegistrationPolicy registrationPolicy;
void loadContestRules(const QSettings* contest);

// The match state: written by the administrator's side-panel request on
// one connection thread while every other page reads it.
extern std::atomic<bool> matchStarted;
extern GuardedText matchStartTime; // decimal ms since the epoch, or empty

#endif // JUDGE_JUDGEVALUES_H
