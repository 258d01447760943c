#include "usernamerules.h"

#include "forbiddencharacters.h"
#include "lookalike.h"

#include <QSet>

namespace {

const QSet<QChar>& forbiddenSet()
{
    static const QSet<QChar> set = [] {
        QSet<QChar> chars;
        for (const QChar c : forbiddenUserNameCharacters())
            chars.insert(c);
        return chars;
    }();
    return set;
}

bool isInvisible(uint codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        // Fillers, joiners, selectors and spaces of other kinds show as
        // nothing, or as a space a reader takes for none.
        return Lookalike::isBlank(codePoint);
    }
}

// Not a letter, digit or mark: the stated rule allows none of them.
bool isForbidden(uint codePoint, const QSet<QChar>& forbidden)
{
    if (codePoint <= 0xFFFF && forbidden.contains(QChar(codePoint)))
        return true;
    // A blank symbol (the Braille blank) is reported as what it is, but
    // refused all the same.
    return Lookalike::isSymbolOrUnassigned(codePoint);
}

// What a reader sees of a name: invisible characters gone, compatibility
// forms (full-width letters, ligatures) unfolded, letter case folded.
QString visibleForm(const QString& name)
{
    QString visible;
    for (const uint c : name.toUcs4()) {
        if (!isInvisible(c))
            visible.append(QString::fromUcs4(&c, 1));
    }
    return visible.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

} // namespace

bool isIllegalUserName(const QString& name)
{
    // Every forbidden character lies in the Basic Multilingual Plane, so a
    // surrogate half of the name can never match one of them by accident.
    const QSet<QChar>& forbidden = forbiddenSet();
    for (const uint c : name.toUcs4()) {
        if (isForbidden(c, forbidden))
            return true;
    }
    return false;
}

UserNameProblem userNameProblem(const QString& name, const QString& adminName)
{
    if (name.isEmpty())
        return UserNameProblem::Empty;
    if (isIllegalUserName(name))
        return UserNameProblem::IllegalCharacter;
    const QVector<uint> codePoints = name.toUcs4();
    for (const uint c : codePoints) {
        if (isInvisible(c))
            return UserNameProblem::InvisibleCharacter;
    }
    if (codePoints.size() > maxUserNameLength)
        return UserNameProblem::TooLong;
    if (!adminName.isEmpty()
        && (visibleForm(name) == visibleForm(adminName)
            || Lookalike::skeleton(visibleForm(name))
                   == Lookalike::skeleton(visibleForm(adminName))))
        return UserNameProblem::LikeAdministrator;
    return UserNameProblem::None;
}

UserNameCharacter badUserNameCharacter(const QString& name)
{
    const QSet<QChar>& forbidden = forbiddenSet();
    const QVector<uint> codePoints = name.toUcs4();
    UserNameCharacter invisible;
    for (int i = 0; i < codePoints.size(); ++i) {
        const uint c = codePoints.at(i);
        if (isForbidden(c, forbidden))
            return {i, c};
        if (invisible.position < 0 && isInvisible(c))
            invisible = {i, c};
    }
    return invisible;
}
