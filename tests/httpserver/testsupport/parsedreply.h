#ifndef TESTS_HTTPSERVER_PARSEDREPLY_H
#define TESTS_HTTPSERVER_PARSEDREPLY_H

#include <QByteArray>
#include <QList>
#include <QPair>

// One HTTP reply as received, split into status line, headers and body.
struct ParsedReply
{
    QByteArray statusLine;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Every value of a header, in arrival order; the name in any case.
    QList<QByteArray> values(const QByteArray& name) const;
    // The first value of a header, or empty.
    QByteArray value(const QByteArray& name) const;

    // Splits the raw bytes of one reply (headers end at the empty line).
    static ParsedReply parse(const QByteArray& raw);
};

#endif // TESTS_HTTPSERVER_PARSEDREPLY_H
