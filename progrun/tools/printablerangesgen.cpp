// Writes the table of printable Unicode code points as Qt's character data
// defines them (QChar::isPrint), as a C++ array of inclusive ranges.
//
// progrun reproduces the quoting of Qt's debug stream in its messages
// without linking Qt at run time; generating the table from the Qt it is
// built against keeps the two in step.

#include <QChar>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 1;
    std::fprintf(out, "// Generated at build time by printablerangesgen from QChar::isPrint.\n");
    std::fprintf(out, "static const unsigned int printableRanges[][2] = {\n");
    const uint last = 0x10FFFF;
    uint first = 0;
    bool inRange = false;
    for (uint code = 0; code <= last + 1; ++code) {
        const bool printable = code <= last && QChar::isPrint(code);
        if (printable && !inRange) {
            first = code;
            inRange = true;
        } else if (!printable && inRange) {
            std::fprintf(out, "    {0x%X, 0x%X},\n", first, code - 1);
            inRange = false;
        }
    }
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
