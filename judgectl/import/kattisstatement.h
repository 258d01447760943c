#ifndef JUDGECTL_KATTISSTATEMENT_H
#define JUDGECTL_KATTISSTATEMENT_H

#include "importedproblem.h"

#include <QString>
#include <QStringList>

class PackageDir;

// The statement of an ICPC/Kattis package: statement/ (newer versions) or
// problem_statement/ (legacy), files problem.<language>.<md|html|tex|pdf>
// or problem.<md|html|tex|pdf>, and a lone problem.pdf at the root. The
// language comes first (StatementLanguage); within a language Markdown and
// HTML win over LaTeX, and LaTeX over PDF. A LaTeX statement is converted
// for the common subset (latexstatement.h); what could not be converted is
// named in a warning. A PDF statement is kept as it is, for the page to
// embed.
class KattisStatement
{
public:
    KattisStatement(const PackageDir& dir, const QString& language, QStringList* warnings);

    // The statement, and the title its LaTeX gives (empty otherwise).
    bool read(Statement* statement, QString* latexTitle, QString* error) const;
    // The language of the chosen statement file, to pick the matching name.
    QString language() const { return m_language; }

private:
    QString chooseFile() const;
    bool readFormatted(const QString& relative, Statement* statement, QString* error) const;
    bool readLatex(const QString& relative, Statement* statement, QString* latexTitle,
                   QString* error) const;
    QString imageFile(const QString& folder, const QString& name) const;

    const PackageDir& m_dir;
    QString m_wanted;
    QStringList* m_warnings;
    mutable QString m_language;
};

#endif // JUDGECTL_KATTISSTATEMENT_H
