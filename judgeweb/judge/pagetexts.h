#ifndef JUDGE_PAGETEXTS_H
#define JUDGE_PAGETEXTS_H

#include <QString>

// Every text the server itself writes into a page (everything else comes
// from the template files, one file per language) is held here once, in
// both languages, so a page never mixes the two: the English pages get
// English verdicts, headers, messages and refusals, the Chinese pages the
// texts they have always had.

// The languages the shipped pages are written in.
enum class PageLanguage { Chinese, English };

// The language of a page, told by the name under which its template was
// found: the plain templates ("status") and their Chinese variants
// ("status-zh_CN") are Chinese, every other variant ("status-en",
// "status-en_GB") is read as English, the language of the other twins.
PageLanguage languageOfTemplate(const QString& localizedName);

// A short tag for keys of caches that hold language-dependent output.
QChar languageTag(PageLanguage language);

// The texts. Where a text takes values, "%1" and "%2" mark them (QString::arg).
enum class PageText {
    // A request refused (the title), and why: from another site.
    RefusedTitle,
    CrossSiteMessage,
    // An action that only a form of the pages may send, sent otherwise.
    PostOnlyMessage,
    // Too many failed logins: %1 the seconds to wait.
    LoginLockedTitle,
    LoginLockedMessage,
    // An account the organiser disabled (judgectl user disable): its login
    // is refused; a submission of a session that judgectl ended meanwhile
    // (disabled, removed, a new password) is not stored.
    AccountDisabledTitle,
    AccountDisabledMessage,
    SessionEndedMessage,
    // Submissions: %1 KB, %2 bytes.
    ProgramTooLong,
    MatchNotRunning,
    MatchEnded,
    ProblemNotInMatch,
    // The verdict cells of a submission the visitor may not read yet.
    Received,
    Frozen,
    // %1 the place in the queue.
    QueuePlace,
    JudgeOnline,
    JudgeOffline,
    NoSuchSubmission,
    // The program view's table of results per test.
    TestResults,
    TestName,
    TestVerdict,
    TestTime,
    TestMemory,
    TestMessage,
    TestSample, // marks a sample test
    TestResultsSamplesOnly,
    // A statement given as PDF on the problem page.
    PdfStatement,
    PdfOpen,
    PdfNotShown,
    // The administrator's rejudge button.
    RejudgeOnlyAdministrator,
    Rejudged,
    NotRejudged,
    UnknownLanguage,
    // Results withheld in a running olympiad-mode match.
    StatusWithheld,
    StandingsWithheld,
    // The standings table's headers.
    StandingsRank,
    StandingsName,
    StandingsSolved,
    StandingsScore,
    StandingsTime,
    // Matches: one that does not exist, and the state of each in the list.
    NoSuchMatch,
    MatchStateRunning,
    MatchStateEnded,
    ResultsOnlyAdministrator,
    // The side panel.
    Administrator,
    ControlLength, // %1 the longest match in minutes
    ControlFreeze,
    ControlNotice, // %1 the longest notice in characters
    ControlStore,
    // Registration.
    NameAllowedCharacters,
    NameEmpty,
    NameIllegalCharacter,
    NameInvisibleCharacter,
    NameTooLong, // %1 the most characters, %2 those typed
    NameLikeAdministrator,
    NameLikeExisting,
    // Registration refused by [contest] registration: closed, or
    // before-match while a match runs.
    RegistrationClosedTitle,
    RegistrationClosedMessage,
    RegistrationMatchStartedMessage,
    NameExists,
    PasswordEmpty,
    PasswordZeroByte,
    PasswordMismatch,
    CharacterAt, // %1 the position, %2 the character as shown
    CharacterSpace,
    CharacterFullWidthSpace,
    CharacterInvisible, // %1 its code point, U+XXXX
    CharacterQuoted,    // %1 the character
    // Keep last: the number of texts.
    Count
};

// The text in the language.
QString pageText(PageText text, PageLanguage language);

// The name of a result code in the language; empty for a code without one.
QString resultName(int code, PageLanguage language);

#endif // JUDGE_PAGETEXTS_H
