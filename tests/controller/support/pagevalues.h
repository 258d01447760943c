#ifndef TESTS_CONTROLLER_PAGEVALUES_H
#define TESTS_CONTROLLER_PAGEVALUES_H

#include <QHash>
#include <QString>
#include <QStringList>

// The values a test template printed. Every value appears in the page as
// [[Name]]value[[/]]; a name inside a loop appears once per item, in item
// order. A condition prints "yes" or "no"; one that the page never set
// still shows its raw tags and reads as "unset".
class PageValues
{
public:
    PageValues() = default;
    explicit PageValues(const QString& page);

    bool has(const QString& name) const;
    QString value(const QString& name) const;
    QStringList values(const QString& name) const;
    int count(const QString& name) const;

private:
    QHash<QString, QStringList> m_values;
};

#endif // TESTS_CONTROLLER_PAGEVALUES_H
