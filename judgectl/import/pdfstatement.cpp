/*
 * Finds and reads PDF statements: parseName accepts the file names, choose collects candidates
 * from the given folders and the package root and keeps the one StatementLanguage ranks best for
 * the wanted language, and read loads it after checking its header.
 */
#include "pdfstatement.h"

#include "packagefiles.h"
#include "statementlanguage.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace PdfStatement {

bool parseName(const QString& relative, QString* language)
{
    // Matches "problem.pdf", "problem.en.pdf" or "problem.pt-BR.pdf": a two- or three-letter code
    // with an optional suffix after "-" or "_", in any letter case; the capture is lowercased, so
    // "problem.EN.pdf" gives "en".
    static const QRegularExpression name(
        QStringLiteral("^problem(?:\\.([A-Za-z]{2,3}(?:[-_][A-Za-z]+)?))?\\.pdf$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = name.match(QFileInfo(relative).fileName());
    if (!match.hasMatch())
        return false;
    *language = match.captured(1).toLower();
    return true;
}

QString choose(const PackageDir& dir, const QStringList& folders, const QString& wanted,
               QString* language)
{
    QStringList candidates;
    for (const QString& folder : folders) {
        for (const QString& file : dir.filesBelow(folder)) {
            QString ignored;
            // Exactly one slash keeps only files directly in the folder, such as
            // "statement/problem.pdf", not those in a sub-folder.
            if (file.count(QLatin1Char('/')) == 1 && parseName(file, &ignored))
                candidates << file;
        }
    }
    if (dir.isFile(QStringLiteral("problem.pdf")))
        candidates << QStringLiteral("problem.pdf");
    QString best;
    // One past the rank of other languages, so the first candidate always beats the start; a lower
    // rank is better.
    int bestRank = StatementLanguage::othersRank + 1;
    for (const QString& file : qAsConst(candidates)) {
        QString fileLanguage;
        parseName(file, &fileLanguage);
        const int rank = StatementLanguage::rank(fileLanguage, wanted);
        // Candidates come in name order: the first of a rank wins, and
        // among other languages the first by name.
        if (rank < bestRank) {
            best = file;
            bestRank = rank;
            *language = fileLanguage;
        }
    }
    return best;
}

bool read(const PackageDir& dir, const QString& relative, QByteArray* pdf, QString* error)
{
    if (!dir.readBytes(relative, pdf, error))
        return false;
    if (!pdf->startsWith("%PDF-")) {
        *error = QStringLiteral("%1: not a PDF file (it does not begin with \"%PDF-\")")
                     .arg(dir.display(relative));
        return false;
    }
    return true;
}

} // namespace PdfStatement
