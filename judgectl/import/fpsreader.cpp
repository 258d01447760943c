/*
 * Reads an XML file whose root element is <fps> into imported problems, one for each <item>. read
 * first parses every item into an Item through readItems, readItem and readItemElement and their
 * per-element readers, then converts each Item with toProblem. Element names that are not used are
 * gathered in m_ignored across the whole file and reported once; other non-fatal issues go
 * straight to m_warnings. Error messages carry the path, a line number and, for items, the item's
 * name. The first error ends the read.
 */
#include "fpsreader.h"

#include "checkerlanguage.h"
#include "datauri.h"
#include "htmlfragment.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// Base64 in the file may be wrapped or indented, and decoding with AbortOnBase64DecodingErrors
// would reject any of these characters.
QByteArray withoutBlanks(QByteArray bytes)
{
    bytes.replace(' ', QByteArray()).replace('\n', QByteArray());
    bytes.replace('\r', QByteArray()).replace('\t', QByteArray());
    return bytes;
}

// A limit's value converted to the unit the pages show; false for a unit
// or value that cannot be used.
bool convertLimit(const QString& value, const QString& unit, bool time, int* result)
{
    // Rejects text that is not a number, zero, negative values and NaN (through !(number > 0)),
    // and values above 1e9.
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    if (!ok || !(number > 0) || number > 1e9)
        return false;
    const QString u = unit.trimmed().toLower();
    double converted = 0;
    // Times become milliseconds and memory becomes megabytes. Units ignore case, and a missing
    // unit means seconds or megabytes. For example, "1.5" seconds gives 1500, and "65536" kb gives
    // 64.
    if (time && (u.isEmpty() || u == QLatin1String("s")))
        converted = number * 1000;
    else if (time && u == QLatin1String("ms"))
        converted = number;
    else if (!time && (u.isEmpty() || u == QLatin1String("mb") || u == QLatin1String("m")))
        converted = number;
    else if (!time && (u == QLatin1String("kb") || u == QLatin1String("k")))
        converted = number / 1024;
    else if (!time && (u == QLatin1String("gb") || u == QLatin1String("g")))
        converted = number * 1024;
    else
        return false;
    // Keeps the result well inside int range. For example, 1e6 s gives 1e9 ms and is rejected.
    if (converted > 1e8)
        return false;
    *result = qMax(1, int(std::ceil(converted - 1e-6)));
    return true;
}

// The parser's message with the place it stopped at.
QString xmlError(const QXmlStreamReader& xml)
{
    QString message = xml.errorString();
    // Trailing periods are dropped so the message reads well before the parenthesised position.
    while (message.endsWith(QLatin1Char('.')))
        message.chop(1);
    return QStringLiteral("%1 (line %2, column %3)")
        .arg(message)
        .arg(xml.lineNumber())
        .arg(xml.columnNumber());
}

} // namespace

FpsReader::FpsReader(const QString& path, QStringList* warnings)
    : m_path(path),
      m_warnings(warnings)
{
}

// Reads only the first start element, so a file can be sniffed without parsing it whole. A
// missing, unreadable or malformed file gives false.
bool FpsReader::recognises(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    return xml.readNextStartElement() && xml.name() == QLatin1String("fps");
}

QString FpsReader::where(const QXmlStreamReader& xml) const
{
    return QStringLiteral("%1:%2").arg(m_path).arg(xml.lineNumber());
}

// The number is the item's 1-based position among <item> elements only.
QString FpsReader::itemName(const Item& item) const
{
    if (item.title.isEmpty())
        return QStringLiteral("item %1").arg(item.number);
    return QStringLiteral("item %1 (\"%2\")").arg(item.number).arg(item.title);
}

bool FpsReader::read(QList<ImportedProblem>* problems, QString* error) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(m_path, file.errorString());
        return false;
    }
    QXmlStreamReader xml(&file);
    QList<Item> items;
    if (!readItems(xml, &items, error))
        return false;
    // All ignored element names, from the root and from inside items, are reported in a single
    // warning.
    if (!m_ignored.isEmpty())
        m_warnings->append(QStringLiteral("%1: not used: <%2>")
                               .arg(m_path, m_ignored.join(QStringLiteral(">, <"))));
    problems->clear();
    for (const Item& item : qAsConst(items)) {
        ImportedProblem problem;
        if (!toProblem(item, &problem, error))
            return false;
        problems->append(problem);
    }
    // A well-formed file without any <item> is still an error.
    if (problems->isEmpty()) {
        *error = QStringLiteral("%1: the file holds no <item>").arg(m_path);
        return false;
    }
    return true;
}

bool FpsReader::readItems(QXmlStreamReader& xml, QList<Item>* items, QString* error) const
{
    // The message tells a parse error apart from a well-formed file with another root element.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("fps")) {
        *error = xml.hasError() ? QStringLiteral("%1: %2").arg(m_path, xmlError(xml))
                                : QStringLiteral("%1: the root element is <%2>, not <fps>")
                                      .arg(where(xml), xml.name().toString());
        return false;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("item")) {
            // <generator> is skipped silently; any other unknown name is recorded once.
            if (xml.name() != QLatin1String("generator")
                && !m_ignored.contains(xml.name().toString()))
                m_ignored.append(xml.name().toString());
            xml.skipCurrentElement();
            continue;
        }
        Item item;
        item.number = items->size() + 1;
        item.line = xml.lineNumber();
        if (!readItem(xml, &item, error))
            return false;
        items->append(item);
    }
    // readNextStartElement returns false both at </fps> and on a parse error, so the error is
    // checked here.
    if (xml.hasError()) {
        *error = QStringLiteral("%1: %2").arg(m_path, xmlError(xml));
        return false;
    }
    return true;
}

bool FpsReader::readItem(QXmlStreamReader& xml, Item* item, QString* error) const
{
    // The loop ends at </item> or at a parse error, which is checked right after.
    while (xml.readNextStartElement()) {
        if (!readItemElement(xml, item, error))
            return false;
    }
    if (xml.hasError()) {
        *error = QStringLiteral("%1:%2: %3: %4")
                     .arg(m_path)
                     .arg(item->line)
                     .arg(itemName(*item), xmlError(xml));
        return false;
    }
    return true;
}

bool FpsReader::readItemElement(QXmlStreamReader& xml, Item* item, QString* error) const
{
    // Member pointers map element names to Item fields. A repeated text element overwrites the
    // earlier one, while a repeated pair element appends.
    static const QHash<QString, QString Item::*> texts = {
        {QStringLiteral("title"), &Item::title},
        {QStringLiteral("description"), &Item::description},
        {QStringLiteral("input"), &Item::input},
        {QStringLiteral("output"), &Item::output},
        {QStringLiteral("hint"), &Item::hint}};
    static const QHash<QString, QList<QByteArray> Item::*> pairs = {
        {QStringLiteral("sample_input"), &Item::sampleInputs},
        {QStringLiteral("sample_output"), &Item::sampleOutputs},
        {QStringLiteral("test_input"), &Item::testInputs},
        {QStringLiteral("test_output"), &Item::testOutputs}};
    const QString name = xml.name().toString();
    if (texts.contains(name))
        return readText(xml, *item, &(item->*texts.value(name)), error);
    if (pairs.contains(name)) {
        QString text;
        if (!readText(xml, *item, &text, error))
            return false;
        (item->*pairs.value(name)).append(text.toUtf8());
        return true;
    }
    if (name == QLatin1String("time_limit") || name == QLatin1String("memory_limit")) {
        const bool time = name == QLatin1String("time_limit");
        // Both limits are optional; a repeated limit overwrites the earlier one.
        return readLimit(xml, *item, time, time ? &item->timeLimitMs : &item->memoryLimitMb, error);
    }
    if (name == QLatin1String("img"))
        return readImage(xml, item, error);
    if (name == QLatin1String("spj"))
        return readSpecialJudge(xml, item, error);
    if (!m_ignored.contains(name))
        m_ignored.append(name);
    xml.skipCurrentElement();
    return true;
}

// The line is taken before reading, because reading moves to the end tag. ErrorOnUnexpectedElement
// makes a child element inside a text an error, so HTML in a statement must arrive escaped or as
// CDATA.
bool FpsReader::readText(QXmlStreamReader& xml, const Item& item, QString* text,
                         QString* error) const
{
    const QString name = xml.name().toString();
    const qint64 line = xml.lineNumber();
    *text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (xml.hasError()) {
        *error = QStringLiteral("%1:%2: <%3> of %4: %5")
                     .arg(m_path)
                     .arg(line)
                     .arg(name, itemName(item), xmlError(xml));
        return false;
    }
    return true;
}

bool FpsReader::readLimit(QXmlStreamReader& xml, const Item& item, bool time,
                          std::optional<int>* value, QString* error) const
{
    const QString name = xml.name().toString();
    // The unit attribute belongs to the start element, so it must be read before readText moves
    // on.
    const QString unit = xml.attributes().value(QLatin1String("unit")).toString();
    const qint64 line = xml.lineNumber();
    QString text;
    if (!readText(xml, item, &text, error))
        return false;
    int converted = 0;
    if (!convertLimit(text, unit, time, &converted)) {
        *error = QStringLiteral("%1:%2: <%3 unit=\"%4\"> of %5: \"%6\" is not a usable limit "
                                "(units: %7)")
                     .arg(m_path)
                     .arg(line)
                     .arg(name, unit, itemName(item), text.trimmed(),
                          time ? QStringLiteral("s, ms") : QStringLiteral("mb, kb"));
        return false;
    }
    *value = converted;
    return true;
}

bool FpsReader::readImage(QXmlStreamReader& xml, Item* item, QString* error) const
{
    const qint64 line = xml.lineNumber();
    QString src;
    QString base64;
    // Only <src> and <base64> children are read, and any other child is skipped; a repeated child
    // overwrites the earlier one.
    while (xml.readNextStartElement()) {
        QString* target = xml.name() == QLatin1String("src")      ? &src
                          : xml.name() == QLatin1String("base64") ? &base64
                                                                  : nullptr;
        if (!target) {
            xml.skipCurrentElement();
            continue;
        }
        if (!readText(xml, *item, target, error))
            return false;
    }
    const auto decoded = QByteArray::fromBase64Encoding(withoutBlanks(base64.toLatin1()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // A blank src or base64 that fails to decode is an error for the whole read.
    if (src.trimmed().isEmpty() || !decoded) {
        *error = QStringLiteral("%1:%2: <img> of %3: needs a <src> and valid <base64> data")
                     .arg(m_path)
                     .arg(line)
                     .arg(itemName(*item));
        return false;
    }
    // Images are keyed by their trimmed src, so a later <img> with the same src replaces the
    // earlier one.
    item->images.insert(src.trimmed(), *decoded);
    return true;
}

bool FpsReader::readSpecialJudge(QXmlStreamReader& xml, Item* item, QString* error) const
{
    const QString name = xml.attributes().value(QLatin1String("language")).toString();
    const qint64 line = xml.lineNumber();
    QString source;
    if (!readText(xml, *item, &source, error))
        return false;
    // A missing or unlisted language attribute maps to empty and is rejected below.
    item->spjLanguage = CheckerLanguage::fromName(name);
    if (item->spjLanguage.isEmpty()) {
        *error = QStringLiteral("%1:%2: <spj language=\"%3\"> of %4: the judge compiles special "
                                "judges in C, C++ or Python 3")
                     .arg(m_path)
                     .arg(line)
                     .arg(name, itemName(*item));
        return false;
    }
    item->spjSource = source.toUtf8();
    return true;
}

bool FpsReader::toProblem(const Item& item, ImportedProblem* problem, QString* error) const
{
    const QString origin =
        QStringLiteral("%1:%2: %3").arg(m_path).arg(item.line).arg(itemName(item));
    // A title of only whitespace counts as missing.
    if (item.title.trimmed().isEmpty()) {
        *error = origin + QStringLiteral(": no <title>");
        return false;
    }
    problem->origin = QStringLiteral("%1, %2").arg(m_path, itemName(item));
    problem->title = item.title.trimmed();
    problem->timeLimitMs = item.timeLimitMs.value_or(ImportDefaults::timeLimitMs);
    // The flag records when the default time limit was used in place of a limit from the file.
    problem->timeLimitMissing = !item.timeLimitMs;
    problem->memoryLimitMb = item.memoryLimitMb.value_or(ImportDefaults::memoryLimitMb);
    // Formulas are turned back into TeX before the images are inlined. The other parts become
    // plain text below.
    if (!inlineImages(item, formulasAsTex(item, QStringLiteral("description"), item.description),
                      &problem->statement.description, error))
        return false;
    problem->statement.input = text(item, QStringLiteral("input"), item.input);
    problem->statement.output = text(item, QStringLiteral("output"), item.output);
    problem->statement.hint = text(item, QStringLiteral("hint"), item.hint);
    // value(i) gives empty output for an unpaired input, but addTests then rejects the item
    // because the counts differ.
    for (int i = 0; i < item.sampleInputs.size(); ++i)
        problem->samples.append(Sample{item.sampleInputs.at(i), item.sampleOutputs.value(i)});
    if (!addTests(item, problem, error))
        return false;
    if (!item.spjSource.isEmpty()) {
        // Stored inside the archive as checker/spj.<extension>, so a C++ judge becomes
        // checker/spj.cpp and is registered as the checker under that path.
        const QString path =
            QStringLiteral("checker/spj.") + CheckerLanguage::extension(item.spjLanguage);
        problem->data.addFile(path, item.spjSource);
        problem->data.setChecker(
            CheckerSpec{CheckerSpec::FpsSpecialJudge, path, item.spjLanguage, QStringList()});
    }
    return true;
}

bool FpsReader::addTests(const Item& item, ImportedProblem* problem, QString* error) const
{
    // Inputs and outputs are matched only by position, so their counts must agree.
    if (item.sampleInputs.size() != item.sampleOutputs.size()
        || item.testInputs.size() != item.testOutputs.size()) {
        *error = QStringLiteral("%1:%2: %3: %4 <sample_input> and %5 <sample_output>, %6 "
                                "<test_input> and %7 <test_output>; they come in pairs")
                     .arg(m_path)
                     .arg(item.line)
                     .arg(itemName(item))
                     .arg(item.sampleInputs.size())
                     .arg(item.sampleOutputs.size())
                     .arg(item.testInputs.size())
                     .arg(item.testOutputs.size());
        return false;
    }
    // Without test inputs the item is still imported, but its samples are not added as tests
    // either.
    if (item.testInputs.isEmpty()) {
        m_warnings->append(QStringLiteral("%1:%2: %3 has no test data; it is judged as a data "
                                          "error until imported again with tests")
                               .arg(m_path)
                               .arg(item.line)
                               .arg(itemName(item)));
        return true;
    }
    // Samples run first, as the judges this format comes from run them.
    for (int i = 0; i < item.sampleInputs.size(); ++i)
        problem->data.addTest(TestCase{TestNames::sample(QString::number(i + 1)), 1, true},
                              item.sampleInputs.at(i), item.sampleOutputs.at(i));
    for (int i = 0; i < item.testInputs.size(); ++i)
        problem->data.addTest(TestCase{TestNames::secret(QString::number(i + 1)), 1, false},
                              item.testInputs.at(i), item.testOutputs.at(i));
    return true;
}

bool FpsReader::inlineImages(const Item& item, const QString& html, QString* result,
                             QString* error) const
{
    const auto resolver = [this, &item](const QString& src, QString* uri, QString*) {
        // An empty uri leaves the src as it is; that covers empty sources, data: URIs and images
        // with no data.
        uri->clear();
        if (src.isEmpty() || DataUri::isInline(src))
            return true;
        QByteArray bytes = item.images.value(src);
        // When no image has the exact src, the first image with the same file name is used
        // instead. For example, src "../img/a.png" matches an image stored as "a.png".
        for (auto it = item.images.cbegin(); bytes.isEmpty() && it != item.images.cend(); ++it) {
            if (QFileInfo(it.key()).fileName() == QFileInfo(src).fileName())
                bytes = it.value();
        }
        const QString type = DataUri::imageType(bytes, src);
        if (type.isEmpty()) {
            // Remote addresses are left without a warning, because the browser fetches them
            // itself.
            if (!DataUri::isRemote(src))
                m_warnings->append(
                    QStringLiteral("%1:%2: %3: no image data for \"%4\"; left as it is")
                        .arg(m_path)
                        .arg(item.line)
                        .arg(itemName(item), src));
            return true;
        }
        *uri = DataUri::make(bytes, type);
        return true;
    };
    return StatementHtml::inlineImages(html, resolver, result, error);
}

QString FpsReader::formulasAsTex(const Item& item, const QString& part, const QString& html) const
{
    int formulas = 0;
    int withoutTex = 0;
    // The counts show how many rendered formulas were found and how many lacked their TeX. Only
    // the second count leads to a warning.
    const QString restored = StatementHtml::withFormulasAsTex(html, &formulas, &withoutTex);
    if (withoutTex > 0)
        m_warnings->append(QStringLiteral("%1:%2: %3: <%4> holds %5 rendered formula(s) without "
                                          "their TeX; their rendered text is kept")
                               .arg(m_path)
                               .arg(item.line)
                               .arg(itemName(item), part)
                               .arg(withoutTex));
    return restored;
}

QString FpsReader::text(const Item& item, const QString& part, const QString& html) const
{
    int images = 0;
    // Images cannot appear in plain text, so they are dropped and their number is reported.
    const QString text = StatementHtml::toText(formulasAsTex(item, part, html), &images);
    if (images > 0)
        m_warnings->append(QStringLiteral("%1:%2: %3: the page shows <%4> as text; %5 image(s) "
                                          "left out")
                               .arg(m_path)
                               .arg(item.line)
                               .arg(itemName(item), part)
                               .arg(images));
    return text;
}
