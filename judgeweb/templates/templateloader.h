#ifndef TEMPLATES_TEMPLATELOADER_H
#define TEMPLATES_TEMPLATELOADER_H

#include "template.h"

#include <QObject>
#include <QString>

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
//   encoding  text encoding of the files (empty: the locale's encoding).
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
    QString templatePath;
    QString fileNameSuffix;
    QTextCodec* textCodec;
};

} // namespace tarnvik

#endif // TEMPLATES_TEMPLATELOADER_H
