#ifndef JUDGECTL_FPSREADER_H
#define JUDGECTL_FPSREADER_H

#include "importedproblem.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class QXmlStreamReader;

// Reads an FPS XML file (<fps><item>...</item>...</fps>), the exchange
// format of most Chinese online judges, with QXmlStreamReader. Every item
// becomes one problem: title; time limit (unit "s", the default, or "ms");
// memory limit (unit "mb", the default, or "kb"); description, input,
// output and hint (HTML; images given by <img><src/><base64/></img> become
// data: URIs); sample and test input/output pairs (samples are shown and,
// when the item has tests, judged first); a special judge (<spj language>)
// run with input, expected output and contestant output, accepting on exit
// status 0. Reference solutions and the source note are not used.
class FpsReader
{
public:
    FpsReader(const QString& path, QStringList* warnings);

    // An XML file whose root element is <fps>.
    static bool recognises(const QString& path);
    bool read(QList<ImportedProblem>* problems, QString* error) const;

private:
    // What one <item> holds, as read.
    struct Item
    {
        int number = 0; // 1-based, in file order
        qint64 line = 0;
        QString title;
        std::optional<int> timeLimitMs;
        std::optional<int> memoryLimitMb;
        QString description;
        QString input;
        QString output;
        QString hint;
        QList<QByteArray> sampleInputs;
        QList<QByteArray> sampleOutputs;
        QList<QByteArray> testInputs;
        QList<QByteArray> testOutputs;
        QMap<QString, QByteArray> images; // by the src the HTML uses
        QString spjLanguage;
        QByteArray spjSource;
    };

    bool readItems(QXmlStreamReader& xml, QList<Item>* items, QString* error) const;
    bool readItem(QXmlStreamReader& xml, Item* item, QString* error) const;
    bool readItemElement(QXmlStreamReader& xml, Item* item, QString* error) const;
    bool readLimit(QXmlStreamReader& xml, const Item& item, bool time, std::optional<int>* value,
                   QString* error) const;
    bool readImage(QXmlStreamReader& xml, Item* item, QString* error) const;
    bool readSpecialJudge(QXmlStreamReader& xml, Item* item, QString* error) const;
    bool readText(QXmlStreamReader& xml, const Item& item, QString* text, QString* error) const;

    bool toProblem(const Item& item, ImportedProblem* problem, QString* error) const;
    bool addTests(const Item& item, ImportedProblem* problem, QString* error) const;
    bool inlineImages(const Item& item, const QString& html, QString* result, QString* error) const;
    QString text(const Item& item, const QString& part, const QString& html) const;
    QString formulasAsTex(const Item& item, const QString& part, const QString& html) const;

    QString where(const QXmlStreamReader& xml) const;
    QString itemName(const Item& item) const;

    QString m_path;
    QStringList* m_warnings;
    mutable QStringList m_ignored;
};

#endif // JUDGECTL_FPSREADER_H
