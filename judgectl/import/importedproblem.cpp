/*
 * Test-name prefixes and sample escaping shared by every package reader.
 */
#include "importedproblem.h"

QString TestNames::sample(const QString& stem)
{
    return QStringLiteral("samples/") + stem;
}

QString TestNames::secret(const QString& stem)
{
    return QStringLiteral("tests/") + stem;
}

QString sampleHtml(const QByteArray& text)
{
    // Decoded as UTF-8 before escaping.
    return QString::fromUtf8(text).toHtmlEscaped();
}
