#ifndef JUDGECTL_STATEMENTSECTIONS_H
#define JUDGECTL_STATEMENTSECTIONS_H

#include <QString>

#include <optional>

// The four parts the problem page shows: the description, the input and
// output formats and the hints.
enum class StatementPart { Description, Input, Output, Hint };

// The part a statement heading opens ("Input", "Output format", "Notes",
// "输入格式", "提示", ...); nullopt for any other heading, which stays
// inside the part it appears in.
std::optional<StatementPart> partOfHeading(const QString& heading);

// A one-document statement cut at its headings; HTML each.
struct StatementSections
{
    QString description;
    QString input;
    QString output;
    QString hint;
};

// Cuts statement HTML before each heading that opens a part; the heading
// itself is dropped (the page prints its own). What precedes the first such
// heading is the description.
bool splitStatementHtml(const QString& html, StatementSections* sections, QString* error);

#endif // JUDGECTL_STATEMENTSECTIONS_H
