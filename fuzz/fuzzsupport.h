#ifndef FUZZ_FUZZSUPPORT_H
#define FUZZ_FUZZSUPPORT_H

#include <QByteArray>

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

} // namespace fuzzsupport

#endif // FUZZ_FUZZSUPPORT_H
