#ifndef JUDGECTL_OWNFORMATWRITER_H
#define JUDGECTL_OWNFORMATWRITER_H

#include <QString>
#include <QStringList>

struct ProblemRow;

// Writes a stored problem as a folder of the own format, so that importing
// the folder again gives the same problem: the description as
// statement/description.html, the other parts as .txt (the page shows them
// as text), every test under samples/ or tests/ by its name, the checker's
// files under checker/, and order.txt when the order or the weights differ
// from what the folder alone would give.
namespace OwnFormatWriter {

// The folder must not exist or be empty.
bool write(const ProblemRow& row, const QString& directory, QStringList* warnings, QString* error);

} // namespace OwnFormatWriter

#endif // JUDGECTL_OWNFORMATWRITER_H
