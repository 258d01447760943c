/*
 * Reads order.txt into entries of name, weight and 1-based line, rejecting malformed lines and
 * repeated names; write produces lines of name and weight.
 */
#include "testorder.h"

#include "packagefiles.h"

#include <QRegularExpression>
#include <QSet>

bool TestOrder::read(const PackageDir& dir, QList<Entry>* entries, QString* error)
{
    QString text;
    if (!dir.readText(QLatin1String(fileName), &text, error))
        return false;
    entries->clear();
    QSet<QString> seen;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Everything after "#" is cut: "tests/1 2 # big" gives "tests/1 2". Blank and comment-only
        // lines are skipped, but they still count, so the line numbers match the file.
        const QString line = lines.at(i).section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        const QString where =
            QStringLiteral("%1:%2").arg(dir.display(QLatin1String(fileName))).arg(i + 1);
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
        Entry entry{fields.at(0), 1, i + 1};
        // More than two fields, a weight that is not a number, or a negative weight is an error; a
        // weight of 0 is accepted, and a missing weight stays at 1.
        bool ok = fields.size() <= 2;
        if (ok && fields.size() == 2)
            entry.weight = fields.at(1).toInt(&ok);
        if (!ok || entry.weight < 0) {
            *error = QStringLiteral("%1: expected a test name and an optional weight").arg(where);
            return false;
        }
        // Names are compared exactly, so "tests/1" and "tests/01" are treated as different tests.
        if (seen.contains(entry.name)) {
            *error = QStringLiteral("%1: %2 is listed twice").arg(where, entry.name);
            return false;
        }
        seen.insert(entry.name);
        entries->append(entry);
    }
    return true;
}

QByteArray TestOrder::write(const QList<TestCase>& tests)
{
    QByteArray text = "# The order tests run in, with their weights.\n";
    for (const TestCase& test : tests)
        text += test.name.toUtf8() + ' ' + QByteArray::number(test.weight) + '\n';
    return text;
}
