/*
 * Turns a package's statement files into page content. sourceFormatOf picks the format from the
 * extension, and toHtml brings the content to HTML. description then inlines the images for the
 * description part, while text flattens HTML for the other parts and adds a warning about images
 * it drops. descriptionFile and textFile chain reading, converting and finishing, and stop at the
 * first failing step with its error set. m_dir is held by reference, so the PackageDir must
 * outlive the converter.
 */
#include "statementconverter.h"

#include "htmlfragment.h"
#include "markdown.h"
#include "packagefiles.h"

#include <QFileInfo>

namespace {

QString folderOf(const QString& relative)
{
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    // "statements/en.md" gives "statements"; a file at the package root gives an empty folder.
    return slash < 0 ? QString() : relative.left(slash);
}

QString withoutFinalLineBreaks(QString text)
{
    // Both characters are removed so that CRLF endings go too: "a\r\n" becomes "a". Line breaks
    // inside the text are kept.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

} // namespace

std::optional<SourceFormat> sourceFormatOf(const QString& fileName)
{
    // The suffix is lowercased, so "A.MD" counts as Markdown. Only the last suffix counts.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("md") || suffix == QLatin1String("markdown"))
        return SourceFormat::Markdown;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return SourceFormat::Html;
    if (suffix == QLatin1String("txt"))
        return SourceFormat::Text;
    return std::nullopt;
}

StatementConverter::StatementConverter(const PackageDir& dir, QStringList* warnings)
    : m_dir(dir),
      m_warnings(warnings)
{
}

bool StatementConverter::toHtml(const QString& relative, SourceFormat format,
                                const QString& content, QString* html, QString* error) const
{
    // HTML passes through unchanged and text is escaped; Markdown breaks out to the converter call
    // below.
    switch (format) {
    case SourceFormat::Html:
        *html = content;
        return true;
    case SourceFormat::Text:
        *html = StatementHtml::fromText(content);
        return true;
    case SourceFormat::Markdown:
        break;
    }
    if (!Markdown::toHtml(content, html)) {
        *error = QStringLiteral("%1: the Markdown converter failed").arg(m_dir.display(relative));
        return false;
    }
    return true;
}

bool StatementConverter::description(const QString& relative, const QString& html, QString* result,
                                     QString* error) const
{
    // The resolver gets the file's folder, so an image named in "statements/en.md" is looked up
    // below "statements".
    return StatementHtml::inlineImages(html, m_dir.imageResolver(folderOf(relative), relative),
                                       result, error);
}

QString StatementConverter::text(const QString& relative, const QString& html) const
{
    int images = 0;
    const QString text = StatementHtml::toText(html, &images);
    // A warning is added only when the flattening left out at least one image.
    if (images > 0)
        m_warnings->append(QStringLiteral("%1: the page shows this part as text; %2 image(s) left "
                                          "out (put images into the description)")
                               .arg(m_dir.display(relative))
                               .arg(images));
    return text;
}

bool StatementConverter::descriptionFile(const QString& relative, QString* result,
                                         QString* error) const
{
    QString content;
    QString html;
    const std::optional<SourceFormat> format = sourceFormatOf(relative);
    if (!format) {
        *error = QStringLiteral("%1: not a .md, .html or .txt file").arg(m_dir.display(relative));
        return false;
    }
    // The && chain stops at the first step that fails, and that step has already set the error.
    return m_dir.readText(relative, &content, error)
           && toHtml(relative, *format, content, &html, error)
           && description(relative, html, result, error);
}

bool StatementConverter::textFile(const QString& relative, QString* result, QString* error) const
{
    QString content;
    const std::optional<SourceFormat> format = sourceFormatOf(relative);
    if (!format) {
        *error = QStringLiteral("%1: not a .md, .html or .txt file").arg(m_dir.display(relative));
        return false;
    }
    if (!m_dir.readText(relative, &content, error))
        return false;
    // Plain text is kept as written, apart from trailing line breaks, instead of being escaped to
    // HTML and flattened back.
    if (*format == SourceFormat::Text) {
        *result = withoutFinalLineBreaks(content);
        return true;
    }
    QString html;
    if (!toHtml(relative, *format, content, &html, error))
        return false;
    *result = text(relative, html);
    return true;
}
