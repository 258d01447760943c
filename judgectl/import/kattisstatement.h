#ifndef JUDGECTL_KATTISSTATEMENT_H
#define JUDGECTL_KATTISSTATEMENT_H

#include "importedproblem.h"

#include <QString>
#include <QStringList>

class PackageDir;

// The statement of an ICPC/Kattis package: statement/ (newer versions) or
// problem_statement/ (legacy), files problem.<language>.<md|html|tex> or
// problem.<md|html|tex>. Markdown and HTML win over LaTeX; among them
// Chinese, then English, then a file without language, then the others
// in name order. A LaTeX-only statement becomes plain text, with a warning.
class KattisStatement
{
public:
    KattisStatement(const PackageDir& dir, QStringList* warnings);

    // The statement, and the title its LaTeX gives (empty otherwise).
    bool read(Statement* statement, QString* latexTitle, QString* error) const;
    // The language of the chosen statement file, to pick the matching name.
    QString language() const { return m_language; }

private:
    QString chooseFile() const;
    bool readFormatted(const QString& relative, Statement* statement, QString* error) const;
    bool readLatex(const QString& relative, Statement* statement, QString* latexTitle,
                   QString* error) const;

    const PackageDir& m_dir;
    QStringList* m_warnings;
    mutable QString m_language;
};

#endif // JUDGECTL_KATTISSTATEMENT_H
