#ifndef CONTROLLER_VERDICTPOLICY_H
#define CONTROLLER_VERDICTPOLICY_H

#include <QByteArray>
#include <QString>

// How much of one submission's verdict a visitor sees.
enum class VerdictView {
    Shown,    // result, score, time and memory
    Received, // an own submission in a running NOI-mode match: received, no verdict
    Frozen,   // another contestant's submission made after the scoreboard froze
};

// The visitor's rights over the submissions of the status list, the live
// updates and the program view, read once from the match state per request.
// The administrator sees everything; a contestant sees every verdict except
// those the running NOI-mode match withholds and those of others made
// since the scoreboard froze, and opens only their own programs.
class VerdictPolicy
{
public:
    VerdictPolicy(bool admin, const QByteArray& visitor);

    // A running NOI-mode match: the contestant's list holds only their own
    // submissions, without verdicts.
    bool listWithheld() const { return m_withheld; }
    VerdictView viewOf(const QByteArray& submitter, const QString& submitTime) const;
    bool mayOpenProgram(const QByteArray& submitter) const;
    // Of a shown verdict's tests: the administrator sees every test with
    // the checker's message; a contestant sees every test outside the
    // strict contest rules (training) and only the samples under them,
    // never the checker's message.
    bool seesEveryTest() const;
    bool seesCheckerMessages() const { return m_admin; }
    bool isOwn(const QByteArray& submitter) const;

private:
    bool m_admin;
    QByteArray m_visitor;
    bool m_withheld;
    QString m_frozenFrom; // local "yyyy-MM-dd hh:mm:ss"; empty when not frozen
};

#endif // CONTROLLER_VERDICTPOLICY_H
