#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qm {

class Connection;

// The template table as the Report Options window uses it: report types,
// their templates, and making one template its type's default.
class ReportOptions {
public:
    struct Template {
        qint64 type = 0;
        bool isDefault = false;
        QByteArray preview;
    };
    // A template as the list of a type shows it.
    struct Entry {
        QString name;
        bool isDefault = false;
    };
    struct Outcome {
        bool ok = false;
        QString error; // why nothing changed, when not ok
    };

    explicit ReportOptions(Connection& db) : m_db(db) {}

    // Every type's name, in the order the database returns them.
    QStringList typeNames();
    // The number of the type of that name.
    std::optional<qint64> typeNumber(const QString& typeName);
    // The type's templates, in the order the database returns them.
    QList<Entry> templates(qint64 type);
    std::optional<Template> findTemplate(const QString& name);

    // Writes the preview picture's bytes, exactly, to RP in the program folder.
    static bool writePreviewFile(const QByteArray& bytes);
    static QString previewFilePath();

    // Makes the named template the only default of its type and writes its
    // template file into the program folder under its file name.  All or
    // nothing: a file name the program does not print from, or a failed
    // write, leaves both the table and the folder as they were.
    Outcome setDefault(const QString& name);

private:
    Connection& m_db;
};

} // namespace qm
