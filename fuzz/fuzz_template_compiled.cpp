// Template's compiled path against the passes over the whole text.
//
// Every operation runs on a Template (which fills variables and conditions
// through its compiled form whenever it can) and on TemplatePasses (the
// reference algorithm); after each one both must report the same count and
// the same warnings, and the texts must be equal.
//
// The input is read as choices, so that the fuzzer meets tags whose names
// the operations use, stray braces that can join into new tags, and values
// and names with and without braces:
//   byte 0         bit 0: compare the texts after every operation (else at
//                  the end only); bit 1: warnings on
//   then pieces    a count, then that many pieces of template text (a
//                  table of tags and fragments, or a run of characters
//                  from a small alphabet)
//   then up to 24 operations: kind, name, and value, condition or count.

#include "fuzzsupport.h"

#include "template.h"
#include "templatepasses.h"

#include <QStringList>

using tarnvik::Template;
using tarnvik::TemplatePasses;

namespace {

constexpr int maxOperations = 24;
constexpr int maxTextLength = 16384;

QStringList capturedMessages;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedMessages << message;
}

const char* const pieces[] = {
    "{x}",      "{y}",       "{x.a}",      "{x0.a}",     "{x1.a}",    "{if x}",     "{ifnot x}",
    "{else x}", "{end x}",   "{loop x}",   "{if y}",     "{else y}",  "{end y}",    "{ifnot y}",
    "{if x.a}", "{end x.a}", "{else x.a}", "{loop x.a}", "{if x0.a}", "{end x0.a}", "{V}",
    "{a V b}",  "{",         "}",          "{ ",         " }",        "{if ",       "{end ",
    "x}",       "{x.",       "a",          "b",          " ",         "<td>",       "</td>",
    "\n",       "{}",        "{{x}}",      "{ {x} }",    "{if x}{",   "}{end x}",
};
const char* const names[] = {"x",     "y", "x.a",  "x0.a", "x1.a", "V",
                             "a V b", "",  "if x", "{x}",  "x}"};
const char* const values[] = {"",    "V",   "a",      "x",       " V ",   "a V b",   "if x",
                              "x.a", "{x}", "{if x}", "{end x}", "}",     "{",       "<b>V</b>",
                              "{y}", "a}",  "{a",     "0",       "end x", "\xC3\xA4"};
const char alphabet[] = "{}{} xya.0ifendlopV";

// Reads the input as a stream of choices; past its end every choice is 0.
class Choices
{
public:
    Choices(const uint8_t* data, size_t size)
        : m_data(data),
          m_size(size)
    {
    }

    int next(int range)
    {
        const int byte = m_at < m_size ? m_data[m_at] : 0;
        ++m_at;
        return range > 0 ? byte % range : 0;
    }
    bool exhausted() const { return m_at >= m_size; }

    template<typename T, size_t N>
    QString pick(T (&table)[N])
    {
        return QString::fromUtf8(table[next(int(N))]);
    }

    // A run of up to 15 characters of the alphabet.
    QString run()
    {
        QString text;
        for (int length = next(16); length > 0; --length)
            text += QLatin1Char(alphabet[next(int(sizeof(alphabet) - 1))]);
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

QString templateText(Choices& choices)
{
    QString text;
    for (int count = choices.next(48); count > 0; --count)
        text += choices.next(5) == 0 ? choices.run() : choices.pick(pieces);
    return text;
}

struct Outcome
{
    int count;
    QStringList messages;
};

template<typename Operation>
Outcome observe(Operation operation)
{
    capturedMessages.clear();
    const int count = operation();
    return Outcome{count, capturedMessages};
}

void runOperation(Choices& choices, Template& compiled, TemplatePasses& passes)
{
    const int kind = choices.next(8);
    const QString name = choices.next(4) == 0 ? choices.run() : choices.pick(names);
    Outcome ours;
    Outcome theirs;
    if (kind < 4) {
        const QString value = choices.next(4) == 0 ? choices.run() : choices.pick(values);
        ours = observe([&] { return compiled.setVariable(name, value); });
        theirs = observe([&] { return passes.setVariable(name, value); });
    } else if (kind < 7) {
        const bool value = choices.next(2) == 1;
        ours = observe([&] { return compiled.setCondition(name, value); });
        theirs = observe([&] { return passes.setCondition(name, value); });
    } else {
        int repetitions = choices.next(6) - 1;
        if (repetitions > 1 && !fuzzsupport::loopRepeatsSafely(passes.text(), name))
            repetitions = 1;
        ours = observe([&] { return compiled.loop(name, repetitions); });
        theirs = observe([&] { return passes.loop(name, repetitions); });
    }
    fuzzsupport::require(ours.count == theirs.count, "both ways count the same");
    fuzzsupport::require(ours.messages == theirs.messages, "both ways warn the same");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::initialize(argc, argv);
    qInstallMessageHandler(captureMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Choices choices(data, size);
    const int flags = choices.next(4);
    const bool compareEveryStep = flags & 1;
    const QString text = templateText(choices);

    Template compiled(text, QStringLiteral("fuzz"));
    TemplatePasses passes(text, QStringLiteral("fuzz"));
    compiled.enableWarnings(flags & 2);
    passes.enableWarnings(flags & 2);
    for (int done = 0; done < maxOperations && !choices.exhausted(); ++done) {
        if (passes.text().size() > maxTextLength)
            break;
        runOperation(choices, compiled, passes);
        if (compareEveryStep)
            fuzzsupport::require(compiled.text() == passes.text(), "both ways give the same text");
    }
    fuzzsupport::require(compiled.text() == passes.text(), "both ways give the same text");
    return 0;
}
