/*
 * Maps file extensions and loosely written language names onto three canonical names, and maps
 * those names back to a source extension. Both lookups ignore case and return an empty string for
 * anything they do not list. extension falls back to "c" for any other input, including an empty
 * one.
 */
#include "checkerlanguage.h"

#include <QFileInfo>
#include <QHash>

namespace {

// The tables and the comparisons below share these constants, so isKnown and extension accept
// exactly what the lookups return.
const QString c = QStringLiteral("c");
const QString cpp = QStringLiteral("c++");
const QString python = QStringLiteral("python3");

} // namespace

QString CheckerLanguage::fromFileName(const QString& fileName)
{
    static const QHash<QString, QString> byExtension = {
        {QStringLiteral("c"), c},     {QStringLiteral("cpp"), cpp}, {QStringLiteral("cc"), cpp},
        {QStringLiteral("cxx"), cpp}, {QStringLiteral("c++"), cpp}, {QStringLiteral("py"), python},
    };
    // suffix() is the text after the last dot, so "a.tar.CPP" gives "cpp" and then "c++". A name
    // without a dot gives an empty result.
    return byExtension.value(QFileInfo(fileName).suffix().toLower());
}

QString CheckerLanguage::fromName(const QString& name)
{
    static const QHash<QString, QString> byName = {
        {QStringLiteral("c"), c},           {QStringLiteral("gcc"), c},
        {QStringLiteral("c++"), cpp},       {QStringLiteral("cpp"), cpp},
        {QStringLiteral("g++"), cpp},       {QStringLiteral("cxx"), cpp},
        {QStringLiteral("python"), python}, {QStringLiteral("python3"), python},
        {QStringLiteral("py"), python},     {QStringLiteral("py3"), python},
    };
    // Surrounding spaces are ignored, so " G++ " gives "c++".
    return byName.value(name.trimmed().toLower());
}

bool CheckerLanguage::isKnown(const QString& language)
{
    return language == c || language == cpp || language == python;
}

QString CheckerLanguage::extension(const QString& language)
{
    if (language == cpp)
        return QStringLiteral("cpp");
    if (language == python)
        return QStringLiteral("py");
    // Any language other than C++ or Python, known or not, gets "c".
    return QStringLiteral("c");
}
