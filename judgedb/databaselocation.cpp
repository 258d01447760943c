/*
 * Reads the judge's database setting into a location, and writes a location back out as a setting
 * or as Qt SQL connection settings. fromSetting takes a postgres or postgresql URI to parseUri,
 * which splits off the database name and then hands on to parseAuthority and parseParameters;
 * anything without a scheme is taken as a SQLite file path. Every parse error returns a
 * default-constructed location and, when error is given, the reason. configure fills a
 * QSqlDatabase from the parsed fields and from connectOptions, which adds the lock wait and a
 * default connect timeout.
 */
#include "databaselocation.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>
#include <QUrl>

namespace {

// The shape shown in error messages.
const QString uriForm = QStringLiteral("postgresql://USER@HOST:PORT/DBNAME");

// A server that does not answer must not hold a page or a judge forever.
const QString defaultConnectTimeoutSeconds = QStringLiteral("10");

// The libpq parameters a URI may carry: how to reach and trust the server
// and how to keep the connection. What would change the session itself
// ("options", "dbname", ...) or carry a secret ("password") stays out.
const QStringList& passedParameters()
{
    static const QStringList names = {
        QStringLiteral("sslmode"),
        QStringLiteral("sslrootcert"),
        QStringLiteral("sslcert"),
        QStringLiteral("sslkey"),
        QStringLiteral("sslcrl"),
        QStringLiteral("sslcrldir"),
        QStringLiteral("sslsni"),
        QStringLiteral("channel_binding"),
        QStringLiteral("gssencmode"),
        QStringLiteral("krbsrvname"),
        QStringLiteral("requirepeer"),
        QStringLiteral("passfile"),
        QStringLiteral("connect_timeout"),
        QStringLiteral("application_name"),
        QStringLiteral("keepalives"),
        QStringLiteral("keepalives_idle"),
        QStringLiteral("keepalives_interval"),
        QStringLiteral("keepalives_count"),
        QStringLiteral("tcp_user_timeout"),
        QStringLiteral("target_session_attrs"),
    };
    return names;
}

const QStringList& sslModes()
{
    static const QStringList modes = {QStringLiteral("disable"),   QStringLiteral("allow"),
                                      QStringLiteral("prefer"),    QStringLiteral("require"),
                                      QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

QString passwordRefusal()
{
    return QStringLiteral("the database URI holds a password; write it into the password file "
                          "instead (~/.pgpass, or the file PGPASSFILE names), as "
                          "HOST:PORT:DBNAME:USER:PASSWORD");
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        // Only characters below 0x20 and DEL count; every other character, non-ASCII included,
        // passes.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// %XX sequences to the bytes they stand for, read as UTF-8; false for a
// malformed sequence or a control character (a NUL would end the driver's
// connection string early).
bool percentDecoded(const QString& text, QString* decoded)
{
    // The lookahead finds a '%' that is not followed by two hex digits, as in "a%2" or "%zz".
    // Decoding then works on UTF-8 bytes, so "%C3%A9" becomes é.
    static const QRegularExpression malformed(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (malformed.match(text).hasMatch())
        return false;
    *decoded = QUrl::fromPercentEncoding(text.toUtf8());
    // "%00" and "%0A" are well formed but are refused here once decoded.
    return !hasControlCharacter(*decoded);
}

QString encoded(const QString& text)
{
    // toPercentEncoding keeps only letters, digits and "-._~", so an '@', ':', '/' or '%' in a
    // name is encoded and reads back the same.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// A value of the driver's connect options, quoted as libpq reads it. Qt
// turns every ';' of the options into a blank, so a value never holds one.
QString quotedOption(const QString& name, const QString& value)
{
    QString escaped = value;
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again; a value it's becomes name='it\'s'.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return name + QLatin1String("='") + escaped + QLatin1Char('\'');
}

bool parsePort(const QString& text, int* port)
{
    // The digit pattern keeps signs and blanks away from toInt; "0" and "70000" pass the pattern
    // but fail the range.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch())
        return false;
    *port = text.toInt();
    return *port >= 1 && *port <= 65535;
}

// Returns false so that callers can write return fail(...); error may be null.
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

DatabaseLocation DatabaseLocation::fromSetting(const QString& setting, QString* error)
{
    if (setting.isEmpty()) {
        fail(error, QStringLiteral("no judge database is named"));
        return DatabaseLocation();
    }
    // A setting without "://", such as "judge.db", is taken as a SQLite path without further
    // checks; a relative one is resolved later by resolvedAgainst.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*)://"));
    const QRegularExpressionMatch found = scheme.match(setting);
    if (found.hasMatch()) {
        const QString name = found.captured(1).toLower();
        if (name == QLatin1String("postgresql") || name == QLatin1String("postgres"))
            return parseUri(setting, found.capturedLength(), error);
        fail(error, QStringLiteral("\"%1\" names no database the judge can use: a PostgreSQL "
                                   "URI (%2) or the path of a SQLite file")
                        .arg(setting, uriForm));
        return DatabaseLocation();
    }
    DatabaseLocation location;
    location.m_backend = Backend::SQLite;
    location.m_path = setting;
    return location;
}

DatabaseLocation DatabaseLocation::parseUri(const QString& uri, int schemeLength, QString* error)
{
    DatabaseLocation location;
    const QString rest = uri.mid(schemeLength);
    static const QRegularExpression blank(QStringLiteral("\\s"));
    // Any whitespace is refused before splitting, rather than guessing where a blank belongs.
    if (rest.contains(blank)) {
        fail(error, QStringLiteral("the database URI holds a blank (write it as %20)"));
        return DatabaseLocation();
    }
    // Only the first '?' splits; later ones stay in the parameter text, where they are decoded
    // with the values.
    const int queryAt = rest.indexOf(QLatin1Char('?'));
    const QString beforeQuery = queryAt < 0 ? rest : rest.left(queryAt);
    const int slash = beforeQuery.indexOf(QLatin1Char('/'));
    QString database;
    if (slash < 0 || !percentDecoded(beforeQuery.mid(slash + 1), &database) || database.isEmpty()) {
        fail(error, QStringLiteral("the database URI names no database: write %1").arg(uriForm));
        return DatabaseLocation();
    }
    location.m_database = database;
    // The fields are set on a local copy; on failure a fresh location is returned, so no partly
    // parsed fields leak out.
    if (!location.parseAuthority(beforeQuery.left(slash), error)
        || !location.parseParameters(queryAt < 0 ? QString() : rest.mid(queryAt + 1), error))
        return DatabaseLocation();
    // The backend is set last, so only a fully parsed URI reports PostgreSQL.
    location.m_backend = Backend::PostgreSQL;
    return location;
}

// USER@HOST:PORT, USER@[IPv6]:PORT, USER@ (the local socket), with the
// port optional.
bool DatabaseLocation::parseAuthority(const QString& authority, QString* error)
{
    const int at = authority.indexOf(QLatin1Char('@'));
    if (at < 0)
        return fail(error, QStringLiteral("the database URI names no role: write %1").arg(uriForm));
    if (authority.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return fail(error, QStringLiteral("the database URI holds a second @ (write an @ of the "
                                          "role as %40)"));
    const QString userInfo = authority.left(at);
    // Any ':' before the '@' is taken as a password, even an empty one as in "judge:@db"; a role
    // written with "%3A" passes, because decoding comes after this check.
    if (userInfo.contains(QLatin1Char(':')))
        return fail(error, passwordRefusal());
    if (!percentDecoded(userInfo, &m_user) || m_user.isEmpty())
        return fail(error, QStringLiteral("the database URI names no role: write %1").arg(uriForm));

    const QString hostPort = authority.mid(at + 1);
    // A comma marks a list of servers.
    if (hostPort.contains(QLatin1Char(',')))
        return fail(error, QStringLiteral("the database URI names several servers; the judge "
                                          "connects to one"));
    QString portText;
    bool hasPort = false;
    if (hostPort.startsWith(QLatin1Char('['))) {
        // "[::1]:5433" gives host "::1" and port 5433; "[::1]" has no port. "[::1]:" has a port
        // with empty text, which parsePort refuses.
        static const QRegularExpression address(QStringLiteral("^\\[([0-9A-Fa-f:.]+)\\](:(.*))?$"));
        const QRegularExpressionMatch match = address.match(hostPort);
        if (!match.hasMatch())
            return fail(error, QStringLiteral("\"%1\" is not a server address").arg(hostPort));
        m_host = match.captured(1);
        hasPort = match.capturedStart(2) >= 0;
        portText = match.captured(3);
    } else {
        // The first ':' ends the host, so "db:5432:1" gives port text "5432:1", which fails. An
        // empty host, as in "judge@" or "judge@:5433", is accepted.
        const int colon = hostPort.indexOf(QLatin1Char(':'));
        hasPort = colon >= 0;
        portText = hasPort ? hostPort.mid(colon + 1) : QString();
        if (!percentDecoded(hasPort ? hostPort.left(colon) : hostPort, &m_host))
            return fail(error, QStringLiteral("\"%1\" is not a server address").arg(hostPort));
    }
    // Without a port, m_port keeps the value it had.
    if (hasPort && !parsePort(portText, &m_port))
        return fail(error, QStringLiteral("\"%1\" is not a port (1 to 65535)").arg(portText));
    return true;
}

bool DatabaseLocation::parseParameters(const QString& query, QString* error)
{
    // Empty parts, as in "a=1&&b=2" or after a trailing '&', are skipped.
    for (const QString& part : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const int equals = part.indexOf(QLatin1Char('='));
        QString name;
        QString value;
        // Only the first '=' splits, so a value may itself hold '='.
        if (equals < 0 || !percentDecoded(part.left(equals), &name)
            || !percentDecoded(part.mid(equals + 1), &value))
            return fail(error, QStringLiteral("\"%1\" is not a parameter NAME=VALUE").arg(part));
        // The name is compared after decoding, so an encoded "password" is refused too.
        if (name == QLatin1String("password"))
            return fail(error, passwordRefusal());
        if (!passedParameters().contains(name))
            return fail(error, QStringLiteral("\"%1\" is not a connection parameter the judge "
                                              "passes on (it takes %2)")
                                   .arg(name, passedParameters().join(QStringLiteral(", "))));
        for (const Parameter& earlier : qAsConst(m_parameters)) {
            if (earlier.first == name)
                return fail(error, QStringLiteral("the parameter %1 is given twice").arg(name));
        }
        // This is checked on the decoded value, so "%3B" is refused as well.
        if (value.contains(QLatin1Char(';')))
            return fail(error, QStringLiteral("the value of %1 holds a ';'").arg(name));
        if (name == QLatin1String("sslmode") && !sslModes().contains(value))
            return fail(error, QStringLiteral("\"%1\" is not an sslmode (%2)")
                                   .arg(value, sslModes().join(QStringLiteral(", "))));
        // The parameters keep the order written; setting() and connectOptions emit them in that
        // order.
        m_parameters.append(Parameter(name, value));
    }
    return true;
}

QString DatabaseLocation::driverName() const
{
    switch (m_backend) {
    case Backend::SQLite:
        return QStringLiteral("QSQLITE");
    case Backend::PostgreSQL:
        return QStringLiteral("QPSQL");
    case Backend::None:
        break;
    }
    return QString();
}

DatabaseLocation DatabaseLocation::resolvedAgainst(const QString& folder) const
{
    DatabaseLocation resolved = *this;
    // Only a relative SQLite path changes; absolute paths and PostgreSQL locations are returned as
    // they are.
    if (m_backend == Backend::SQLite && QDir::isRelativePath(m_path))
        resolved.m_path = QDir(folder).absoluteFilePath(m_path);
    return resolved;
}

QString DatabaseLocation::setting() const
{
    if (m_backend != Backend::PostgreSQL)
        return m_path;
    // A host holding ':' is an IPv6 address. It is written bracketed and unencoded, because
    // parseAuthority reads the bracket contents without decoding them.
    const QString host = m_host.contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + m_host + QLatin1Char(']')
                             : encoded(m_host);
    // Joined rather than filled in with arg(): an encoded name holds '%'.
    QString uri = QStringLiteral("postgresql://") + encoded(m_user) + QLatin1Char('@') + host
                  + QLatin1Char(':') + QString::number(m_port) + QLatin1Char('/')
                  + encoded(m_database);
    QStringList parameters;
    for (const Parameter& parameter : m_parameters)
        parameters << encoded(parameter.first) + QLatin1Char('=') + encoded(parameter.second);
    if (!parameters.isEmpty())
        uri += QLatin1Char('?') + parameters.join(QLatin1Char('&'));
    return uri;
}

QString DatabaseLocation::connectOptions(int lockWaitMs) const
{
    // PostgreSQL reads a lock_timeout of 0 as "wait for ever".
    const QString wait = QString::number(qMax(1, lockWaitMs));
    // SQLite gets only the busy timeout; URI parameters exist only for PostgreSQL.
    if (m_backend == Backend::SQLite)
        return QStringLiteral("QSQLITE_BUSY_TIMEOUT=") + wait;
    if (m_backend != Backend::PostgreSQL)
        return QString();
    QStringList options;
    bool timeoutGiven = false;
    for (const Parameter& parameter : m_parameters) {
        options << quotedOption(parameter.first, parameter.second);
        timeoutGiven = timeoutGiven || parameter.first == QLatin1String("connect_timeout");
    }
    // A connect_timeout from the URI takes precedence; without one, the default of ten seconds is
    // added.
    if (!timeoutGiven)
        options << quotedOption(QStringLiteral("connect_timeout"), defaultConnectTimeoutSeconds);
    // The lock wait goes to the server as a session option and is always added last, after the
    // URI's parameters.
    options << quotedOption(QStringLiteral("options"), QStringLiteral("-c lock_timeout=") + wait);
    return options.join(QLatin1Char(';'));
}

void DatabaseLocation::configure(QSqlDatabase& connection, int lockWaitMs) const
{
    // A location with no backend sets no names; its connect options are empty.
    if (m_backend == Backend::SQLite) {
        connection.setDatabaseName(m_path);
    } else if (m_backend == Backend::PostgreSQL) {
        connection.setHostName(m_host);
        connection.setPort(m_port);
        connection.setDatabaseName(m_database);
        connection.setUserName(m_user);
    }
    connection.setConnectOptions(connectOptions(lockWaitMs));
}

bool DatabaseLocation::operator==(const DatabaseLocation& other) const
{
    // Parameter order counts: the same parameters written in a different order compare unequal.
    return m_backend == other.m_backend && m_path == other.m_path && m_host == other.m_host
           && m_port == other.m_port && m_database == other.m_database && m_user == other.m_user
           && m_parameters == other.m_parameters;
}
