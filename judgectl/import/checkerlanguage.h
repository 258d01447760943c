#ifndef JUDGECTL_CHECKERLANGUAGE_H
#define JUDGECTL_CHECKERLANGUAGE_H

#include <QString>

// The languages a checker's source may be written in, by the names the
// test data archive uses: "c", "c++" and "python3".
namespace CheckerLanguage {

// From a source file's extension; empty when it names none of them.
QString fromFileName(const QString& fileName);
// From a language name as problem archives write it ("C", "C++", "G++",
// "Python", "Python3", ...); empty when unknown.
QString fromName(const QString& name);
bool isKnown(const QString& language);
// The file extension for a source in that language.
QString extension(const QString& language);

} // namespace CheckerLanguage

#endif // JUDGECTL_CHECKERLANGUAGE_H
