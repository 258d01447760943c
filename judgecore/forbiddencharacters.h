#ifndef JUDGECORE_FORBIDDENCHARACTERS_H
#define JUDGECORE_FORBIDDENCHARACTERS_H

#include <QString>

// The characters a user name may not contain, each exactly once. Kept as
// data so the list can be read and amended without touching the check.
const QString& forbiddenUserNameCharacters();

#endif // JUDGECORE_FORBIDDENCHARACTERS_H
