/*
 * Computes confusable skeletons through one process-wide ICU spoof checker and classifies code
 * points as blank or symbol-like. LookalikeNames indexes existing account names by skeleton, so
 * that a new name can be checked against all of them with one hash lookup.
 */
#include "lookalike.h"

#include <unicode/uchar.h>
#include <unicode/uspoof.h>

#include <memory>
#include <vector>

namespace {

struct SpoofCheckerClose
{
    void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// One checker for the process: opening one reads ICU's confusables data;
// the skeleton is a const operation, safe from every thread at once.
const USpoofChecker* spoofChecker()
{
    // If ICU fails to open the checker, this yields a null checker once and keeps it for the life
    // of the process. skeleton() then falls back to the NFKC text.
    static const std::unique_ptr<USpoofChecker, SpoofCheckerClose> checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* opened = uspoof_open(&status);
        if (U_FAILURE(status)) {
            qWarning("Lookalike: ICU's spoof checker cannot be opened: %s", u_errorName(status));
            uspoof_close(opened);
            opened = nullptr;
        }
        return std::unique_ptr<USpoofChecker, SpoofCheckerClose>(opened);
    }();
    return checker.get();
}

} // namespace

QString Lookalike::skeleton(const QString& original)
{
    const QString text = original.normalized(QString::NormalizationForm_KC);
    const USpoofChecker* checker = spoofChecker();
    // An empty text, or a missing checker, returns the normalised text unchanged.
    if (text.isEmpty() || !checker)
        return text;
    // This relies on QString's UTF-16 units matching ICU's UChar, so the text is passed to ICU
    // without copying.
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    // A skeleton is rarely longer than its text; the first call says so
    // when it is.
    std::vector<UChar> buffer(size_t(text.size()) * 2 + 8);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uspoof_getSkeleton(checker, 0, source, text.size(), buffer.data(),
                                        int32_t(buffer.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // The extra unit leaves room for ICU's terminating zero. The status must be reset, because
        // ICU calls do nothing when they are given a failure status.
        buffer.resize(size_t(length) + 1);
        status = U_ZERO_ERROR;
        length = uspoof_getSkeleton(checker, 0, source, text.size(), buffer.data(),
                                    int32_t(buffer.size()), &status);
    }
    // Any other failure falls back to the normalised text, which is not a skeleton.
    if (U_FAILURE(status))
        return text;
    // Only "length" units are taken; any terminator or unused space in the buffer is dropped.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), length);
}

bool Lookalike::isBlank(uint codePoint)
{
    const auto c = UChar32(codePoint);
    return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)
           || u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) || codePoint == 0x2800
           || codePoint == 0x115F || codePoint == 0x1160 || codePoint == 0x3164
           || codePoint == 0xFFA0;
}

bool Lookalike::isSymbolOrUnassigned(uint codePoint)
{
    const auto c = UChar32(codePoint);
    // These emoji-related properties cover characters whose general category alone would not mark
    // them.
    if (u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC)
        || u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER)
        || u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR))
        return true;
    switch (u_charType(c)) {
    case U_OTHER_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_ENCLOSING_MARK:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_UNASSIGNED:
        return true;
    default:
        return false;
    }
}

LookalikeNames::LookalikeNames(const QStringList& names)
{
    m_bySkeleton.reserve(names.size());
    for (const QString& name : names)
        add(name);
}

void LookalikeNames::add(const QString& name)
{
    m_bySkeleton.insert(Lookalike::skeleton(name), name);
}

QString LookalikeNames::lookalikeOf(const QString& name) const
{
    // Every existing name that shares the skeleton. If any of them is exactly this name, the
    // result is empty even when other look-alikes exist.
    const QStringList alike = m_bySkeleton.values(Lookalike::skeleton(name));
    if (alike.isEmpty() || alike.contains(name))
        return QString();
    return alike.first();
}
