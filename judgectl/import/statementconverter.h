#ifndef JUDGECTL_STATEMENTCONVERTER_H
#define JUDGECTL_STATEMENTCONVERTER_H

#include <QString>
#include <QStringList>

#include <optional>

class PackageDir;

// The formats a statement file of a package may have.
enum class SourceFormat { Markdown, Html, Text };

// By the file's extension: .md, .html/.htm, .txt.
std::optional<SourceFormat> sourceFormatOf(const QString& fileName);

// Turns the statement files of a package into what the page shows: HTML
// for the description, with images as data: URIs; text for the other parts.
class StatementConverter
{
public:
    StatementConverter(const PackageDir& dir, QStringList* warnings);

    // The file's content as HTML: Markdown converted, text escaped.
    bool toHtml(const QString& relative, SourceFormat format, const QString& content, QString* html,
                QString* error) const;
    // Description HTML: the images of the file (relative to its folder) inlined.
    bool description(const QString& relative, const QString& html, QString* result,
                     QString* error) const;
    // Text of a part; images cannot be shown there and are reported.
    QString text(const QString& relative, const QString& html) const;

    // Reads and converts one file for the given use.
    bool descriptionFile(const QString& relative, QString* result, QString* error) const;
    bool textFile(const QString& relative, QString* result, QString* error) const;

private:
    const PackageDir& m_dir;
    QStringList* m_warnings;
};

#endif // JUDGECTL_STATEMENTCONVERTER_H
