#ifndef JUDGECORE_USERNAMERULES_H
#define JUDGECORE_USERNAMERULES_H

#include <QString>

// The rules a user name follows wherever accounts are made: on the
// registration page and by the organiser's tool.

// True when the name contains any character user names may not have.
bool isIllegalUserName(const QString& name);

#endif // JUDGECORE_USERNAMERULES_H
