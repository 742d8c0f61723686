#include "storage/SchemaReader.h"

#include "core/DbError.h"
#include "storage/DecryptedPages.h"
#include "storage/FileCipher.h"
#include "storage/FileRefusals.h"
#include "storage/StoredFile.h"
#include "storage/TableTree.h"

#include <QFile>
#include <algorithm>

namespace qm {

namespace {

// The longest text the program writes in a schema row is a few kilobytes.
constexpr qint64 kMaxSchemaRowBytes = 1 << 20;
// The header's text encoding (byte 56): 1 for UTF-8, the only one written.
constexpr int kUtf8 = 1;

[[noreturn]] void malformed(const QString& path, std::uint32_t page) {
    throw DbError(DbError::Damaged,
                  page != 0 ? QStringLiteral("The database \"%1\" is damaged: its page %2 does not "
                                             "hold what the database engine keeps there.")
                                  .arg(path)
                                  .arg(page)
                            : QStringLiteral("The database \"%1\" is damaged: a row of it is "
                                             "not laid out as the database engine lays it out.")
                                  .arg(path));
}

QString textOf(const QByteArray& payload, const RecordField& field) {
    return QString::fromUtf8(payload.constData() + field.offset, field.size);
}

bool holdsNaN(const QByteArray& payload, const QList<RecordField>& fields) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(payload.constData());
    return std::any_of(fields.begin(), fields.end(), [bytes](const RecordField& field) {
        return field.kind == RecordField::Kind::Real && IsNaNReal(bytes + field.offset);
    });
}

} // namespace

QList<SchemaRow> ReadStoredSchema(PageSource& pages, const StoredFile& file, const QString& path) {
    TableTree tree(pages, file.pages, file.usableSize);
    QList<SchemaRow> rows;
    bool shapeless = false;
    std::uint32_t unwritten = 0; // the page of a row holding a NaN
    QByteArray payload;
    QList<RecordField> fields;
    tree.forEachRow(1, [&](const TableTree::Row& row) {
        if (rows.size() >= StoredLimits::kSchemaRows || row.payloadSize > kMaxSchemaRowBytes) {
            shapeless = true;
            return false;
        }
        if (!tree.payload(row, 0, row.payloadSize, payload))
            return false;
        // type, name, tbl_name, rootpage, sql: texts, a whole number, a text
        // or nothing, filling the record exactly.
        using Kind = RecordField::Kind;
        const bool decoded = DecodeRecord(payload, fields);
        // Damage rather than a schema of another program: the engine never
        // writes a NaN.
        if (decoded && holdsNaN(payload, fields)) {
            unwritten = row.page;
            return false;
        }
        if (!decoded || fields.size() != 5 || fields[4].offset + fields[4].size != payload.size() ||
            fields[0].kind != Kind::Text || fields[1].kind != Kind::Text ||
            fields[2].kind != Kind::Text || fields[3].kind != Kind::Integer ||
            (fields[4].kind != Kind::Text && fields[4].kind != Kind::Null)) {
            shapeless = true;
            return false;
        }
        SchemaRow stored;
        stored.type = textOf(payload, fields[0]);
        stored.name = textOf(payload, fields[1]);
        stored.table = textOf(payload, fields[2]);
        stored.rootPage = IntegerValue(payload, fields[3]);
        stored.hasSql = fields[4].kind == Kind::Text;
        if (stored.hasSql)
            stored.sql = textOf(payload, fields[4]);
        rows.append(stored);
        return true;
    });
    if (tree.faulted())
        malformed(path, tree.faultPage());
    if (unwritten != 0)
        throw DbError(DbError::Damaged, DamagedMessage(path, NeverWrittenNumber(unwritten)));
    if (shapeless)
        ThrowForeignSchema(path);
    // Texts of another encoding would read otherwise to the engine.
    if (!rows.isEmpty() && file.encoding != kUtf8)
        ThrowForeignSchema(path);
    return rows;
}

QList<SchemaRow> ReadProgramSchema(DecryptedPages& pages, const QString& path) {
    QList<SchemaRow> rows;
    try {
        rows = ReadStoredSchema(pages, pages.layout(), path);
    } catch (const DbError& error) {
        // A page that could not be read is told as such, not as damage.
        if (error.code() == DbError::Damaged)
            pages.throwIfUnread();
        throw;
    }
    if (!IsProgramSchema(rows))
        ThrowForeignSchema(path);
    return rows;
}

void CheckStoredSchema(const QString& path, const FileCipher& cipher) {
    DecryptedPages pages(path, cipher);
    ReadProgramSchema(pages, path);
}

} // namespace qm
