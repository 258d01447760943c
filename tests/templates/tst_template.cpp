/*
 * Checks how Template fills a page: data-driven rows for each single operation, hand-written page
 * scenarios, the warnings each operation logs as caught by MessageCapture, and two cross-checks.
 * One cross-check runs random texts through Template and through the plain functions below,
 * comparing text, count and warnings step by step. The other replays the same Step list on
 * Template and on TemplatePasses. Step and apply let any engine with setVariable, setCondition and
 * loop replay one sequence, and every operation is expected to return how many tags or blocks it
 * handled.
 */
#include "messagecapture.h"
#include "template.h"
#include "templatepasses.h"

#include <QRandomGenerator>
#include <QtTest>

using tarnvik::Template;

namespace {

// Selects which of the three filling calls a Step or a data row makes.
enum class Operation { Variable, Condition, Loop };

// One filling step: a variable with its value, a condition with 0 or 1, a
// loop with its count.
struct Step
{
    Operation operation;
    QString name;
    QString value;
    int number = 0;
};

Step variable(const QString& name, const QString& value)
{
    return Step{Operation::Variable, name, value, 0};
}

Step condition(const QString& name, bool value)
{
    return Step{Operation::Condition, name, QString(), value ? 1 : 0};
}

Step loopOf(const QString& name, int repetitions)
{
    return Step{Operation::Loop, name, QString(), repetitions};
}

// Replays one step on any engine that offers the three filling calls and returns that engine's
// count; the trailing -1 is reached only for a value outside the three enumerators.
template<typename Engine>
int apply(Engine& engine, const Step& step)
{
    switch (step.operation) {
    case Operation::Variable:
        return engine.setVariable(step.name, step.value);
    case Operation::Condition:
        return engine.setCondition(step.name, step.number != 0);
    case Operation::Loop:
        return engine.loop(step.name, step.number);
    }
    return -1;
}

// The filling operations written the plain way, one QString::replace per
// occurrence, as a yardstick for the in-place passes of Template.
namespace plain {

// The search resumes just after the inserted value, so a value containing the tag is not replaced
// again: "{a}{a}" with "{a}" counts 2 and keeps the text. A tag that the value completes before
// that position also stays: "{{v}v}" with an empty value becomes "{v}", and the next search, from
// 1, finds nothing.
int setVariable(QString& text, const QString& name, const QString& value)
{
    const QString variable = "{" + name + "}";
    int count = 0;
    int start = text.indexOf(variable);
    while (start >= 0) {
        text.replace(start, variable.size(), value);
        ++count;
        start = text.indexOf(variable, start + value.size());
    }
    return count;
}

// Returns false when a start tag has no end tag.
bool resolveBlocks(QString& text, const QString& startTag, const QString& elseTag,
                   const QString& endTag, bool keepFirst, int& count)
{
    // Blocks do not nest: each start tag takes the first end tag after it, and an else tag counts
    // only if its first occurrence lies before that end. The search restarts at the block's own
    // position, so kept text is searched again: "{if x}{if x}A{end x}B{end x}" with true first
    // gives "{if x}AB{end x}" and then "AB", counting 2.
    int start = text.indexOf(startTag);
    while (start >= 0) {
        const int bodyFrom = start + startTag.size();
        const int end = text.indexOf(endTag, bodyFrom);
        // Blocks resolved before this point stay resolved and counted; the caller turns false into
        // a warning.
        if (end < 0)
            return false;
        ++count;
        const int els = text.indexOf(elseTag, bodyFrom);
        QString kept;
        if (start < els && els < end) {
            const int elseFrom = els + elseTag.size();
            kept =
                keepFirst ? text.mid(bodyFrom, els - bodyFrom) : text.mid(elseFrom, end - elseFrom);
        } else if (keepFirst) {
            kept = text.mid(bodyFrom, end - bodyFrom);
        }
        // With keepFirst false and no else tag inside the block, kept is empty and the whole block
        // disappears.
        text.replace(start, end + endTag.size() - start, kept);
        start = text.indexOf(startTag, start);
    }
    return true;
}

int setCondition(QString& text, const QString& name, bool value, QStringList& warnings)
{
    const QString elseTag = "{else " + name + "}";
    const QString endTag = "{end " + name + "}";
    int count = 0;
    // The ifnot pass works on the text the if pass left and, because of the short-circuit, does
    // not run at all once the if pass has hit a missing end tag; either way one warning is added.
    // The name "test" in the message matches the source name given to Template in the random test.
    if (!resolveBlocks(text, "{if " + name + "}", elseTag, endTag, value, count)
        || !resolveBlocks(text, "{ifnot " + name + "}", elseTag, endTag, !value, count)) {
        warnings << "Template: missing condition end " + endTag + " in test";
    }
    return count;
}

int loop(QString& text, const QString& name, int repetitions, QStringList& warnings)
{
    const QString startTag = "{loop " + name + "}";
    const QString elseTag = "{else " + name + "}";
    const QString endTag = "{end " + name + "}";
    int count = 0;
    int start = text.indexOf(startTag);
    while (start >= 0) {
        const int bodyFrom = start + startTag.size();
        const int end = text.indexOf(endTag, bodyFrom);
        // Blocks expanded earlier in this call stay expanded and counted when a later start tag
        // has no end.
        if (end < 0) {
            warnings << "Template: missing loop end " + endTag + " in test";
            return count;
        }
        ++count;
        const int els = text.indexOf(elseTag, bodyFrom);
        const bool hasElse = start < els && els < end;
        QString replacement;
        // Zero or a negative count keeps only the else part, or nothing when there is none.
        if (repetitions <= 0) {
            if (hasElse)
                replacement = text.mid(els + elseTag.size(), end - els - elseTag.size());
        } else {
            const QString body = text.mid(bodyFrom, (hasElse ? els : end) - bodyFrom);
            for (int i = 0; i < repetitions; ++i) {
                const QString item = name + QString::number(i);
                QString copy = body;
                // Only the name followed by a dot is renumbered, so "{row}" and "{rows.a}" stay as
                // they are while "{if row.a}" becomes "{if row0.a}". Every occurrence in the copy
                // is replaced.
                for (const char* prefix : {"{", "{if ", "{ifnot ", "{else ", "{end ", "{loop "})
                    copy.replace(prefix + name + ".", prefix + item + ".");
                replacement += copy;
            }
        }
        text.replace(start, end + endTag.size() - start, replacement);
        // Searching again from the block start also covers the new copies, so a start tag copied
        // into the body is expanded in turn.
        start = text.indexOf(startTag, start);
    }
    return count;
}

} // namespace plain

} // namespace

// Needed so QTest::addColumn and QFETCH can hold these types.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(QVector<Step>)

class TestTemplate : public QObject
{
    Q_OBJECT
private slots:
    void operations_data();
    void operations();
    void nestedLoopsExpandFromTheOutsideIn();
    void controllerFillsLoopRows();
    void missingEndTagWarnsEvenWithWarningsOff_data();
    void missingEndTagWarnsEvenWithWarningsOff();
    void missingTagWarningsOnlyWhenEnabled_data();
    void missingTagWarningsOnlyWhenEnabled();
    void fillingLeavesCopiesAlone();
    void agreesWithPlainReplacement();
    void compiledFormAgreesWithThePasses_data();
    void compiledFormAgreesWithThePasses();
};

void TestTemplate::operations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("condition");
    QTest::addColumn<int>("repetitions");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");

    // Condition rows all use the name "x" and loop rows the name "row"; the columns an operation
    // does not use get neutral values.
    const auto condition = [](const char* tag, const char* text, bool value, const char* expected,
                              int count) {
        QTest::newRow(tag) << QString(text) << Operation::Condition << "x" << QString() << value
                           << 0 << QString(expected) << count;
    };
    const auto variable = [](const char* tag, const QString& text, const char* name,
                             const QString& value, const QString& expected, int count) {
        QTest::newRow(tag) << text << Operation::Variable << name << value << false << 0 << expected
                           << count;
    };
    const auto loop = [](const char* tag, const char* text, int repetitions, const char* expected,
                         int count) {
        QTest::newRow(tag) << QString(text) << Operation::Loop << "row" << QString() << false
                           << repetitions << QString(expected) << count;
    };

    condition("if true with else", "{if x}A{else x}B{end x}", true, "A", 1);
    condition("if false with else", "{if x}A{else x}B{end x}", false, "B", 1);
    condition("ifnot true with else", "{ifnot x}A{else x}B{end x}", true, "B", 1);
    condition("ifnot false with else", "{ifnot x}A{else x}B{end x}", false, "A", 1);
    condition("else behind the end tag", "{if x}A{end x}-{else x}B", false, "-{else x}B", 1);
    // Two blocks go through the if pass and one through the ifnot pass, giving 3; the ifnot body
    // is dropped because the value is true.
    condition("several blocks", "{if x}A{end x}{if x}B{end x}{ifnot x}C{end x}", true, "AB", 3);
    condition("if false without else", "{if x}A{end x}", false, "", 1);
    condition("ifnot true without else", "<{ifnot x}A{end x}>", true, "<>", 1);
    condition("ifnot false without else", "<{ifnot x}A{end x}>", false, "<A>", 1);
    // The inner start tag takes the first end tag, so the outer block keeps "{if x}A" and is
    // resolved again from the same position.
    condition("same name inside kept text", "{if x}{if x}A{end x}B{end x}", true, "AB", 2);
    condition("other names stay", "{if x}1{if y}2{end y}{end x}3", true, "1{if y}2{end y}3", 1);
    condition("tags are case-sensitive", "{IF x}A{end x}{if X}B{end X}", true,
              "{IF x}A{end x}{if X}B{end X}", 0);
    condition("item-relative names are other names", "{if x.a}A{end x.a}", true,
              "{if x.a}A{end x.a}", 0);

    variable("inserted values are not searched again", "{a}{a}", "a", "{a}", "{a}{a}", 2);
    variable("text without the variable", "text without the variable", "a", "V",
             "text without the variable", 0);
    variable("longer value", "x{v}y{v}z", "v", "long value", "xlong valueylong valuez", 2);
    variable("shorter value", "x{variable}y{variable}z", "variable", "1", "x1y1z", 2);
    variable("empty value", "[{v}]", "v", "", "[]", 1);
    // Removing the value joins the braces into "{v}" before the resume position, so this call does
    // not replace it.
    variable("value forming a new tag", "{{v}v}", "v", "", "{v}", 1);
    variable("dotted name", "<td>{probinfo0.Id}</td>", "probinfo0.Id", "17", "<td>17</td>", 1);
    variable("blanks belong to the tag", "{ v}{v }", "v", "V", "{ v}{v }", 0);
    variable("UTF-16 text around", QString::fromUtf8("\xF0\x9F\x98\x80{v}\xC3\xA4"), "v",
             QString::fromUtf8("\xE2\x82\xAC"),
             QString::fromUtf8("\xF0\x9F\x98\x80\xE2\x82\xAC\xC3\xA4"), 1);

    loop("none with else", "{loop row}X{else row}none{end row}", 0, "none", 1);
    loop("none without else", "{loop row}X{end row}", 0, "", 1);
    loop("negative count", "<{loop row}X{else row}none{end row}>", -3, "<none>", 1);
    loop("items renumbered", "{loop row}[{row.v}]{end row}", 3, "[{row0.v}][{row1.v}][{row2.v}]",
         1);
    loop("plain name copied unchanged", "{loop row}{row}{end row}", 2, "{row}{row}", 1);
    loop("text without the loop", "text without {loop other}", 5, "text without {loop other}", 0);
    loop("else part dropped for items", "{loop row}<{row.a}>{else row}none{end row}", 2,
         "<{row0.a}><{row1.a}>", 1);
    loop("all item-relative tag forms",
         "{loop row}{if row.a}{ifnot row.b}{else row.c}{end row.d}{loop row.e}{end row}", 1,
         "{if row0.a}{ifnot row0.b}{else row0.c}{end row0.d}{loop row0.e}", 1);
    loop("names that only start alike", "{loop row}{rows.a}{if rowx.b}{end row}", 2,
         "{rows.a}{if rowx.b}{rows.a}{if rowx.b}", 1);
    // The search restarts at each expanded block, so both blocks are expanded and the count is 2.
    loop("two blocks of one name", "{loop row}a{end row}-{loop row}b{end row}", 2, "aa-bb", 2);
    loop(
        "ten and more items", "{loop row}{row.i}{end row}", 11,
        "{row0.i}{row1.i}{row2.i}{row3.i}{row4.i}{row5.i}{row6.i}{row7.i}{row8.i}{row9.i}{row10.i}",
        1);
}

void TestTemplate::operations()
{
    QFETCH(QString, text);
    QFETCH(Operation, operation);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, condition);
    QFETCH(int, repetitions);
    QFETCH(QString, expected);
    QFETCH(int, count);

    // Warnings are off by default, so even the rows that match nothing must log no warning.
    MessageCapture messages;
    Template page(text, "page");
    int returned = -1;
    switch (operation) {
    case Operation::Variable:
        returned = page.setVariable(name, value);
        break;
    case Operation::Condition:
        returned = page.setCondition(name, condition);
        break;
    case Operation::Loop:
        returned = page.loop(name, repetitions);
        break;
    }
    QCOMPARE(static_cast<const QString&>(page), expected);
    QCOMPARE(returned, count);
    QCOMPARE(messages.warnings(), QStringList());
}

void TestTemplate::nestedLoopsExpandFromTheOutsideIn()
{
    Template page("<table>{loop row}<tr>{loop row.cell}<td>{row.cell.v}</td>{end row.cell}</tr>"
                  "{end row}</table>",
                  "grid");

    // The outer loop renumbers the inner loop's tags, "{loop row.cell}" to "{loop row0.cell}" and
    // so on, but leaves the inner bodies unexpanded.
    QCOMPARE(page.loop("row", 2), 1);
    QCOMPARE(static_cast<const QString&>(page),
             QString("<table>"
                     "<tr>{loop row0.cell}<td>{row0.cell.v}</td>{end row0.cell}</tr>"
                     "<tr>{loop row1.cell}<td>{row1.cell.v}</td>{end row1.cell}</tr>"
                     "</table>"));

    // The inner loops have not been renumbered by the outer one.
    QCOMPARE(page.loop("row.cell", 2), 0);

    // Each row's inner loop is expanded separately and can have its own count.
    QCOMPARE(page.loop("row0.cell", 2), 1);
    QCOMPARE(page.loop("row1.cell", 1), 1);
    QCOMPARE(static_cast<const QString&>(page),
             QString("<table>"
                     "<tr><td>{row0.cell0.v}</td><td>{row0.cell1.v}</td></tr>"
                     "<tr><td>{row1.cell0.v}</td></tr>"
                     "</table>"));

    // Every item name now occurs once, so the variables can be filled in any order.
    QCOMPARE(page.setVariable("row0.cell1.v", "b"), 1);
    QCOMPARE(page.setVariable("row1.cell0.v", "c"), 1);
    QCOMPARE(page.setVariable("row0.cell0.v", "a"), 1);
    QCOMPARE(static_cast<const QString&>(page),
             QString("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"));
}

void TestTemplate::controllerFillsLoopRows()
{
    Template page("<h1>{title}</h1>{loop probinfo}<tr><td>{probinfo.Id}</td>"
                  "<td>{if probinfo.solved}yes{else probinfo.solved}no{end probinfo.solved}</td>"
                  "{if admin}<td>edit</td>{end admin}</tr>{else probinfo}<p>none</p>{end probinfo}",
                  "problemset");
    const QStringList ids{"1001", "1002", "1003"};

    // The one block counts 1; its else part "<p>none</p>" is dropped because there are items.
    QCOMPARE(page.loop("probinfo", ids.size()), 1);
    for (int i = 0; i < ids.size(); ++i) {
        const QString item = "probinfo" + QString::number(i);
        QCOMPARE(page.setVariable(item + ".Id", ids.at(i)), 1);
        QCOMPARE(page.setCondition(item + ".solved", i == 1), 1);
    }
    // "{if admin}" is not item-relative, so it is copied into each of the three rows unchanged and
    // one call resolves 3 blocks.
    QCOMPARE(page.setCondition("admin", false), 3);
    QCOMPARE(page.setVariable("title", "Problems"), 1);

    QCOMPARE(static_cast<const QString&>(page), QString("<h1>Problems</h1>"
                                                        "<tr><td>1001</td><td>no</td></tr>"
                                                        "<tr><td>1002</td><td>yes</td></tr>"
                                                        "<tr><td>1003</td><td>no</td></tr>"));
}

void TestTemplate::missingEndTagWarnsEvenWithWarningsOff_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("warningsOn");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("warning");

    // The end-tag warnings name the source "page". Each row runs once with warnings off and once
    // with them on, and both runs expect the same single warning.
    const QString conditionEnd = "Template: missing condition end {end x} in page";
    const QString loopEnd = "Template: missing loop end {end x} in page";
    for (const bool on : {false, true}) {
        const QByteArray suffix = on ? " (warnings on)" : " (warnings off)";
        QTest::newRow("if" + suffix)
            << "a{if x}b" << Operation::Condition << on << "a{if x}b" << 0 << conditionEnd;
        QTest::newRow("ifnot" + suffix) << "a{ifnot x}b{else x}c" << Operation::Condition << on
                                        << "a{ifnot x}b{else x}c" << 0 << conditionEnd;
        // The first block is resolved and counted before the second start tag fails, giving 1 and
        // "A{if x}B".
        QTest::newRow("if after a resolved block" + suffix)
            << "{if x}A{end x}{if x}B" << Operation::Condition << on << "A{if x}B" << 1
            << conditionEnd;
        // The if pass succeeds and the ifnot pass then fails, so the count still includes the if
        // block.
        QTest::newRow("ifnot after the if blocks" + suffix)
            << "{if x}A{end x}{ifnot x}B" << Operation::Condition << on << "A{ifnot x}B" << 1
            << conditionEnd;
        QTest::newRow("loop" + suffix)
            << "a{loop x}{x.v}" << Operation::Loop << on << "a{loop x}{x.v}" << 0 << loopEnd;
        // A count of 2 expands the first block into two items and then stops at the second start
        // tag.
        QTest::newRow("loop after an expanded block" + suffix)
            << "{loop x}{x.v}{end x}|{loop x}B" << Operation::Loop << on << "{x0.v}{x1.v}|{loop x}B"
            << 1 << loopEnd;
    }
}

void TestTemplate::missingEndTagWarnsEvenWithWarningsOff()
{
    QFETCH(QString, text);
    QFETCH(Operation, operation);
    QFETCH(bool, warningsOn);
    QFETCH(QString, expected);
    QFETCH(int, count);
    QFETCH(QString, warning);

    MessageCapture messages;
    Template page(text, "page");
    page.enableWarnings(warningsOn);
    // Conditions are always set to true and loops always get 2 items, both under the name "x".
    const int returned =
        operation == Operation::Loop ? page.loop("x", 2) : page.setCondition("x", true);

    QCOMPARE(returned, count);
    QCOMPARE(static_cast<const QString&>(page), expected);
    // Exactly one warning is expected, whatever value enableWarnings was given.
    QCOMPARE(messages.warnings(), QStringList{warning});
}

void TestTemplate::missingTagWarningsOnlyWhenEnabled_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("warning");

    QTest::newRow("variable") << Operation::Variable
                              << "Template: missing variable {user} in status-de";
    QTest::newRow("condition")
        << Operation::Condition
        << "Template: missing condition {if user} or {ifnot user} in status-de";
    QTest::newRow("loop") << Operation::Loop << "Template: missing loop {loop user} in status-de";
}

void TestTemplate::missingTagWarningsOnlyWhenEnabled()
{
    QFETCH(Operation, operation);
    QFETCH(QString, warning);

    // No tag here belongs to the name "user": "{if users}" and "{loop user.x}" only begin alike.
    // So none of the three calls finds anything, and the text stays unchanged.
    const QString text = "<p>{other} {if users}{end users} {loop user.x}{end user.x}</p>";
    for (const bool on : {false, true}) {
        // A fresh capture and page for each pass keep the off and on runs apart; the expected
        // warning names the source "status-de".
        MessageCapture messages;
        Template page(text, "status-de");
        QCOMPARE(page.warningsEnabled(), false);
        page.enableWarnings(on);
        int returned = -1;
        switch (operation) {
        case Operation::Variable:
            returned = page.setVariable("user", "V");
            break;
        case Operation::Condition:
            returned = page.setCondition("user", true);
            break;
        case Operation::Loop:
            returned = page.loop("user", 3);
            break;
        }
        QCOMPARE(returned, 0);
        QCOMPARE(static_cast<const QString&>(page), text);
        QCOMPARE(messages.warnings(), on ? QStringList{warning} : QStringList());
    }
}

void TestTemplate::fillingLeavesCopiesAlone()
{
    const QString source = "{loop r}{r.v}{end r}{if c}yes{end c}{name}";
    Template original(source, "page");
    // The copy is filled while the original must keep its source text; the source name travels
    // with the copy.
    Template filled = original;

    QCOMPARE(filled.loop("r", 2), 1);
    QCOMPARE(filled.setCondition("c", true), 1);
    QCOMPARE(filled.setVariable("name", "N"), 1);
    QCOMPARE(static_cast<const QString&>(filled), QString("{r0.v}{r1.v}yesN"));
    QCOMPARE(static_cast<const QString&>(original), source);
    QCOMPARE(filled.getSourceName(), QString("page"));
}

void TestTemplate::agreesWithPlainReplacement()
{
    // Random texts made of tags, tag fragments and text; each step must give
    // the same text, count and warnings as the plain one-replace-at-a-time way.
    static const char* const pieces[] = {
        "{if x}",   "{ifnot x}", "{else x}",   "{end x}",    "{loop x}",    "{x}",    "{x.a}",
        "{if x.a}", "{end x.a}", "{else x.a}", "{loop x.a}", "{ifnot x.a}", "{x0.a}", "{if y}",
        "{end y}",  "{y}",       "a",          "b",          "{",           "}",      "x",
        " ",        "{if ",      "{end ",      "{loop ",     "x}",          "{x."};
    // Names include item-relative and numbered forms, so loop renumbering and dotted tags meet
    // each other.
    static const char* const names[] = {"x", "y", "x.a", "x0.a"};
    // The values carry tags and tag parts, so the random texts check that inserted text is not
    // searched again.
    static const char* const values[] = {"", "V", "{x}", "{if x}", "a longer value", "{end x}"};

    // A fixed seed gives every run the same texts, so a reported failure can be reproduced.
    QRandomGenerator random(20240607);
    const auto pick = [&random](const auto& array) {
        // bounded receives the element count derived from the array's size.
        return array[random.bounded(int(sizeof(array) / sizeof(array[0])))];
    };

    MessageCapture messages;
    for (int round = 0; round < 4000; ++round) {
        QString text;
        // Up to 15 pieces, and possibly none, so empty text is covered too.
        const int length = random.bounded(16);
        for (int i = 0; i < length; ++i)
            text += pick(pieces);
        Template page(text, "test");
        QString expected = text;

        const int steps = 1 + random.bounded(4);
        for (int step = 0; step < steps; ++step) {
            const QString name = pick(names);
            QStringList expectedWarnings;
            int expectedCount = 0;
            int count = 0;
            // Warnings are compared step by step, so messages from earlier steps are dropped
            // first.
            messages.clear();
            switch (random.bounded(3)) {
            case 0: {
                const QString value = pick(values);
                expectedCount = plain::setVariable(expected, name, value);
                count = page.setVariable(name, value);
                break;
            }
            case 1: {
                const bool value = random.bounded(2) == 1;
                expectedCount = plain::setCondition(expected, name, value, expectedWarnings);
                count = page.setCondition(name, value);
                break;
            }
            default: {
                // Counts from -1 to 3 cover the negative, empty and repeated cases.
                const int repetitions = random.bounded(5) - 1;
                expectedCount = plain::loop(expected, name, repetitions, expectedWarnings);
                count = page.loop(name, repetitions);
                break;
            }
            }
            // The failure context names the starting text and the step index.
            const QByteArray context =
                "text " + text.toUtf8() + ", step " + QByteArray::number(step);
            QVERIFY2(
                static_cast<const QString&>(page) == expected,
                (context + ": " + page.text().toUtf8() + " != " + expected.toUtf8()).constData());
            QVERIFY2(count == expectedCount, context.constData());
            QVERIFY2(messages.warnings() == expectedWarnings, context.constData());
        }
    }
}

void TestTemplate::compiledFormAgreesWithThePasses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<Step>>("steps");
    QTest::addColumn<QString>("expected");

    // Where Template leaves its compiled form for the passes, and where the
    // passes find tags that only filling made.
    QTest::newRow("a value with a tag is filled by a later variable")
        << "{a}|{b}" << QVector<Step>{variable("a", "{b}"), variable("b", "B")} << "B|B";
    // The value "y}" turns "{x{a}" into "{xy}", a tag that the second step fills.
    QTest::newRow("a value with a closing brace completes a tag")
        << "{x{a}" << QVector<Step>{variable("a", "y}"), variable("xy", "Z")} << "Z";
    QTest::newRow("a name with braces")
        << "{{a}}{a}" << QVector<Step>{variable("{a}", "X"), variable("a", "Y")} << "XY";
    QTest::newRow("a value joins the text around it into a tag")
        << "{a {v} b}" << QVector<Step>{variable("v", "X"), variable("a X b", "Y")} << "Y";
    QTest::newRow("an empty value joins braces into a tag")
        << "{{v}v}" << QVector<Step>{variable("v", ""), variable("v", "Z")} << "Z";
    QTest::newRow("back to the compiled form after the passes")
        << "{a}{b}{c}"
        << QVector<Step>{variable("b", "{x}"), variable("a", "1"), variable("x", "2"),
                         variable("c", "3")}
        << "123";
    // Removing "{if x}A{end x}" joins "{" and "if x}" into a start tag at position 0, before the
    // position where the search resumes. It therefore stays for the second step, which keeps "B".
    QTest::newRow("a removed block joins a tag before the search position")
        << "{{if x}A{end x}if x}B{end x}"
        << QVector<Step>{condition("x", false), condition("x", true)} << "B";
    // The kept part "{" of the first block joins the text after it into "{if x}D{end x}", which
    // the same pass finds because it restarts at the block position.
    QTest::newRow("a removed else part joins a tag the same pass resolves")
        << "{if x}{{else x}C{end x}if x}D{end x}" << QVector<Step>{condition("x", true)} << "D";
    // With false, the if pass removes the empty block. The ifnot pass, which keeps its body for
    // false, then finds the joined "{ifnot x}" from the start.
    QTest::newRow("a removed block joins a tag for the ifnot pass")
        << "{{if x}{end x}ifnot x}N{end x}" << QVector<Step>{condition("x", false)} << "N";
    // Only the "{r." of "{r.v}" is renumbered; the lone brace before it is copied as plain text.
    QTest::newRow("a loop body with a brace outside its tags")
        << "{loop r}{{r.v}{end r}"
        << QVector<Step>{loopOf("r", 2), variable("r0.v", "A"), variable("r1.v", "B")} << "{A{B";
    // One item turns the text into "{X}", a variable that the next step fills.
    QTest::newRow("an expanded loop joins a tag")
        << "{{loop r}X{end r}}" << QVector<Step>{loopOf("r", 1), variable("X", "Y")} << "Y";
    QTest::newRow("a loop without items leaves its else part")
        << "<{loop r}{r.v}{else r}{none}{end r}>"
        << QVector<Step>{loopOf("r", 0), variable("none", "-")} << "<->";
    // The copies are searched again: the inner start tag takes the outer
    // end tag, and the next copy finds no end tag left.
    QTest::newRow("a loop body repeating its own start tag")
        << "{loop r}a{loop r}b{end r}c{end r}" << QVector<Step>{loopOf("r", 2)}
        << "aba{loop r}bcba{loop r}bc";
    QTest::newRow("rows filled like a page controller")
        << "{loop row}<{row.id}:{if row.ok}y{else row.ok}n{end row.ok}|{user}>{end row}"
        << QVector<Step>{loopOf("row", 2),
                         variable("row0.id", "7"),
                         condition("row0.ok", true),
                         variable("row1.id", "8"),
                         condition("row1.ok", false),
                         variable("user", "u")}
        << "<7:y|u><8:n|u>";
    // After the warning the later block stays, and "{x}" occurs nowhere, so the variable step
    // counts 0.
    QTest::newRow("a missing end tag stops the condition")
        << "{if x}A{end x}{if x}B" << QVector<Step>{condition("x", true), variable("x", "C")}
        << "A{if x}B";
}

void TestTemplate::compiledFormAgreesWithThePasses()
{
    QFETCH(QString, text);
    QFETCH(QVector<Step>, steps);
    QFETCH(QString, expected);

    MessageCapture messages;
    Template page(text, "page");
    tarnvik::TemplatePasses passes(text, "page");
    // The capture is cleared before each engine's call, so the count and warnings of the Template
    // call are compared with those of the TemplatePasses call for the same step.
    for (const Step& step : steps) {
        messages.clear();
        const int count = apply(page, step);
        const QStringList warnings = messages.warnings();
        messages.clear();
        QCOMPARE(count, apply(passes, step));
        QCOMPARE(warnings, messages.warnings());
    }
    QCOMPARE(page.text(), expected);
    QCOMPARE(passes.text(), expected);
}

// Runs the test slots without creating an application object.
QTEST_APPLESS_MAIN(TestTemplate)
#include "tst_template.moc"
