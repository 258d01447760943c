/*
 * Turns a template name and an "Accept-Language" value into a Template by building candidate names
 * such as "problemset-de_DE" and asking the virtual loadDocument for each. The fields are set once
 * in the constructor from the settings, and every later call only reads them. getTemplate picks
 * one of two search orders, depending on whether a plain language is configured. Both orders end
 * in plainTemplate when no candidate yields text. The base loadDocument reads one file and decodes
 * it with the configured codec.
 */
#include "templateloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QTextCodec>
#include <QVector>

#include <algorithm>

namespace tarnvik {

namespace {

// A relative path is taken from the configuration file's directory when the settings come from a
// file rather than the native store. For example, "tpl" with "/etc/web/app.ini" gives
// "/etc/web/tpl"; cleanPath then folds any "." and ".." parts.
QString resolvedTemplatePath(const QSettings* settings)
{
    QString path = settings->value(QStringLiteral("path"), QStringLiteral(".")).toString();
    if (QDir::isRelativePath(path) && settings->format() != QSettings::NativeFormat
        && !settings->fileName().isEmpty()) {
        path = QFileInfo(settings->fileName()).absolutePath() + QLatin1Char('/') + path;
    }
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// An empty or unknown encoding name falls back to the locale codec; only the unknown case logs a
// warning.
QTextCodec* configuredCodec(const QSettings* settings)
{
    const QString name = settings->value(QStringLiteral("encoding")).toString();
    if (name.isEmpty())
        return QTextCodec::codecForLocale();
    QTextCodec* codec = QTextCodec::codecForName(name.toLatin1());
    if (!codec) {
        qWarning("TemplateLoader: unknown encoding %s, using the locale encoding",
                 qUtf8Printable(name));
        return QTextCodec::codecForLocale();
    }
    return codec;
}

// The language part of a candidate becomes part of a file name, and the
// header comes from the client: anything beyond letters, digits and "_"
// could lead out of the template directory or to another kind of file.
bool isSafeLanguage(const QString& language)
{
    for (const QChar c : language) {
        const ushort u = c.unicode();
        const bool safe =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!safe)
            return false;
    }
    return true;
}

// "de-DE;q=0.9" gives "de_DE".
QString fullLanguage(QString element)
{
    // Cuts everything from the first ";", turns "-" into "_" and trims, so " de-DE;q=0.9" gives
    // "de_DE".
    static const QRegularExpression parameters(QStringLiteral(";.*"));
    return element.remove(parameters).replace(QLatin1Char('-'), QLatin1Char('_')).trimmed();
}

// "de-DE;q=0.9" gives "de".
QString primaryLanguage(QString element)
{
    // Cuts at the first ";", "_" or "-"; a bare "*" stays "*", which templateByQuality relies on.
    static const QRegularExpression subtags(QStringLiteral("[;_-].*"));
    return element.remove(subtags).trimmed();
}

// The elements of an "Accept-Language" value, most wanted first: by their
// quality ("q", 1 when absent; the header's order among equals), without
// those the browser refuses (quality 0).
QStringList byQuality(const QStringList& elements)
{
    static const QRegularExpression quality(QStringLiteral(";\\s*q\\s*=\\s*([0-9.]+)"));
    QVector<QPair<double, QString>> weighted;
    for (const QString& element : elements) {
        const QRegularExpressionMatch match = quality.match(element);
        const double q = match.hasMatch() ? match.captured(1).toDouble() : 1.0;
        if (q > 0)
            weighted.append({q, element});
    }
    // The sort is stable, so "en;q=0.8,de,fr" orders as de, fr, en, keeping the header's order
    // between de and fr.
    std::stable_sort(weighted.begin(), weighted.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList ordered;
    for (const auto& item : weighted)
        ordered << item.second;
    return ordered;
}

} // namespace

TemplateLoader::TemplateLoader(const QSettings* settings, QObject* parent)
    : QObject(parent),
      templatePath(resolvedTemplatePath(settings)),
      fileNameSuffix(settings->value(QStringLiteral("suffix"), QStringLiteral(".tpl")).toString()),
      textCodec(configuredCodec(settings)),
      plainLanguage(settings->value(QStringLiteral("language")).toString().trimmed())
{
}

TemplateLoader::~TemplateLoader() = default;

Template TemplateLoader::getTemplate(const QString& templateName, const QString& locales)
{
    const QStringList elements = locales.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!plainLanguage.isEmpty())
        return templateByQuality(templateName, byQuality(elements));
    QSet<QString> tried;
    // Two rounds, first all full names and then all primary ones: "de-DE,fr" tries name-de_DE,
    // name-fr, name-de. The primary "fr" is skipped because it was already tried.
    for (const auto language : {&fullLanguage, &primaryLanguage}) {
        for (const QString& element : elements) {
            const QString lang = language(element);
            if (!isSafeLanguage(lang))
                continue;
            const QString candidate = templateName + QLatin1Char('-') + lang;
            if (tried.contains(candidate))
                continue;
            const QString document = loadDocument(candidate);
            // An empty file reads as empty text, so it counts as a miss just like an absent file.
            if (!document.isEmpty())
                return Template(document, candidate);
            tried.insert(candidate);
        }
    }

    return plainTemplate(templateName);
}

Template TemplateLoader::templateByQuality(const QString& templateName, const QStringList& elements)
{
    // Each language in the browser's order of preference: its regional
    // variant, then the language itself, where the plain templates answer
    // for their own language.
    QSet<QString> tried;
    for (const QString& element : elements) {
        const QString primary = primaryLanguage(element);
        // A "*" wildcard ends the search, so later elements are never tried.
        if (primary == QLatin1String("*"))
            break;
        // For an element without a region, both entries are equal; the tried set keeps the second
        // one from loading again.
        for (const QString& lang : {fullLanguage(element), primary}) {
            const QString candidate = templateName + QLatin1Char('-') + lang;
            if (!isSafeLanguage(lang) || tried.contains(candidate))
                continue;
            tried.insert(candidate);
            const QString document = loadDocument(candidate);
            if (!document.isEmpty())
                return Template(document, candidate);
        }
        // Once the plain templates' own language has been tried, the plain template wins over
        // every lower-ranked language.
        if (primary.compare(plainLanguage, Qt::CaseInsensitive) == 0)
            break;
    }
    return plainTemplate(templateName);
}

Template TemplateLoader::plainTemplate(const QString& templateName)
{
    const QString document = loadDocument(templateName);
    // The empty template is still returned; the caller can test it with isEmpty.
    if (document.isEmpty())
        qCritical("TemplateCache: cannot find template %s", qUtf8Printable(templateName));
    return Template(document, templateName);
}

QString TemplateLoader::loadDocument(const QString& localizedName)
{
    // For example, "/srv/tpl" + "problemset-de" + ".tpl" gives "/srv/tpl/problemset-de.tpl".
    const QString fileName = templatePath + QLatin1Char('/') + localizedName + fileNameSuffix;
    QFile file(fileName);
    if (!file.exists())
        return QString();
    // No text mode: line ends reach the page as they are in the file.
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical("TemplateLoader: cannot load file %s, %s", qUtf8Printable(fileName),
                  qUtf8Printable(file.errorString()));
        return QString();
    }
    const QByteArray bytes = file.readAll();
    // Both open and read failures are logged with the file name and return empty text, which
    // callers treat as a missing file.
    if (file.error() != QFileDevice::NoError) {
        qCritical("TemplateLoader: cannot load file %s, %s", qUtf8Printable(fileName),
                  qUtf8Printable(file.errorString()));
        return QString();
    }
    file.close();
    return textCodec->toUnicode(bytes);
}

QString TemplateLoader::getTemplatePath() const
{
    return templatePath;
}

QString TemplateLoader::getFileNameSuffix() const
{
    return fileNameSuffix;
}

QTextCodec* TemplateLoader::getTextCodec() const
{
    return textCodec;
}

} // namespace tarnvik
