/*
 * Sets up the process for the fuzz targets and checks their inputs. initialize runs once per
 * process: it installs a handler that drops every Qt message except fatal ones, then creates the
 * application object. require turns a broken property into an abort, which the fuzzer records as a
 * crash for that input. loopRepeatsSafely only reads the template text, so callers can ask it
 * before running a loop.
 */
#include "fuzzsupport.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

namespace {

void discardMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // A fatal message still has to end the run, and visibly.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

void initialize(int* argc, char*** argv)
{
    // Makes a second call a no-op, so the handler is installed and the application object created
    // only once.
    if (QCoreApplication::instance())
        return;
    // Installed before the application object exists, so messages from its construction are
    // already dropped.
    qInstallMessageHandler(discardMessage);
    // Lives for the whole run, like the application object of the server.
    new QCoreApplication(*argc, *argv);
}

void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "property violated: %s\n", what);
    // Aborting rather than returning makes the fuzzer keep this input as a crash.
    std::abort();
}

bool loopRepeatsSafely(const QString& text, const QString& name)
{
    // A brace in the name would itself form or split tags, so such names are never multiplied.
    if (name.contains(QLatin1Char('{')) || name.contains(QLatin1Char('}')))
        return false;
    const QString start = QStringLiteral("{loop %1}").arg(name);
    const QString end = QStringLiteral("{end %1}").arg(name);
    if (text.count(start) != 1 || text.count(end) != 1)
        return false;
    const int bodyStart = text.indexOf(start) + start.size();
    // Searching from bodyStart gives -1 when the end tag lies before the start tag.
    const int bodyEnd = text.indexOf(end, bodyStart);
    if (bodyEnd < 0)
        return false;
    bool open = false;
    // Each '{' must be closed by a '}' before the next '{'. For example, "{x}{y}" passes, while
    // "{{x}}", a lone "x}" and a trailing "{" all fail.
    for (int i = bodyStart; i < bodyEnd; ++i) {
        if (text.at(i) == QLatin1Char('{')) {
            if (open)
                return false;
            open = true;
        } else if (text.at(i) == QLatin1Char('}')) {
            if (!open)
                return false;
            open = false;
        }
    }
    return !open;
}

} // namespace fuzzsupport
