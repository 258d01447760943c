/*
 * Chooses one statement file of a Kattis package and fills a Statement from it. chooseFile
 * collects candidates from statement/ and problem_statement/, direct children only, plus a root
 * problem.pdf. It sorts them with Ranking and stores the winner's language in the mutable
 * m_language, so language() is meaningful only after read has run. read then dispatches on the
 * extension. A PDF goes to PdfStatement. LaTeX goes through convertLatex, with imageFile resolving
 * figures next to the file. Markdown or HTML goes through StatementConverter and
 * splitStatementHtml into description, input, output and hint.
 */
#include "kattisstatement.h"

#include "latexstatement.h"
#include "packagefiles.h"
#include "pdfstatement.h"
#include "statementconverter.h"
#include "statementlanguage.h"
#include "statementsections.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// How well the page shows a format: text it can lay out, then LaTeX it
// converts, then a PDF it can only embed.
enum class Format { Text, Latex, Pdf };

// One statement file: its path relative to the package, its lowercased language (empty when the
// name has none), and its format.
struct Candidate
{
    QString relative;
    QString language;
    Format format = Format::Text;
};

// problem.md, problem.en.md, problem.zh.tex, problem.en.pdf, ...
bool parseName(const QString& relative, Candidate* candidate)
{
    // The language is two or three letters with an optional region, so problem.pt-BR.md gives
    // "pt-br" and problem.md gives "". The pattern is matched against the file name only and is
    // case-sensitive.
    static const QRegularExpression name(
        QStringLiteral("^problem(?:\\.([A-Za-z]{2,3}(?:[-_][A-Za-z]+)?))?\\.(md|html|htm|tex)$"));
    QString language;
    // PDF names are checked first and follow PdfStatement's own rules.
    if (PdfStatement::parseName(relative, &language)) {
        *candidate = Candidate{relative, language, Format::Pdf};
        return true;
    }
    const QRegularExpressionMatch match = name.match(QFileInfo(relative).fileName());
    if (!match.hasMatch())
        return false;
    *candidate =
        Candidate{relative, match.captured(1).toLower(),
                  match.captured(2) == QLatin1String("tex") ? Format::Latex : Format::Text};
    return true;
}

// The statement to show: by language first, so an English LaTeX statement
// wins over a Swedish Markdown one; then the format the page shows best.
struct Ranking
{
    QString wanted;

    // A strict ordering for std::sort. It compares language rank first, then the languages
    // themselves when both fall in the catch-all rank, then format in declaration order Text <
    // Latex < Pdf, then path. The final path comparison makes the choice independent of the order
    // in which the directory lists files.
    bool operator()(const Candidate& a, const Candidate& b) const
    {
        const int rankA = StatementLanguage::rank(a.language, wanted);
        const int rankB = StatementLanguage::rank(b.language, wanted);
        if (rankA != rankB)
            return rankA < rankB;
        // For example, with no language wanted, de and sv both land in the catch-all rank, and de
        // wins alphabetically.
        if (rankA == StatementLanguage::othersRank && a.language != b.language)
            return a.language < b.language;
        if (a.format != b.format)
            return a.format < b.format;
        return a.relative < b.relative;
    }
};

QString folderOf(const QString& relative)
{
    // Only LaTeX statements use this, and those always lie inside a statement folder, so a slash
    // is present.
    return relative.left(relative.lastIndexOf(QLatin1Char('/')));
}

} // namespace

// The wanted language is trimmed and lowercased once, to compare with the lowercased candidate
// languages.
KattisStatement::KattisStatement(const PackageDir& dir, const QString& language,
                                 QStringList* warnings)
    : m_dir(dir),
      m_wanted(language.trimmed().toLower()),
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
    // Some systems pack a lone PDF statement at the package root.
    Candidate root;
    if (m_dir.isFile(QStringLiteral("problem.pdf"))
        && parseName(QStringLiteral("problem.pdf"), &root))
        candidates.append(root);
    if (candidates.isEmpty())
        return QString();
    std::sort(candidates.begin(), candidates.end(), Ranking{m_wanted});
    // m_language is mutable, so this const method can record the choice for language().
    m_language = candidates.first().language;
    // The warning appears only when a language was asked for and the winner's language differs
    // from it.
    if (!m_wanted.isEmpty() && !StatementLanguage::same(m_language, m_wanted))
        m_warnings->append(QStringLiteral("%1: no statement in the language \"%2\"; %3 is used")
                               .arg(m_dir.display(QString()), m_wanted,
                                    m_dir.display(candidates.first().relative)));
    return candidates.first().relative;
}

bool KattisStatement::read(Statement* statement, QString* latexTitle, QString* error) const
{
    const QString file = chooseFile();
    // The title is cleared up front, so Markdown, HTML and PDF statements report an empty LaTeX
    // title.
    latexTitle->clear();
    if (file.isEmpty()) {
        *error = QStringLiteral("%1: no statement (statement/problem.<language>.md, or .html, .tex "
                                "in problem_statement/, or .pdf in either)")
                     .arg(m_dir.display(QString()));
        return false;
    }
    // parseName's pattern accepts only lowercase tex, so a case-sensitive test suffices for .tex.
    // Any other non-PDF candidate is md, html or htm.
    if (file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        statement->pdfLanguage = m_language;
        return PdfStatement::read(m_dir, file, &statement->pdf, error);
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
    // Each step runs only if the previous one succeeded: read the text, convert it to HTML, split
    // it into sections, then convert the description.
    if (!m_dir.readText(relative, &content, error)
        || !converter.toHtml(relative, *sourceFormatOf(relative), content, &html, error)
        || !splitStatementHtml(html, &sections, error)
        || !converter.description(relative, sections.description, &statement->description, error))
        return false;
    // The input, output and hint sections go through text(), which has no failure path.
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
    const QString folder = folderOf(relative);
    // Images named by the LaTeX are looked up in the statement's own folder.
    const LatexStatement latex = convertLatex(
        content, [this, &folder](const QString& name) { return imageFile(folder, name); });
    const StatementConverter converter(m_dir, m_warnings);
    if (!converter.description(relative, latex.description, &statement->description, error))
        return false;
    statement->input = converter.text(relative, latex.input);
    statement->output = converter.text(relative, latex.output);
    statement->hint = converter.text(relative, latex.hint);
    *latexTitle = latex.title;
    // Unconverted constructs are reported in one warning per statement, listed once each.
    if (!latex.unconverted.isEmpty())
        m_warnings->append(
            QStringLiteral("%1: not converted from LaTeX (their text is kept as "
                           "written): %2")
                .arg(m_dir.display(relative), latex.unconverted.join(QStringLiteral(", "))));
    return true;
}

// An image a LaTeX statement names, often without its extension: the file
// beside the statement that the page can show.
QString KattisStatement::imageFile(const QString& folder, const QString& name) const
{
    // The formats the page can show, in the order they are tried.
    static const QStringList shown = {QStringLiteral("png"),  QStringLiteral("jpg"),
                                      QStringLiteral("jpeg"), QStringLiteral("gif"),
                                      QStringLiteral("svg"),  QStringLiteral("webp")};
    // A name containing ".." is refused, so lookups never climb out of the statement folder.
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return QString();
    const QString suffix = QFileInfo(name).suffix().toLower();
    QStringList candidates;
    // A name that already carries a shown extension is tried as written first, then with each
    // extension appended. For example, "fig" tries fig.png, fig.jpg and so on, and "fig.png" tries
    // itself first. The result is relative to the folder, as the img src needs.
    if (shown.contains(suffix))
        candidates << name;
    for (const QString& extension : shown)
        candidates << name + QLatin1Char('.') + extension;
    for (const QString& candidate : qAsConst(candidates)) {
        if (m_dir.isFile(folder + QLatin1Char('/') + candidate))
            return candidate;
    }
    return QString();
}
