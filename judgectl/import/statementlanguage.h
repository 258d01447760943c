#ifndef JUDGECTL_STATEMENTLANGUAGE_H
#define JUDGECTL_STATEMENTLANGUAGE_H

#include <QString>

// Which of a package's statement languages the page shows: the one the
// organiser asked for, else Chinese, then English, then a file without
// language, then the others. One order for every statement format, so a
// package's Markdown, LaTeX and PDF files compete alike.
namespace StatementLanguage {

// "en" matches "en", "en-US" and "en_GB".
bool same(const QString& language, const QString& wanted);

// 0 (best) … othersRank; equal ranks of different languages go by name.
int rank(const QString& language, const QString& wanted);
constexpr int othersRank = 4;

} // namespace StatementLanguage

#endif // JUDGECTL_STATEMENTLANGUAGE_H
