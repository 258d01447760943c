#include "judgevalues.h"

QByteArray adminName;
QByteArray databaseName;
int matchMode = 0;
int intervalSeconds = 0;

std::atomic<bool> matchStarted{false};
GuardedText matchStartTime;
