/*
 * Turns a LogRecord into one formatted log line. format() fills the built-in placeholders first,
 * then the record's variables, and then blanks the variable names that the format uses but the
 * record lacks. escapeControls(), with needsEscape() and escaped(), rewrites control, format and
 * separator characters so that message and variable text cannot break the line. typeName()
 * supplies the fixed-width type label.
 */
#include "logrecord.h"

#include <QLatin1Char>
#include <QLatin1String>
#include <QThread>

namespace tarnvik {

namespace {

// Decides by Unicode general category, so besides ASCII controls it also catches U+0085,
// zero-width format characters and U+2028/U+2029; ordinary spaces are not escaped.
bool needsEscape(uint c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString escaped(uint c)
{
    switch (c) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    if (c < 0x80)
        return QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    if (c < 0x10000)
        return QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0'));
    return QStringLiteral("\\U%1").arg(c, 8, 16, QLatin1Char('0'));
}

// The names of the format's own placeholders; any other {name} in a format
// is a variable.
bool isBuiltIn(const QStringRef& name)
{
    static const QStringList builtIns = {QStringLiteral("msg"),    QStringLiteral("timestamp"),
                                         QStringLiteral("typeNr"), QStringLiteral("type"),
                                         QStringLiteral("file"),   QStringLiteral("function"),
                                         QStringLiteral("line"),   QStringLiteral("thread")};
    for (const QString& builtIn : builtIns) {
        if (name == builtIn)
            return true;
    }
    return false;
}

// Every {name} of the format that is not a built-in placeholder.
QStringList variablesOf(const QString& msgFormat)
{
    QStringList names;
    // Each '{' is paired with the next '}'. A candidate that holds another '{' is skipped, so for
    // "{a{b}" only "b" is taken, on the pass that starts at the second brace. An unclosed '{' ends
    // the scan, "{}" yields nothing, and duplicates are kept.
    int open = msgFormat.indexOf(QLatin1Char('{'));
    while (open >= 0) {
        const int close = msgFormat.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        const QStringRef name = msgFormat.midRef(open + 1, close - open - 1);
        if (!name.isEmpty() && !name.contains(QLatin1Char('{')) && !isBuiltIn(name))
            names.append(name.toString());
        open = msgFormat.indexOf(QLatin1Char('{'), open + 1);
    }
    return names;
}

} // namespace

QString LogRecord::escapeControls(const QString& text)
{
    // This first pass only looks for anything that needs work, so a plain message is returned as
    // it is. A surrogate also forces the slow path, because needsEscape sees single UTF-16 halves,
    // not code points above U+FFFF.
    bool clean = true;
    for (const QChar c : text) {
        if (needsEscape(c.unicode()) || c.isSurrogate()) {
            clean = false;
            break;
        }
    }
    if (clean)
        return text;
    QString result;
    result.reserve(text.size() + 16);
    // Working on UCS-4 code points turns a character above U+FFFF into one \U escape rather than
    // two halves.
    for (const uint c : text.toUcs4()) {
        if (needsEscape(c))
            result += escaped(c);
        else
            result += QString::fromUcs4(&c, 1);
    }
    return result;
}

// Each name is padded to eight characters so that the text after {type} lines up. For an unknown
// value the empty result makes format() leave {type} untouched.
QString LogRecord::typeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("DEBUG   ");
    case QtWarningMsg:
        return QStringLiteral("WARNING ");
    case QtCriticalMsg:
        return QStringLiteral("CRITICAL");
    case QtFatalMsg:
        return QStringLiteral("FATAL   ");
    case QtInfoMsg:
        return QStringLiteral("INFO    ");
    }
    return QString();
}

QString LogRecord::format(const QString& msgFormat, const QString& timestampFormat) const
{
    // The line feed is appended before any replacement, so it is never escaped and every line ends
    // with exactly one.
    QString text = msgFormat + QLatin1Char('\n');
    // {msg} goes first on purpose: placeholders inside the message text are
    // filled in like those of the format.
    text.replace(QLatin1String("{msg}"), escapeControls(message));
    if (text.contains(QLatin1String("{timestamp}")))
        text.replace(QLatin1String("{timestamp}"), timestamp.toString(timestampFormat));
    // For a warning, {typeNr} becomes "1" and {type} becomes "WARNING ".
    text.replace(QLatin1String("{typeNr}"), QString::number(int(type)));
    const QString name = typeName(type);
    if (!name.isEmpty())
        text.replace(QLatin1String("{type}"), name);
    text.replace(QLatin1String("{file}"), file);
    text.replace(QLatin1String("{function}"), function);
    text.replace(QLatin1String("{line}"), QString::number(line));
    // The id comes from the thread that runs format(). It is written as 0x followed by at least
    // eight zero-padded hex digits, so 0x1a2b gives 0x00001a2b.
    const quintptr thread = reinterpret_cast<quintptr>(QThread::currentThreadId());
    text.replace(QLatin1String("{thread}"),
                 QStringLiteral("0x%1").arg(thread, 8, 16, QLatin1Char('0')));
    // With no brace left, no variable can remain, so both variable passes are skipped.
    if (!text.contains(QLatin1Char('{')))
        return text;
    for (auto it = variables.constBegin(); it != variables.constEnd(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), escapeControls(it.value()));
    // A variable the thread has not set (no visitor known yet) is empty.
    for (const QString& name : variablesOf(msgFormat)) {
        // The names come from msgFormat, not from the filled text, so braces that arrive inside
        // the message or a value are never removed here.
        if (!variables.contains(name))
            text.remove(QLatin1Char('{') + name + QLatin1Char('}'));
    }
    return text;
}

} // namespace tarnvik
