// Writes the fresh main.mdb the program is installed with.
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "db/Connection.h"
#include "db/FreshDatabase.h"
#include "db/RowSet.h"
#include "reports/DefaultTemplates.h"
#include "reports/TemplatePreview.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

namespace {

// Draws each template's preview picture into its row; drawing text needs a
// GUI application, which is why this is done here and not by the library.
void addPreviews(const QString& path) {
    qm::Connection connection;
    // Opens the file that CreateFreshDatabase has just written, with the same key.
    connection.open(path, qm::DatabaseKey());
    // Every preview is committed together at the end. A throw skips the commit, and main then
    // deletes the whole file.
    qm::Transaction unit(connection);
    qm::RowSet rows = qm::RowSet::openTable(connection, QStringLiteral("rpt"));
    const int file = rows.fieldIndex(QStringLiteral("report_file"));
    const int name = rows.fieldIndex(QStringLiteral("name"));
    const int preview = rows.fieldIndex(QStringLiteral("preview"));
    for (; !rows.eof(); rows.moveNext()) {
        qm::ReportTemplateRow row;
        row.file = rows.bytes(file);
        QString error;
        // A stored template that does not parse stops the build, and the message names the
        // template.
        if (!qm::ReportTemplate::parse(row.file, &error))
            throw qm::DbError(qm::DbError::FileError,
                              QStringLiteral("template \"%1\": %2").arg(rows.text(name), error));
        const QByteArray png = qm::RenderTemplatePreview(row);
        // An empty picture counts as a failure, so no template goes out with a blank preview.
        if (png.isEmpty())
            throw qm::DbError(
                qm::DbError::FileError,
                QStringLiteral("template \"%1\" cannot be drawn").arg(rows.text(name)));
        rows.setField(preview, png);
        rows.update();
    }
    rows.close();
    unit.commit();
}

} // namespace

int main(int argc, char** argv) {
    // Set before QGuiApplication is built, so the tool draws without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fresh_db <main.mdb>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // Any old file is removed first, so the database is always built from nothing.
    QFile::remove(path);
    try {
        qm::CreateFreshDatabase(path, qm::DatabaseKey(), qm::AddDefaultTemplates);
        addPreviews(path);
    } catch (const std::exception& error) {
        // A partly built file is deleted, so a failed run leaves no database behind; failures exit
        // with 1, and a wrong argument count exits with 2.
        QFile::remove(path);
        std::fprintf(stderr, "make_fresh_db: %s\n", error.what());
        return 1;
    }
    return 0;
}
