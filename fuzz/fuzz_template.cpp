// The three template operations on arbitrary template texts.
//
// Input: the template text (UTF-8) up to the first zero byte, then one
// operation per line:
//   v<name> <value>     setVariable
//   c<name> <0|1>       setCondition
//   l<name> <digit>     loop with that many repetitions (0..9)
// A name ends at the first blank; at most 16 operations run.

#include "fuzzsupport.h"

#include "template.h"

#include <QList>

using tarnvik::Template;

namespace {

constexpr int maxOperations = 16;
constexpr int maxTextLength = 8192;

// True when repeating the loop body cannot create new loop tags of the same
// name: one start and one end tag, and a body whose braces close before they
// open again. Each expansion pass works on the whole text, so a body that
// holds, or can assemble across copies, its own start or end tag is expanded
// again by the same call and grows with the power of the repetitions — a
// property of the template language for hand-written templates, not a
// defect, so the fuzzer only multiplies bodies for which it cannot happen
// and runs every other loop with at most one repetition.
bool repeatsSafely(const QString& text, const QString& name)
{
    if (name.contains(QLatin1Char('{')) || name.contains(QLatin1Char('}')))
        return false;
    const QString start = QStringLiteral("{loop %1}").arg(name);
    const QString end = QStringLiteral("{end %1}").arg(name);
    if (text.count(start) != 1 || text.count(end) != 1)
        return false;
    const int bodyStart = text.indexOf(start) + start.size();
    const int bodyEnd = text.indexOf(end, bodyStart);
    if (bodyEnd < 0)
        return false;
    bool open = false;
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

void apply(Template& page, const QByteArray& line)
{
    if (line.isEmpty())
        return;
    const int blank = line.indexOf(' ');
    const QString name = QString::fromUtf8(line.mid(1, blank < 0 ? -1 : blank - 1));
    const QByteArray argument = blank < 0 ? QByteArray() : line.mid(blank + 1);
    switch (line.at(0)) {
    case 'v':
        page.setVariable(name, QString::fromUtf8(argument));
        break;
    case 'c':
        page.setCondition(name, argument.startsWith('1'));
        break;
    case 'l': {
        int repetitions = argument.isEmpty() ? 0 : qBound(0, argument.at(0) - '0', 9);
        if (repetitions > 1 && !repeatsSafely(page, name))
            repetitions = 1;
        page.loop(name, repetitions);
        break;
    }
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzsupport::bytes(data, size);
    const int split = input.indexOf('\0');
    const QByteArray text = split < 0 ? input : input.left(split);
    const QList<QByteArray> operations =
        split < 0 ? QList<QByteArray>() : input.mid(split + 1).split('\n');

    Template page(QString::fromUtf8(text), QStringLiteral("fuzz"));
    page.enableWarnings(operations.size() % 2 == 0);
    int done = 0;
    for (const QByteArray& operation : operations) {
        if (done++ == maxOperations || page.text().size() > maxTextLength)
            break;
        const int before = page.text().size();
        apply(page, operation);
        // Conditions only ever remove text.
        if (operation.startsWith('c'))
            fuzzsupport::require(page.text().size() <= before, "a condition never grows the text");
    }
    return 0;
}
