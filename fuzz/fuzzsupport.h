#ifndef FUZZ_FUZZSUPPORT_H
#define FUZZ_FUZZSUPPORT_H

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

// Creates the application object once and silences Qt's message output:
// the code under test warns about every malformed input, and printing those
// warnings would cost more than the parsing itself.
void initialize(int* argc, char*** argv);

// The fuzzer's input as a byte string, without copying.
inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
}

// Stops the run with a report when a property that must hold for every
// input does not; the fuzzer records the input as a crash.
void require(bool condition, const char* what);

// True when repeating the body of the template loop `name` in `text` cannot
// create new loop tags of the same name: one start and one end tag, and a
// body whose braces close before they open again. Each expansion pass works
// on the whole text, so a body that holds, or can assemble across copies,
// its own start or end tag is expanded again by the same call and grows with
// the power of the repetitions — a property of the template language for
// hand-written templates, not a defect, so the template fuzzers only
// multiply bodies for which it cannot happen and run every other loop with
// at most one repetition.
bool loopRepeatsSafely(const QString& text, const QString& name);

} // namespace fuzzsupport

#endif // FUZZ_FUZZSUPPORT_H
