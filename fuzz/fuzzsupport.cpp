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
    if (QCoreApplication::instance())
        return;
    qInstallMessageHandler(discardMessage);
    // Lives for the whole run, like the application object of the server.
    new QCoreApplication(*argc, *argv);
}

void require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

} // namespace fuzzsupport
