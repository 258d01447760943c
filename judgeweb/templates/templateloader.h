#ifndef TEMPLATES_TEMPLATELOADER_H
#define TEMPLATES_TEMPLATELOADER_H

#include "template.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QSettings;
class QTextCodec;

namespace tarnvik {

// Finds page templates by name and the browser's language preferences.
//
// Language-specific variants ("problemset-de_DE", "problemset-de") are tried
// before the plain name. Files live in one directory and carry one suffix.
//
// Settings (the group is already selected by the caller):
//   path      template directory, relative to the configuration file ("."),
//   suffix    file name suffix (".tpl"),
//   encoding  text encoding of the files (empty: the locale's encoding),
//   language  the language the plain templates are written in (none).
//
// Without "language" the header is read as its elements come (quality
// values ignored), full names before primary ones, as browsers of old sent
// it. With it, the languages are taken by quality, each with its region
// first, and the first one that is the plain templates' own language ends
// the search at the plain template: "zh-CN,zh;q=0.9,en;q=0.8" then gets
// the plain Chinese page even where an English variant exists.
//
// The fields are fixed after construction, so getTemplate may be called from
// any thread as long as loadDocument is thread-safe.
class TemplateLoader : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(TemplateLoader)
public:
    TemplateLoader(const QSettings* settings, QObject* parent = nullptr);
    ~TemplateLoader() override;

    // Returns the template for the best matching language of locales (the
    // value of an "Accept-Language" header), or an empty template when no
    // file was found.
    Template getTemplate(const QString& templateName, const QString& locales);

    // The document for one candidate name, or empty text when there is none.
    virtual QString loadDocument(const QString& localizedName);

    QString getTemplatePath() const;
    QString getFileNameSuffix() const;
    QTextCodec* getTextCodec() const;

private:
    Template templateByQuality(const QString& templateName, const QStringList& elements);
    Template plainTemplate(const QString& templateName);

    QString templatePath;
    QString fileNameSuffix;
    QTextCodec* textCodec;
    QString plainLanguage;
};

} // namespace tarnvik

#endif // TEMPLATES_TEMPLATELOADER_H
