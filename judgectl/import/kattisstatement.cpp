#include "kattisstatement.h"

#include "latexstatement.h"
#include "packagefiles.h"
#include "statementconverter.h"
#include "statementsections.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct Candidate
{
    QString relative;
    QString language;
    bool latex = false;
};

// problem.md, problem.en.md, problem.zh.tex, ...
bool parseName(const QString& relative, Candidate* candidate)
{
    static const QRegularExpression name(
        QStringLiteral("^problem(?:\\.([A-Za-z]{2,3}(?:[-_][A-Za-z]+)?))?\\.(md|html|htm|tex)$"));
    const QRegularExpressionMatch match = name.match(QFileInfo(relative).fileName());
    if (!match.hasMatch())
        return false;
    *candidate =
        Candidate{relative, match.captured(1).toLower(), match.captured(2) == QLatin1String("tex")};
    return true;
}

int languageRank(const QString& language)
{
    if (language.startsWith(QLatin1String("zh")))
        return 0;
    if (language == QLatin1String("en"))
        return 1;
    if (language.isEmpty())
        return 2;
    return 3;
}

bool better(const Candidate& a, const Candidate& b)
{
    if (a.latex != b.latex)
        return !a.latex;
    if (languageRank(a.language) != languageRank(b.language))
        return languageRank(a.language) < languageRank(b.language);
    return a.relative < b.relative;
}

} // namespace

KattisStatement::KattisStatement(const PackageDir& dir, QStringList* warnings)
    : m_dir(dir),
      m_warnings(warnings)
{
}

QString KattisStatement::chooseFile() const
{
    QList<Candidate> candidates;
    for (const QString& folder :
         {QStringLiteral("statement"), QStringLiteral("problem_statement")}) {
        for (const QString& file : m_dir.filesBelow(folder)) {
            Candidate candidate;
            if (file.count(QLatin1Char('/')) == 1 && parseName(file, &candidate))
                candidates.append(candidate);
        }
    }
    if (candidates.isEmpty())
        return QString();
    std::sort(candidates.begin(), candidates.end(), better);
    m_language = candidates.first().language;
    return candidates.first().relative;
}

bool KattisStatement::read(Statement* statement, QString* latexTitle, QString* error) const
{
    const QString file = chooseFile();
    latexTitle->clear();
    if (file.isEmpty()) {
        *error = QStringLiteral("%1: no statement (statement/problem.<language>.md, or .html, .tex "
                                "in problem_statement/)")
                     .arg(m_dir.display(QString()));
        return false;
    }
    if (file.endsWith(QLatin1String(".tex")))
        return readLatex(file, statement, latexTitle, error);
    return readFormatted(file, statement, error);
}

bool KattisStatement::readFormatted(const QString& relative, Statement* statement,
                                    QString* error) const
{
    const StatementConverter converter(m_dir, m_warnings);
    QString content;
    QString html;
    StatementSections sections;
    if (!m_dir.readText(relative, &content, error)
        || !converter.toHtml(relative, *sourceFormatOf(relative), content, &html, error)
        || !splitStatementHtml(html, &sections, error)
        || !converter.description(relative, sections.description, &statement->description, error))
        return false;
    statement->input = converter.text(relative, sections.input);
    statement->output = converter.text(relative, sections.output);
    statement->hint = converter.text(relative, sections.hint);
    return true;
}

bool KattisStatement::readLatex(const QString& relative, Statement* statement, QString* latexTitle,
                                QString* error) const
{
    QString content;
    if (!m_dir.readText(relative, &content, error))
        return false;
    const LatexStatement fallback = latexFallback(content);
    *statement = fallback.statement;
    *latexTitle = fallback.title;
    m_warnings->append(QStringLiteral("%1: the statement exists only as LaTeX, which is not "
                                      "typeset; it is stored as plain text (add "
                                      "statement/problem.<language>.md for a formatted one)")
                           .arg(m_dir.display(relative)));
    return true;
}
