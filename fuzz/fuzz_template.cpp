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
        if (repetitions > 1 && !fuzzsupport::loopRepeatsSafely(page, name))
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
