/*
 * Reads and writes problem.ini with QSettings in INI format, and reads the file's text as well so
 * messages can point at the line of a key. ProblemIni::read warns about unknown keys, requires a
 * title, checks each number against its range and then the checker settings, filling *config only
 * when all pass. IniReader bundles the settings, the text and the package so each check can build
 * its message; readChecker and readValidatorRole work through it. write emits the same keys,
 * leaving out optional ones that are empty or off.
 */
#include "problemini.h"

#include "checkerlanguage.h"
#include "packagefiles.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

// A multi-pass problem's program runs at most this many times per test.
constexpr int maxValidationPasses = 100;

const QStringList& knownKeys()
{
    // Any key outside this list is reported as unknown, e.g. "problem/name".
    static const QStringList keys = {
        QStringLiteral("problem/id"),          QStringLiteral("problem/title"),
        QStringLiteral("problem/time_limit"),  QStringLiteral("problem/memory_limit"),
        QStringLiteral("checker/kind"),        QStringLiteral("checker/source"),
        QStringLiteral("checker/language"),    QStringLiteral("checker/flags"),
        QStringLiteral("checker/interactive"), QStringLiteral("checker/passes")};
    return keys;
}

// Where a key stands in the file, for messages; 0 when it cannot be found.
int lineOf(const QString& text, const QString& key)
{
    // Keys are "section/name": "checker/kind" looks for a line "kind =" inside [checker].
    const QString section = key.section(QLatin1Char('/'), 0, 0);
    const QString name = key.section(QLatin1Char('/'), 1);
    const QRegularExpression keyLine(
        QStringLiteral("^\\s*%1\\s*=").arg(QRegularExpression::escape(name)));
    QString current;
    // Lines are counted by "\n" and reported from 1; lines before the first header belong to no
    // section.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            current = line.mid(1, line.size() - 2).trimmed();
        else if (current == section && keyLine.match(lines.at(i)).hasMatch())
            return i + 1;
    }
    return 0;
}

// Reads one problem.ini: the values, and the text for line numbers.
class IniReader
{
public:
    IniReader(const PackageDir& dir, QSettings& ini, const QString& text)
        : m_dir(dir),
          m_ini(ini),
          m_text(text)
    {
    }

    QString where(const QString& key) const
    {
        const QString file = m_dir.display(QLatin1String(ProblemIni::fileName));
        const int line = lineOf(m_text, key);
        // Without a line, messages name just the file.
        return line > 0 ? QStringLiteral("%1:%2").arg(file).arg(line) : file;
    }

    QString text(const QString& key) const
    {
        const QVariant value = m_ini.value(key);
        // An unquoted comma makes QSettings read a list.
        if (value.type() == QVariant::StringList)
            return value.toStringList().join(QStringLiteral(", "));
        return value.toString().trimmed();
    }

    bool number(const QString& key, int max, int* value, QString* error) const
    {
        // An absent key leaves *value untouched, so the caller's default stays.
        if (!m_ini.contains(key))
            return true;
        bool ok = false;
        const int number = text(key).toInt(&ok);
        // toInt fails on trailing text, so "2s" is refused; with max 600000, "1000" passes and "0"
        // does not.
        if (!ok || number < 1 || number > max) {
            *error = QStringLiteral("%1: %2 \"%3\" is not a whole number from 1 to %4")
                         .arg(where(key), key.section(QLatin1Char('/'), 1), text(key))
                         .arg(max);
            return false;
        }
        *value = number;
        return true;
    }

    // "true" or "false"; absent is false.
    bool flag(const QString& key, bool* value, QString* error) const
    {
        const QString word = text(key);
        // Only the exact lowercase words count, so "True" or "yes" is an error; an empty value is
        // false.
        if (word.isEmpty() || word == QLatin1String("false")) {
            *value = false;
            return true;
        }
        if (word == QLatin1String("true")) {
            *value = true;
            return true;
        }
        *error = QStringLiteral("%1: %2 \"%3\" is neither true nor false")
                     .arg(where(key), key.section(QLatin1Char('/'), 1), word);
        return false;
    }

private:
    const PackageDir& m_dir;
    QSettings& m_ini;
    QString m_text;
};

// Whether an output validator takes part in the run: beside the program
// (interactive = true), or between its passes (passes = N, at most N runs
// of the program per test). Only an icpc validator speaks the protocol
// both need, so any other checker with either set is refused rather than
// judged as a plain one.
bool readValidatorRole(const IniReader& reader, CheckerSpec* checker, QString* error)
{
    const QString interactiveKey = QStringLiteral("checker/interactive");
    const QString passesKey = QStringLiteral("checker/passes");
    if (!reader.flag(interactiveKey, &checker->interactive, error)
        || !reader.number(passesKey, maxValidationPasses, &checker->passes, error))
        return false;
    // The message points at the interactive key when it is set, otherwise at passes.
    if (checker->takesPart() && checker->kind != CheckerSpec::IcpcValidator) {
        *error = QStringLiteral("%1: interactive and multi-pass problems need kind=icpc")
                     .arg(reader.where(checker->interactive ? interactiveKey : passesKey));
        return false;
    }
    return true;
}

bool readChecker(const IniReader& reader, const PackageDir& dir, CheckerSpec* checker,
                 QString* error)
{
    const QString kind = reader.text(QStringLiteral("checker/kind"));
    // An empty kind keeps the kind CheckerSpec starts with.
    if (!kind.isEmpty() && !CheckerSpec::kindFromName(kind, &checker->kind)) {
        *error =
            QStringLiteral("%1: unknown checker kind \"%2\" (lines, tokens, fps, icpc or testlib)")
                .arg(reader.where(QStringLiteral("checker/kind")), kind);
        return false;
    }
    // Flags are split on any whitespace with empty pieces dropped, so an absent key gives no
    // flags.
    checker->flags = reader.text(QStringLiteral("checker/flags"))
                         .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Lines and tokens use no source, so source and language are not read for them.
    if (checker->kind == CheckerSpec::Lines || checker->kind == CheckerSpec::Tokens)
        return readValidatorRole(reader, checker, error);
    const QString source = reader.text(QStringLiteral("checker/source"));
    // The source must be an existing file below checker/; it is stored relative to checker/.
    if (source.isEmpty() || !dir.isFile(QStringLiteral("checker/") + source)) {
        *error = QStringLiteral("%1: the checker needs its source below checker/ (source=%2)")
                     .arg(reader.where(QStringLiteral("checker/source")), source);
        return false;
    }
    checker->source = source;
    checker->language = reader.text(QStringLiteral("checker/language"));
    // Without an explicit language it is taken from the source's file name, and must still be a
    // known one.
    if (checker->language.isEmpty())
        checker->language = CheckerLanguage::fromFileName(source);
    if (!CheckerLanguage::isKnown(checker->language)) {
        *error = QStringLiteral("%1: the checker's language \"%2\" is none of c, c++, python3")
                     .arg(reader.where(QStringLiteral("checker/language")), checker->language);
        return false;
    }
    return readValidatorRole(reader, checker, error);
}

} // namespace

bool ProblemIni::read(const PackageDir& dir, ProblemConfig* config, QStringList* warnings,
                      QString* error)
{
    QString text;
    // readText runs first, so a file that is not UTF-8 fails before QSettings parses it; the text
    // is kept for line numbers.
    if (!dir.readText(QLatin1String(fileName), &text, error))
        return false;
    QSettings ini(dir.absolute(QLatin1String(fileName)), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    // QSettings parses the file on its own, apart from the text read above.
    if (ini.status() != QSettings::NoError) {
        *error =
            QStringLiteral("%1: not a valid INI file").arg(dir.display(QLatin1String(fileName)));
        return false;
    }
    const IniReader reader(dir, ini, text);
    // Unknown keys only warn; the import goes on.
    for (const QString& key : ini.allKeys()) {
        if (!knownKeys().contains(key))
            warnings->append(
                QStringLiteral("%1: unknown key %2, ignored").arg(reader.where(key), key));
    }
    // Filled in a local and copied out only at the end, so *config is unchanged on any error.
    ProblemConfig result;
    result.title = reader.text(QStringLiteral("problem/title"));
    if (result.title.isEmpty()) {
        *error =
            QStringLiteral("%1: [problem] has no title").arg(dir.display(QLatin1String(fileName)));
        return false;
    }
    // Time may go up to 600000 ms and memory up to 1 << 20 = 1048576 MB; absent keys keep
    // ProblemConfig's defaults.
    if (!reader.number(QStringLiteral("problem/id"), maxProblemId, &result.id, error)
        || !reader.number(QStringLiteral("problem/time_limit"), 600000, &result.timeLimitMs, error)
        || !reader.number(QStringLiteral("problem/memory_limit"), 1 << 20, &result.memoryLimitMb,
                          error)
        || !readChecker(reader, dir, &result.checker, error))
        return false;
    *config = result;
    return true;
}

bool ProblemIni::write(const QString& path, const ProblemConfig& config, QString* error)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    // An id of 0 or less is left out, so a later read keeps the default.
    if (config.id > 0)
        ini.setValue(QStringLiteral("problem/id"), config.id);
    ini.setValue(QStringLiteral("problem/title"), config.title);
    ini.setValue(QStringLiteral("problem/time_limit"), config.timeLimitMs);
    ini.setValue(QStringLiteral("problem/memory_limit"), config.memoryLimitMb);
    ini.setValue(QStringLiteral("checker/kind"), CheckerSpec::kindName(config.checker.kind));
    if (!config.checker.source.isEmpty())
        ini.setValue(QStringLiteral("checker/source"), config.checker.source);
    if (!config.checker.language.isEmpty())
        ini.setValue(QStringLiteral("checker/language"), config.checker.language);
    // Flags are joined with spaces, which read() splits on again.
    if (!config.checker.flags.isEmpty())
        ini.setValue(QStringLiteral("checker/flags"), config.checker.flags.join(QLatin1Char(' ')));
    if (config.checker.interactive)
        ini.setValue(QStringLiteral("checker/interactive"), QStringLiteral("true"));
    if (config.checker.isMultiPass())
        ini.setValue(QStringLiteral("checker/passes"), config.checker.passes);
    // sync() writes the file now, so status() reports a failed write here.
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}
