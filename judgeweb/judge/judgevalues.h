#ifndef JUDGE_JUDGEVALUES_H
#define JUDGE_JUDGEVALUES_H

#include "guardedtext.h"

#include <QByteArray>

#include <atomic>

// Values the pages share. The first four are copied from judgeSettings by
// start-up before the listener exists and are only read afterwards.
extern QByteArray adminName;    // UTF-8 user name of the administrator
extern QByteArray databaseName; // SQLite file name, UTF-8
extern int matchMode;
extern int intervalSeconds;

// The match state: written by the administrator's side-panel request on
// one connection thread while every other page reads it.
extern std::atomic<bool> matchStarted;
extern GuardedText matchStartTime; // decimal ms since the epoch, or empty

#endif // JUDGE_JUDGEVALUES_H
