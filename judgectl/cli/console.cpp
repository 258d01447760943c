#include "console.h"

#include <QTextStream>

#include <cstdio>

namespace {

struct Utf8Stream
{
    explicit Utf8Stream(FILE* file)
        : stream(file)
    {
        stream.setCodec("UTF-8");
    }
    QTextStream stream;
};

} // namespace

QTextStream& Console::out()
{
    static Utf8Stream out(stdout);
    return out.stream;
}

QTextStream& Console::err()
{
    static Utf8Stream err(stderr);
    return err.stream;
}

// Standard output is flushed first, so both streams interleave in the
// order things happened when they go to one terminal.
void Console::error(const QString& message)
{
    out().flush();
    err() << "judgectl: " << message << Qt::endl;
}

void Console::warning(const QString& message)
{
    out().flush();
    err() << "warning: " << message << Qt::endl;
}

void Console::note(const QString& message)
{
    out().flush();
    err() << message << Qt::endl;
}
