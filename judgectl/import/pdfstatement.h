#ifndef JUDGECTL_PDFSTATEMENT_H
#define JUDGECTL_PDFSTATEMENT_H

#include <QByteArray>
#include <QString>
#include <QStringList>

class PackageDir;

// Statements given as PDF files: problem.pdf or problem.<language>.pdf
// directly in one of a package's statement folders, and a lone problem.pdf
// at the package root (as some systems pack it).
namespace PdfStatement {

// The language a statement file's name gives ("problem.en.pdf": "en",
// "problem.pdf": empty); false when the name is no PDF statement's.
bool parseName(const QString& relative, QString* language);

// The PDF statement to show among those in the folders and at the root, by
// StatementLanguage's order; empty when there is none.
QString choose(const PackageDir& dir, const QStringList& folders, const QString& wanted,
               QString* language);

// The file's bytes; a file that does not begin as a PDF does is refused,
// so the page never hands a browser anything else as a PDF.
bool read(const PackageDir& dir, const QString& relative, QByteArray* pdf, QString* error);

} // namespace PdfStatement

#endif // JUDGECTL_PDFSTATEMENT_H
