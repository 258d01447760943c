#ifndef JUDGECTL_MARKDOWN_H
#define JUDGECTL_MARKDOWN_H

#include <QString>

namespace Markdown {

// CommonMark (with tables and strikethrough) to HTML through md4c. Raw
// HTML in the source is kept: statements are written by the organiser.
// Formulas in $…$ and $$…$$ come through as written (see MathSpans).
// False only when the converter itself fails.
bool toHtml(const QString& markdown, QString* html);

} // namespace Markdown

#endif // JUDGECTL_MARKDOWN_H
