/*
 * Renders Markdown to HTML in three steps: footnotes are first rewritten into plain Markdown and
 * HTML, then MathSpans shields the formulas while md4c renders the UTF-8 bytes, and finally the
 * formulas are put back into the output.
 */
#include "markdown.h"

#include "markdownfootnotes.h"
#include "mathspans.h"

#include <md4c-html.h>

namespace {

// md4c delivers the HTML in pieces through this callback, and each piece is appended to the
// QByteArray passed as its user data.
void appendOutput(const MD_CHAR* text, MD_SIZE size, void* buffer)
{
    static_cast<QByteArray*>(buffer)->append(text, int(size));
}

} // namespace

bool Markdown::toHtml(const QString& markdown, QString* html)
{
    MathSpans formulas;
    const QByteArray source = formulas.protect(MarkdownFootnotes::resolve(markdown)).toUtf8();
    QByteArray output;
    const unsigned parserFlags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH;
    // On a nonzero result *html is left unchanged.
    if (md_html(source.constData(), MD_SIZE(source.size()), appendOutput, &output, parserFlags,
                MD_HTML_FLAG_SKIP_UTF8_BOM)
        != 0)
        return false;
    *html = formulas.restore(QString::fromUtf8(output));
    return true;
}
