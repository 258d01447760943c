/*
 * Reads a class list file into entries in three stages. readBytes loads it within a size limit,
 * drops a UTF-8 byte order mark and refuses text that is not UTF-8. parseCsv feeds the bytes to
 * libcsv one line at a time, and the addField and endRow callbacks collect the fields and each
 * row's last line into a shared Rows. readClassList then skips a header first row, refuses a first
 * row that another separator would split, and refuses rows of more than two fields. Each failure
 * returns false with a message naming the file and, where known, the line.
 */
#include "classlist.h"

#include "packagefiles.h"

#include <QFile>
#include <QStringList>

#include <csv.h>

#include <memory>

namespace {

// 64 MiB; readBytes refuses anything larger before reading it.
constexpr qint64 maxClassListBytes = 64 << 20;

// What the parser's callbacks collect.
struct Rows
{
    // Each row is a list of raw field bytes, in file order; endLines holds, at the same index, the
    // 1-based line on which that row ended.
    QList<QList<QByteArray>> rows;
    QList<int> endLines;
    // current gathers the fields of the row being parsed until endRow moves it into rows; line is
    // the line now being fed to the parser, which parseCsv sets before each chunk.
    QList<QByteArray> current;
    int line = 0;
};

// The field callback; data is the Rows given to csv_parse and csv_fini, and the field bytes are
// copied into a QByteArray.
void addField(void* field, size_t length, void* data)
{
    auto* rows = static_cast<Rows*>(data);
    rows->current.append(QByteArray(static_cast<const char*>(field), int(length)));
}

void endRow(int, void* data)
{
    auto* rows = static_cast<Rows*>(data);
    rows->rows.append(rows->current);
    rows->endLines.append(rows->line);
    rows->current.clear();
}

// csv_free releases the parser's buffers but not the struct that parseCsv allocated with new; the
// unique_ptr runs both on every return path.
struct ParserDeleter
{
    void operator()(csv_parser* parser) const
    {
        csv_free(parser);
        delete parser;
    }
};

// A character as a message names it.
QString shownCharacter(const QString& character)
{
    if (character == QLatin1String("\t"))
        return QStringLiteral("a tab");
    if (character == QLatin1String(" "))
        return QStringLiteral("a space");
    if (character == QLatin1String("\"") || character == QLatin1String("'"))
        return QStringLiteral("the quotation mark %1").arg(character);
    return QStringLiteral("\"%1\"").arg(character);
}

// Where the parser stopped in a line: the column and the character there.
QString parseFailure(const QByteArray& line, size_t parsed)
{
    // Clamped so that left and mid stay within the line.
    const int at = int(qMin(parsed, size_t(line.size())));
    const QString before = QString::fromUtf8(line.left(at));
    const QString rest = QString::fromUtf8(line.mid(at));
    // Nothing but the line end after the stop point: the parser was still inside quotes when the
    // line ran out.
    if (rest.isEmpty() || rest.startsWith(QLatin1Char('\n')))
        return QStringLiteral("the line ends inside a quoted field");
    // The column is the number of characters before the stop point plus one, so stopping after
    // "ab" gives column 3; a high surrogate is taken with its partner so the character shows
    // whole.
    return QStringLiteral("column %1: %2 cannot stand here (a quotation mark encloses a whole "
                          "field; a quote inside one is written twice)")
        .arg(before.size() + 1)
        .arg(shownCharacter(rest.left(rest.at(0).isHighSurrogate() ? 2 : 1)));
}

bool parseCsv(const QString& path, const QByteArray& bytes, Rows* rows, QString* error)
{
    // CSV_STRICT makes malformed quoting an error; CSV_STRICT_FINI makes csv_fini fail on a quoted
    // field still open at the end.
    std::unique_ptr<csv_parser, ParserDeleter> parser(new csv_parser);
    if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    // Line by line, so every row knows the line it ends on.
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        rows->line = i + 1;
        // Each piece gets back the '\n' that split removed, except the last, which had none; a
        // file ending in a newline leaves an empty last piece.
        const QByteArray chunk = i + 1 < lines.size() ? lines.at(i) + '\n' : lines.at(i);
        const size_t parsed = csv_parse(parser.get(), chunk.constData(), size_t(chunk.size()),
                                        addField, endRow, rows);
        // Fewer bytes taken than given means the parser stopped on an error; a quoting error
        // (CSV_EPARSE) is described by column, any other by libcsv's message.
        if (parsed != size_t(chunk.size())) {
            *error = QStringLiteral("%1:%2: %3")
                         .arg(path)
                         .arg(rows->line)
                         .arg(csv_error(parser.get()) == CSV_EPARSE
                                  ? parseFailure(chunk, parsed)
                                  : QString::fromLatin1(csv_strerror(csv_error(parser.get()))));
            return false;
        }
    }
    // csv_fini delivers a last row with no newline after it.
    if (csv_fini(parser.get(), addField, endRow, rows) != 0) {
        // The unfinished row starts on the first non-blank line after the last complete one.
        int start = rows->endLines.isEmpty() ? 0 : rows->endLines.last();
        while (start < lines.size() && lines.at(start).trimmed().isEmpty())
            ++start;
        *error = QStringLiteral("%1:%2: a quoted field is not closed").arg(path).arg(start + 1);
        return false;
    }
    return true;
}

// A known name word comes first, case ignored, and a second field, if any, must be a password
// word: "Name,Password" passes, "name,email" does not.
bool isHeader(const QList<QByteArray>& row)
{
    static const QStringList names = {QStringLiteral("name"), QStringLiteral("user"),
                                      QStringLiteral("username"), QStringLiteral("user name")};
    static const QStringList passwords = {QStringLiteral("password"), QStringLiteral("pass")};
    if (row.isEmpty() || !names.contains(QString::fromUtf8(row.at(0)).toLower()))
        return false;
    return row.size() == 1 || passwords.contains(QString::fromUtf8(row.at(1)).toLower());
}

// A first row of one field that another separator cuts into two (a
// spreadsheet that saved with semicolons or tabs): the separator's name.
QString otherSeparator(const QList<QByteArray>& row)
{
    // Only a one-field row is examined; a row the commas split already has its separator.
    if (row.size() != 1)
        return QString();
    static const QList<QPair<char, QString>> separators = {
        {';', QStringLiteral("semicolons (;)")},
        {'\t', QStringLiteral("tabs")},
        {'|', QStringLiteral("vertical bars (|)")}};
    for (const auto& separator : separators) {
        const QList<QByteArray> fields = row.at(0).split(separator.first);
        // Two pieces look like a name and password, as "alice;secret" does; three or more count
        // only when they begin like a header.
        if (fields.size() == 2 || (fields.size() > 2 && isHeader(fields)))
            return separator.second;
    }
    return QString();
}

bool readBytes(const QString& path, QByteArray* bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // The size is checked before readAll, so an oversized file is never loaded.
    if (file.size() > maxClassListBytes) {
        *error = QStringLiteral("%1 is too large for a class list").arg(path);
        return false;
    }
    *bytes = file.readAll();
    // The byte order mark is dropped so that it cannot become part of the first field and defeat
    // the header check.
    if (bytes->startsWith("\xEF\xBB\xBF"))
        bytes->remove(0, 3);
    if (!isValidUtf8(*bytes)) {
        *error = QStringLiteral("%1 is not UTF-8 text (save the list as \"CSV UTF-8\")").arg(path);
        return false;
    }
    return true;
}

} // namespace

bool readClassList(const QString& path, QList<ClassListEntry>* entries, QString* error)
{
    QByteArray bytes;
    if (!readBytes(path, &bytes, error))
        return false;
    Rows rows;
    if (!parseCsv(path, bytes, &rows, error))
        return false;
    // Cleared only once the whole file has parsed; a row refused below leaves the entries taken
    // before it in place.
    entries->clear();
    for (int i = 0; i < rows.rows.size(); ++i) {
        const QList<QByteArray>& row = rows.rows.at(i);
        const int line = rows.endLines.at(i);
        if (i == 0 && isHeader(row))
            continue;
        // The separator check runs only on a first row that is not a header.
        const QString separator = i == 0 ? otherSeparator(row) : QString();
        if (!separator.isEmpty()) {
            *error = QStringLiteral("%1:%2: the fields are separated by %3, not by commas (save "
                                    "the list as \"CSV UTF-8\", or with commas)")
                         .arg(path)
                         .arg(line)
                         .arg(separator);
            return false;
        }
        if (row.size() > 2) {
            *error = QStringLiteral("%1:%2: %3 fields; a class list has the name and at most a "
                                    "password")
                         .arg(path)
                         .arg(line)
                         .arg(row.size());
            return false;
        }
        // For a one-field row, row.value(1) gives an empty QByteArray, the mark for a password to
        // be generated.
        entries->append(ClassListEntry{line, QString::fromUtf8(row.at(0)), row.value(1)});
    }
    return true;
}
