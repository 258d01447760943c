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
    QString source;   // the saved source file
    QString output;   // the program a compiler produces
    QString dir;      // the working directory
    QString name;     // base name of source and output
    int memoryMB = 0; // the problem's memory limit
};

// Splits at blanks; double quotes group, a backslash escapes the next
// character, anything else is literal.
QStringList splitWords(const QString& text);

// The words of `arguments` with {source}, {output}, {dir}, {name} and
// {memory} replaced; the source appended when no word names it.
QStringList expandArguments(const QString& arguments, const ProgramPaths& paths);

// The name of what a compiled entry produces, relative to the working
// directory: its `output` with {name} replaced, "Main" style by default.
QString productName(const CompilerInfo& compiler, const QString& name);

// Whether the judge knows how to run entries of this type.
bool isSupportedType(int type);

// The compiler's command line for a compiled entry: location, arguments.
QStringList compileCommand(const CompilerInfo& compiler, const ProgramPaths& paths);

// The command line of one test: the entry's `run` (by default the compiled
// program itself) for type 0, the interpreter with its arguments for type 1.
QStringList runCommand(const CompilerInfo& compiler, const ProgramPaths& paths);

// The check an interpreted entry runs before the tests; empty when it has
// none.
QStringList checkCommand(const CompilerInfo& compiler, const ProgramPaths& paths);

} // namespace CompileCommand

#endif // JUDGED_COMPILECOMMAND_H
