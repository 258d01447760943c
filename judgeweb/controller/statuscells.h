#ifndef CONTROLLER_STATUSCELLS_H
#define CONTROLLER_STATUSCELLS_H

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "pagetexts.h"

class VerdictPolicy;
struct SubmissionState;

// One submission as the status list reads it, from a row of the list or
// from the state the live updates look up (which leaves title, language
// and problem empty: an update changes the verdict cells only).
struct StatusEntry
{
    int id = 0;
    QByteArray user;
    QByteArray problemId;
    QByteArray problemTitle;
    int language = 0;
    int result = 0;
    QByteArray submitTime; // "yyyy-MM-dd hh:mm:ss", local time
    QByteArray score;
    QByteArray time;   // milliseconds
    QByteArray memory; // bytes
    int queuePosition = 0;

    // The entry at base of the flat list of status rows (StatusRow).
    static StatusEntry fromRow(const QList<QByteArray>& values, int base);
    static StatusEntry fromState(const SubmissionState& state);
};

// What one row of the status list shows, cell by cell. The status page
// fills its template with these and the live updates send them, so a row
// reads the same whether the page was loaded or updated, and a verdict
// withheld from the visitor (a running olympiad, a frozen scoreboard) is
// withheld in one place for both.
struct StatusCells
{
    QString row; // "mine" for the visitor's own submission, else empty
    QString id;
    QString problemId;
    QString problemTitle;
    QString language;     // the compiler's name
    bool program = false; // the visitor may open the program
    QString user;
    QString result;
    QString color;
    bool verdictShown = false; // else result and colour only say it is withheld
    QString state;             // "pending" while the judge may still change it, else "final"
    QString queue;
    QString score;
    QString runTime;
    QString memory;
    QString minute;    // match minute, or "-"
    QString submitted; // the stored time, or empty where times are not shown

    // The language cell as the page shows it: the name, or a link to the
    // program for those who may open it.
    QString languageHtml() const;
    // For the live updates: the verdict cells, or every cell. A withheld
    // verdict sends no score, time, memory or queue place at all.
    QJsonObject verdictJson() const;
    QJsonObject rowJson() const;
};

StatusCells statusCells(const StatusEntry& entry, const VerdictPolicy& policy,
                        PageLanguage language);

#endif // CONTROLLER_STATUSCELLS_H
