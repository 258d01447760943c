/*
 * Recognises images by the signature bytes at their start, wraps bytes in base64 data: URIs and
 * classifies src attributes as inline or remote. Callers treat an empty imageType as "cannot be
 * embedded".
 */
#include "datauri.h"

QString DataUri::imageType(const QByteArray& bytes, const QString& fileName)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("image/png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("image/jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    // WebP needs both the RIFF start and its tag at offset 8. Data too short for that gives fewer
    // than four bytes from mid(), which does not match.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    if (bytes.startsWith("BM"))
        return QStringLiteral("image/bmp");
    // SVG is text and has no fixed signature. Only the first 1024 bytes, trimmed of leading
    // whitespace, are checked, and only for a name ending in .svg.
    const QByteArray head = bytes.left(1024).trimmed();
    if (fileName.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)
        && (head.startsWith("<svg") || head.startsWith("<?xml") || head.startsWith("<!--")))
        return QStringLiteral("image/svg+xml");
    return QString();
}

QString DataUri::make(const QByteArray& bytes, const QString& type)
{
    // Base64 output is plain ASCII, so converting it from Latin-1 loses nothing.
    return QStringLiteral("data:") + type + QStringLiteral(";base64,")
           + QString::fromLatin1(bytes.toBase64());
}

bool DataUri::isInline(const QString& src)
{
    return src.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

bool DataUri::isRemote(const QString& src)
{
    // "//" counts as remote because a protocol-relative address is fetched by the browser too.
    return src.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
           || src.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)
           || src.startsWith(QLatin1String("//"));
}
