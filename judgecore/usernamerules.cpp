#include "usernamerules.h"

#include "forbiddencharacters.h"

#include <QSet>

namespace {

const QSet<QChar>& forbiddenSet()
{
    static const QSet<QChar> set = [] {
        QSet<QChar> chars;
        for (const QChar c : forbiddenUserNameCharacters())
            chars.insert(c);
        return chars;
    }();
    return set;
}

} // namespace

bool isIllegalUserName(const QString& name)
{
    // Every forbidden character lies in the Basic Multilingual Plane, so a
    // surrogate half of the name can never match one of them by accident.
    const QSet<QChar>& forbidden = forbiddenSet();
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return true;
    }
    return false;
}
