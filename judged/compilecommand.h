#ifndef JUDGED_COMPILECOMMAND_H
#define JUDGED_COMPILECOMMAND_H

#include "compilerinfo.h"

#include <QString>
#include <QStringList>

// Turns a compiler entry of the settings into the command lines the judge
// runs (the rules are documented with CompilerInfo).
namespace CompileCommand {

// Where a submission's files are, as the programs see them.
struct ProgramPaths
{
    QString source; // the saved source file
    QString output; // the program a compiler produces
    QString dir;    // the working directory
    QString name;   // base name of source and output
};

// Splits at blanks; double quotes group, a backslash escapes the next
// character, anything else is literal.
QStringList splitWords(const QString& text);

// The words of `arguments` with {source}, {output}, {dir} and {name}
// replaced; the source appended when no word names it.
QStringList expandArguments(const QString& arguments, const ProgramPaths& paths);

// Whether the judge knows how to run entries of this type.
bool isSupportedType(int type);

// The compiler's command line for a compiled entry: location, arguments.
QStringList compileCommand(const CompilerInfo& compiler, const ProgramPaths& paths);

// The command line of one test: the compiled program for type 0, the
// interpreter with its arguments for type 1.
QStringList runCommand(const CompilerInfo& compiler, const ProgramPaths& paths);

} // namespace CompileCommand

#endif // JUDGED_COMPILECOMMAND_H
