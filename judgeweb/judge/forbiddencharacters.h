#ifndef FORBIDDENCHARACTERS_H
#define FORBIDDENCHARACTERS_H

#include <QString>

// The characters a user name may not contain, each exactly once. Kept as
// data so the list can be read and amended without touching the check.
const QString& forbiddenUserNameCharacters();

#endif // FORBIDDENCHARACTERS_H
