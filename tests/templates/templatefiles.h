#ifndef TESTS_TEMPLATES_TEMPLATEFILES_H
#define TESTS_TEMPLATES_TEMPLATEFILES_H

#include <QDir>
#include <QFile>
#include <QScopedPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariantMap>

// A scratch configuration directory: "etc/config.ini" with a "templates"
// group and the template files in "etc/tpl". Everything is removed with it.
class TemplateFiles
{
public:
    TemplateFiles()
        : templateDir(root.path() + "/etc/tpl")
    {
        QDir().mkpath(templateDir);
    }

    bool isValid() const { return root.isValid(); }
    QString rootPath() const { return root.path(); }
    QString templatePath() const { return templateDir; }
    QString configFile() const { return root.path() + "/etc/config.ini"; }

    // Writes a template file (name without directory and suffix).
    bool write(const QString& name, const QByteArray& content, const QString& suffix = ".tpl") const
    {
        return writeFile(templateDir + "/" + name + suffix, content);
    }

    static bool writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return file.write(content) == content.size();
    }

    // Writes the "templates" group of config.ini and returns settings that
    // are positioned on it. Without a "path" entry the template directory
    // "tpl" beside the configuration file is used; an invalid value leaves
    // its key out.
    QSettings* settings(const QVariantMap& values = QVariantMap())
    {
        QFile::remove(configFile());
        auto* result = new QSettings(configFile(), QSettings::IniFormat);
        result->beginGroup("templates");
        if (!values.contains("path"))
            result->setValue("path", "tpl");
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (it.value().isValid())
                result->setValue(it.key(), it.value());
        }
        result->sync();
        current.reset(result);
        return result;
    }

private:
    QTemporaryDir root;
    QString templateDir;
    QScopedPointer<QSettings> current;
};

#endif // TESTS_TEMPLATES_TEMPLATEFILES_H
