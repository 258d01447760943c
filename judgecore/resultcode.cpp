/*
 * Turns a result code into the name and colour the pages show, through three tables indexed by the
 * code itself. Each lookup uses QList::value, which gives an empty string for an index outside the
 * table.
 */
#include "resultcode.h"

// Entry n belongs to code n, so the unused codes 9, 12 and 13 keep empty placeholders; removing
// one would shift every later code onto the wrong name. Each of the three tables has TableSize
// entries.
const QStringList resultNames = {
    QStringLiteral("等待测评"),
    QStringLiteral("准备测评"),
    QStringLiteral("编译"),
    QStringLiteral("运行"),
    QStringLiteral("正确"),
    QStringLiteral("格式错误"),
    QStringLiteral("答案错误"),
    QStringLiteral("时间超限"),
    QStringLiteral("内存超限"),
    QString(),
    QStringLiteral("运行时错误"),
    QStringLiteral("编译错误"),
    QString(),
    QString(),
    QStringLiteral("数据错误"),
    QStringLiteral("不符要求"),
};

// The same names on the English pages.
const QStringList resultEnglishNames = {
    QStringLiteral("Waiting"),
    QStringLiteral("Preparing"),
    QStringLiteral("Compiling"),
    QStringLiteral("Running"),
    QStringLiteral("Accepted"),
    QStringLiteral("Presentation error"),
    QStringLiteral("Wrong answer"),
    QStringLiteral("Time limit exceeded"),
    QStringLiteral("Memory limit exceeded"),
    QString(),
    QStringLiteral("Runtime error"),
    QStringLiteral("Compile error"),
    QString(),
    QString(),
    QStringLiteral("Test data error"),
    QStringLiteral("Requirements not met"),
};

const QStringList resultColors = {
    QStringLiteral("#909090"),
    QStringLiteral("#909090"),
    QStringLiteral("#909090"),
    QStringLiteral("#909090"),
    QStringLiteral("green"),
    QStringLiteral("red"),
    QStringLiteral("red"),
    QStringLiteral("orange"),
    QStringLiteral("orange"),
    QString(),
    QStringLiteral("orange"),
    QStringLiteral("orange"),
    QString(),
    QString(),
    QStringLiteral("#909090"),
    QStringLiteral("cyan4"),
};

// For example name(9), name(-1) and name(16) all come back empty.
QString ResultCode::name(int code)
{
    return resultNames.value(code);
}

QString ResultCode::englishName(int code)
{
    return resultEnglishNames.value(code);
}

QString ResultCode::color(int code)
{
    return resultColors.value(code);
}
