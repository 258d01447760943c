/*
 * Splits one raw reply once into status line, header pairs and body, then answers header lookups
 * by a linear, case-insensitive scan of the stored pairs.
 */
#include "parsedreply.h"

QList<QByteArray> ParsedReply::values(const QByteArray& name) const
{
    QList<QByteArray> found;
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            found.append(header.second);
    }
    return found;
}

QByteArray ParsedReply::value(const QByteArray& name) const
{
    // A header that never arrived gives an empty list, and value(0) on it gives an empty array.
    return values(name).value(0);
}

ParsedReply ParsedReply::parse(const QByteArray& raw)
{
    ParsedReply reply;
    const int end = raw.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = raw.left(end).split('\n');
    reply.statusLine = lines.value(0).trimmed();
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // A line without a colon gets colon -1, so its value is the whole trimmed line.
        reply.headers.append({lines[i].left(colon), lines[i].mid(colon + 1).trimmed()});
    }
    // With no blank line, end is -1 and the body is left empty.
    reply.body = end < 0 ? QByteArray() : raw.mid(end + 4);
    return reply;
}
