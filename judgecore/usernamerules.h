#ifndef JUDGECORE_USERNAMERULES_H
#define JUDGECORE_USERNAMERULES_H

#include <QString>

// The rules a user name follows wherever accounts are made: on the
// registration page and by the organiser's tool.

// True when the name contains any character user names may not have: the
// punctuation and symbols of the original rule, and anything else that is
// not a letter, digit or mark (emoji, other symbols, U+FFFD, unassigned
// code points).
bool isIllegalUserName(const QString& name);

// The most characters (Unicode code points) a user name may have.
constexpr int maxUserNameLength = 32;

// Why a name cannot be a new account's, in the order the rules are tried.
enum class UserNameProblem {
    None,
    Empty,
    // One of the characters of isIllegalUserName.
    IllegalCharacter,
    // A control, format or line/paragraph separator character (Unicode
    // categories Cc, Cf, Zl, Zp): tabs, line breaks, zero-width characters,
    // bidirectional overrides; or one that shows as nothing
    // (Lookalike::isBlank: fillers, joiners, variation selectors, spaces
    // such as the no-break space). They hide what a name really is.
    InvisibleCharacter,
    TooLong,
    // The administrator's name once invisible characters are removed and
    // letters folded (case, full-width forms), or a name with its
    // confusable skeleton (Lookalike): a look-alike of it.
    LikeAdministrator,
};

// The first rule the name breaks. An empty adminName checks no
// look-alike (the organiser's own tool makes the administrator's account).
UserNameProblem userNameProblem(const QString& name, const QString& adminName);

// The character an IllegalCharacter or InvisibleCharacter problem is about,
// so a form can name it: the first forbidden one, or else the first
// invisible one. position counts characters (code points) from 0; it is -1
// when the name has neither.
struct UserNameCharacter
{
    int position = -1;
    uint codePoint = 0;
};
UserNameCharacter badUserNameCharacter(const QString& name);

#endif // JUDGECORE_USERNAMERULES_H
