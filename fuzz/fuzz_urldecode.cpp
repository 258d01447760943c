// URL decoding, compared with a plain one-pass decoder: "+" is a space and
// each valid %XX escape is one byte, never decoded a second time.

#include "fuzzsupport.h"

#include "httprequest.h"

using tarnvik::HttpRequest;

namespace {

int hexDigit(char c)
{
    const QByteArray digits("0123456789abcdef");
    const int at = digits.indexOf(char(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c));
    return c == '\0' ? -1 : at;
}

QByteArray referenceDecode(const QByteArray& source)
{
    QByteArray out;
    for (int i = 0; i < source.size(); ++i) {
        const char c = source.at(i);
        if (c == '%' && i + 2 < source.size() && hexDigit(source.at(i + 1)) >= 0
            && hexDigit(source.at(i + 2)) >= 0) {
            out.append(char(hexDigit(source.at(i + 1)) * 16 + hexDigit(source.at(i + 2))));
            i += 2;
        } else {
            out.append(c == '+' ? ' ' : c);
        }
    }
    return out;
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
    const QByteArray decoded = HttpRequest::urlDecode(input);
    fuzzsupport::require(decoded.size() <= input.size(), "decoding never grows");
    fuzzsupport::require(decoded == referenceDecode(input), "same as the one-pass decoder");
    return 0;
}
