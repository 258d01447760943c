// Cookie splitting and parsing: incoming "Cookie" headers go through the
// splitter, "Set-Cookie" style texts through the parse constructor.

#include "fuzzsupport.h"

#include "httpcookie.h"

using tarnvik::HttpCookie;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // libFuzzer calls this once before any input; returning 0 lets fuzzing go on.
    fuzzsupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzsupport::bytes(data, size);

    int kept = 0;
    // Every split part must be non-empty, trimmed and quote-free. Dropping and trimming only
    // remove bytes, so the parts together can be no longer than the input.
    for (const QByteArray& part : HttpCookie::splitCSV(input)) {
        fuzzsupport::require(!part.isEmpty(), "empty parts are dropped");
        fuzzsupport::require(part == part.trimmed(), "parts are trimmed");
        fuzzsupport::require(!part.contains('"'), "quotes are removed");
        kept += part.size();
    }
    fuzzsupport::require(kept <= input.size(), "parts come from the source");

    // The same bytes are parsed as one cookie; its rendering must begin with name=value and end
    // with its version.
    const HttpCookie cookie(input);
    const QByteArray rendered = cookie.toByteArray();
    fuzzsupport::require(rendered.startsWith(cookie.getName() + '=' + cookie.getValue()),
                         "rendering starts with name and value");
    fuzzsupport::require(rendered.endsWith("; Version=" + QByteArray::number(cookie.getVersion())),
                         "rendering ends with the version");
    return 0;
}
