// Values a column's type rules out: a number in a TEXT column, a text that
// reads as a number in a column of a number affinity.  The engine converts
// either as it stores it, so only a file made otherwise holds one, and an
// index then finds its row otherwise than the row holds it.  The account
// refuses exactly what the plain engine's full check refuses, on the same
// files.
#include "CraftedFiles.h"
#include "PlainEngine.h"
#include "TempProgramFolder.h"
#include "core/DbError.h"
#include "core/ProgramFolder.h"
#include "core/WorkerPool.h"
#include "db/Connection.h"
#include "db/Database.h"
#include "schema/ColumnType.h"
#include "schema/Identifiers.h"
#include "schema/Indexes.h"
#include "schema/Schema.h"
#include "storage/AccountWalk.h"
#include "storage/FileCipher.h"
#include "storage/FileRefusals.h"
#include "storage/FirstPage.h"
#include "storage/NumericText.h"
#include "storage/PageAccount.h"
#include "storage/RecordFormat.h"
#include "storage/SchemaReader.h"
#include "storage/StoredFile.h"
#include "storage/TableTree.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace qm;

namespace {

// Texts at the edges of the engine's reading of a number, each with whether
// it reads as one; none longer than a column of numbers holds (255).
struct EdgeText {
    QByteArray text;
    bool number;
};

const std::vector<EdgeText>& edgeTexts() {
    static const std::vector<EdgeText> texts = {
        {"5", true},
        {" 12 ", true},
        {"5.5", true},
        {"-0", true},
        {"+5", true},
        {"5.0", true},
        {".5", true},
        {"5.", true},
        {"+.5", true},
        {"1.e5", true},
        {"1e+5", true},
        {"1E-5", true},
        {"1e0005", true},
        {"1e-0", true},
        {"0005", true},
        {"00.000", true},
        {" -1.5E+10 ", true},
        {"\t5\n", true},
        {"\v5", true},
        {"\f5\r", true},
        {"1e999", true},
        {"1e-999", true},
        {"99999999999999999999999999", true},
        {"9223372036854775808", true},
        {"-9223372036854775809", true},
        {"0." + QByteArray(200, '0') + "1", true},
        {QByteArray(250, ' ') + "7", true},
        {"7" + QByteArray(250, ' '), true},
        {QByteArray(250, '1') + "e5", true},
        {"0x1A", false},
        {"0b1", false},
        {".", false},
        {"e5", false},
        {".e5", false},
        {"-.e5", false},
        {"1e", false},
        {"1e+", false},
        {"1.5e", false},
        {"5e5.5", false},
        {"", false},
        {" ", false},
        {"NaN", false},
        {"nan", false},
        {"Inf", false},
        {"-Inf", false},
        {"Infinity", false},
        {"- 5", false},
        {"--5", false},
        {"+-5", false},
        {"1 2", false},
        {"5,5", false},
        {"1_000", false},
        {"\xc2\xa0"
         "5",
         false},             // a no-break space
        {"\xd9\xa1", false}, // an Arabic-Indic one
        {"\x1c"
         "5",
         false},
        {QByteArray("5\0", 2), false},
        {QByteArray("5\0"
                    "5",
                    3),
         false},
        {QByteArray("\0"
                    "5",
                    2),
         false},
        {QByteArray("5 \0", 3), false},
        {"2024-01-05", false},
        {"true", false},
        {QByteArray(250, ' ') + "x", false},
        {QByteArray(250, '1') + "e", false},
    };
    return texts;
}

// The values put in a column: each edge text, numbers of every width the
// record format holds, nothing and a blob.
struct Stored {
    QString sql;   // as an SQL value
    QString label; // for a failure's message
    bool number = false;
    const EdgeText* text = nullptr;
};

std::vector<Stored> storedValues() {
    std::vector<Stored> values;
    for (const EdgeText& text : edgeTexts())
        values.push_back(
            {QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(text.text.toHex())),
             QStringLiteral("the text '%1'")
                 .arg(QString::fromLatin1(text.text.left(40).toPercentEncoding())),
             false, &text});
    for (const char* number : {"0", "1", "5", "-300", "70000", "2147483648", "1099511627776",
                               "-1152921504606846976", "5.5", "-0.0", "1e308", "9e999"})
        values.push_back({QLatin1String(number), QLatin1String(number), true, nullptr});
    values.push_back({QStringLiteral("NULL"), QStringLiteral("nothing"), false, nullptr});
    values.push_back({QStringLiteral("X'35'"), QStringLiteral("a blob"), false, nullptr});
    return values;
}

// A column of the program of each type, with its table.
struct Column {
    const char* table;
    const char* name;
};

const Column kColumns[] = {
    {"school", "class"},            // TEXT, in an index of NOCASE
    {"agreement", "AgreementText"}, // LONGTEXT
    {"Accounts", "AccountNumber"},  // INTEGER, in an index
    {"school", "admission_fee"},    // DOUBLE, in an index
    {"school", "birth_date"},       // DATE
    {"rpt", "default"},             // BOOLEAN
    {"basic", "Logo"},              // BLOB
    {"Accounts", "AccountID"},      // the row id's own column
};

ColumnType typeOf(const Column& column) {
    for (const ColumnDef& def : schemaTable(QLatin1String(column.table)).columns) {
        if (SameName(QLatin1String(def.name), QLatin1String(column.name)))
            return def.type;
    }
    ADD_FAILURE() << column.name;
    return ColumnType::Unknown;
}

QString quoted(const QString& text) {
    return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
}

// The statements that make `table` and its indexes as the program does, the
// column `blob` (when given) declared BLOB, its collation kept: the engine
// then stores whatever it is given there.
QString tableSql(const char* table, const char* blob = nullptr) {
    const TableDef& def = schemaTable(QLatin1String(table));
    QString sql = createTableSql(def);
    if (blob) {
        const QString declared = declaredType(typeOf({table, blob}));
        const qsizetype collate = declared.indexOf(QLatin1String(" COLLATE"));
        sql.replace(quoteIdentifier(QLatin1String(blob)) + u' ' + declared,
                    quoteIdentifier(QLatin1String(blob)) + QStringLiteral(" BLOB") +
                        (collate >= 0 ? declared.mid(collate) : QString()));
    }
    sql += QStringLiteral(";\n");
    for (const IndexDef& index : schemaIndexes()) {
        if (!SameName(QLatin1String(index.table), QLatin1String(table)))
            continue;
        QStringList columns;
        for (const char* column : index.columns)
            columns << QLatin1String(column);
        sql += createIndexSql(indexName(QLatin1String(table), columns), QLatin1String(table),
                              columns) +
               QStringLiteral(";\n");
    }
    return sql;
}

// The pages of a plain database file.
class PlainFile : public PageSource {
public:
    explicit PlainFile(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        m_bytes = file.readAll();
        if (m_bytes.size() < 100)
            return;
        const auto* header = reinterpret_cast<const unsigned char*>(m_bytes.constData());
        const int size = qFromBigEndian<quint16>(header + 16);
        layout = {m_bytes.size() / size, size - header[20], qFromBigEndian<quint32>(header + 56),
                  size};
    }
    const unsigned char* page(std::uint32_t number) override {
        if (number < 1 || number > layout.pages)
            return nullptr;
        return reinterpret_cast<const unsigned char*>(m_bytes.constData()) +
               qint64(number - 1) * layout.pageSize;
    }
    StoredFile layout;

private:
    QByteArray m_bytes;
};

// The account's verdict on a plain file: empty when it takes it.
QString judged(const QString& path) {
    PlainFile pages(path);
    try {
        const QList<SchemaRow> schema = ReadStoredSchema(pages, pages.layout, path);
        PageAccount account(pages.layout, schema, path, PageAccount::Limits::Checked);
        return account.finish(pages) ? QString() : account.problem().message();
    } catch (const DbError& error) {
        return error.message();
    }
}

std::uint32_t rootOf(const QString& path, const char* table) {
    PlainFile pages(path);
    for (const SchemaRow& row : ReadStoredSchema(pages, pages.layout, path)) {
        if (row.name == QLatin1String(table))
            return std::uint32_t(row.rootPage);
    }
    return 0;
}

// The plain shell's output split at the lines "case <name>" a script
// printed before each file's check.
QMap<QString, QStringList> byCase(const QStringList& lines) {
    QMap<QString, QStringList> cases;
    QString current;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("case ")))
            current = line.mid(5);
        else
            cases[current] << line;
    }
    return cases;
}

// A value of a column of a number affinity whose bytes lie over the end of
// its row's page or of the row's first overflow page: the row's table and
// page, the column, and the cut: "<page size> <page or overflow> " and the
// value's text parted at the cut by '|', or a real's bytes counted each side.
struct CutValue {
    QString table;
    std::uint32_t page = 0;
    QString column;
    ColumnAffinity affinity = ColumnAffinity::Blob;
    bool real = false;
    std::string cut;
};

// The cut values of the rows of a plain file's tables of the program.
std::vector<CutValue> cutValues(const QString& path) {
    PlainFile pages(path);
    const int usable = pages.layout.usableSize;
    TableTree tree(pages, pages.layout.pages, usable);
    std::vector<CutValue> cuts;
    for (const SchemaRow& row : ReadStoredSchema(pages, pages.layout, path)) {
        const auto table =
            std::find_if(schemaTables().begin(), schemaTables().end(), [&](const TableDef& def) {
                return row.type == QLatin1String("table") &&
                       SameName(QLatin1String(def.name), row.name);
            });
        if (table == schemaTables().end())
            continue;
        EXPECT_TRUE(tree.forEachRow(std::uint32_t(row.rootPage), [&](const TableTree::Row& read) {
            QList<RecordField> fields;
            QByteArray payload;
            if (!tree.fields(read, fields) || !tree.payload(read, 0, read.payloadSize, payload))
                return false;
            for (qsizetype i = 0; i < std::min(fields.size(), qsizetype(table->columns.size()));
                 ++i) {
                const RecordField& field = fields[i];
                const ColumnDef& column = table->columns[size_t(i)];
                const ColumnAffinity affinity = affinityOf(column.type);
                if (column.type == ColumnType::AutoNumber || affinity == ColumnAffinity::Text ||
                    affinity == ColumnAffinity::Blob)
                    continue;
                for (const bool overflow : {false, true}) {
                    const qint64 end = read.localSize + (overflow ? usable - 4 : 0);
                    if (end <= field.offset || end >= field.offset + field.size)
                        continue;
                    const QByteArray before = payload.mid(field.offset, end - field.offset);
                    const QByteArray after = payload.mid(end, field.offset + field.size - end);
                    const QString value =
                        field.kind == RecordField::Kind::Real
                            ? QStringLiteral("real %1|%2").arg(before.size()).arg(after.size())
                            : QStringLiteral("'%1|%2'").arg(QString::fromUtf8(before),
                                                            QString::fromUtf8(after));
                    cuts.push_back({QLatin1String(table->name), read.page,
                                    QLatin1String(column.name), affinity,
                                    field.kind == RecordField::Kind::Real,
                                    QStringLiteral("%1 %2 %3")
                                        .arg(pages.layout.pageSize)
                                        .arg(QLatin1String(overflow ? "overflow" : "page"), value)
                                        .toStdString()});
                }
            }
            return true;
        })) << table->name;
    }
    return cuts;
}

} // namespace

// A text read in pieces, split anywhere, reads as it does whole.
TEST(NumericText, ReadsATextInPiecesAsWhole) {
    for (const EdgeText& edge : edgeTexts()) {
        const QByteArray& text = edge.text;
        SCOPED_TRACE(text.left(40).toPercentEncoding().toStdString());
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
        EXPECT_EQ(ReadsAsNumber(bytes, text.size()), edge.number);
        for (const qsizetype split : {qsizetype(1), text.size() / 2, text.size() - 1}) {
            if (split <= 0 || split >= text.size())
                continue;
            NumericText reading;
            reading.feed(bytes, split);
            // Settled part-way only once nothing that follows could make it a
            // number: the account stops reading it there.
            EXPECT_FALSE(reading.settled() && edge.number) << split;
            reading.feed(bytes + split, text.size() - split);
            EXPECT_EQ(reading.number(), edge.number) << split;
        }
    }
}

// Each type of the schema has the affinity the engine gives its declared
// type: a text of a number stored as the engine converts it.
TEST(ColumnAffinity, IsTheEnginesForEachDeclaredType) {
    struct Case {
        ColumnType type;
        ColumnAffinity affinity;
    };
    const Case cases[] = {
        {ColumnType::Whole, ColumnAffinity::Integer},
        {ColumnType::AutoNumber, ColumnAffinity::Integer},
        {ColumnType::Number, ColumnAffinity::Real},
        {ColumnType::Text, ColumnAffinity::Text},
        {ColumnType::LongText, ColumnAffinity::Text},
        {ColumnType::Date, ColumnAffinity::Numeric},
        {ColumnType::YesNo, ColumnAffinity::Numeric},
        {ColumnType::Bytes, ColumnAffinity::Blob},
        {ColumnType::Unknown, ColumnAffinity::Blob},
    };
    // What '7.0' and 8 become in a column of each affinity.
    const QMap<ColumnAffinity, QString> stored = {
        {ColumnAffinity::Integer, QStringLiteral("integer integer")},
        {ColumnAffinity::Numeric, QStringLiteral("integer integer")},
        {ColumnAffinity::Real, QStringLiteral("real real")},
        {ColumnAffinity::Text, QStringLiteral("text text")},
        {ColumnAffinity::Blob, QStringLiteral("text integer")},
    };
    QString script;
    for (const Case& c : cases) {
        script += QStringLiteral("CREATE TABLE t%1 (c %2); INSERT INTO t%1 VALUES ('7.0'), (8); "
                                 "SELECT group_concat(typeof(c), ' ') FROM t%1;\n")
                      .arg(int(c.type))
                      .arg(declaredType(c.type));
    }
    const QStringList said = test::PlainShell(script, {QStringLiteral(":memory:")});
    ASSERT_EQ(said.size(), qsizetype(std::size(cases))) << said.join(u'|').toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(declaredType(cases[i].type).toStdString());
        EXPECT_EQ(affinityOf(cases[i].type), cases[i].affinity);
        EXPECT_EQ(said[qsizetype(i)], stored[cases[i].affinity]);
    }
}

// Every edge value stored in a column of every type, in a file of its own
// that the plain engine writes (the column declared BLOB while it stores
// it, so that it stores the value as given, the row and its index entries
// alike): the account refuses each file the engine's full check refuses,
// naming the row's table, page and column, and takes every other.  Whatever
// the engine itself stores from the same values, it takes.
TEST(PageAccount, RefusesWhatTheEnginesCheckRefusesOfAColumnsType) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::vector<Stored> values = storedValues();
    QString script;
    const auto file = [&](const QString& name) { return folder.filePath(name + ".db"); };
    // Files written for a moment, in one transaction each, nothing synced.
    const auto open = [&](const QString& name) {
        script += QStringLiteral(".open %1\nPRAGMA synchronous = OFF;\nPRAGMA page_size = "
                                 "1024;\nBEGIN;\n")
                      .arg(file(name));
    };
    const auto check = [&](const QString& name) {
        script +=
            QStringLiteral("COMMIT;\n.open %1\nSELECT 'case %2';\nPRAGMA integrity_check(100);\n")
                .arg(file(name), name);
    };
    for (const Column& column : kColumns) {
        const QString program = createTableSql(schemaTable(QLatin1String(column.table)));
        for (size_t v = 0; v < values.size(); ++v) {
            const QString name = QStringLiteral("%1-%2").arg(QLatin1String(column.name)).arg(v);
            open(name);
            script += QStringLiteral("%1INSERT INTO \"%2\" (\"%3\") VALUES (%4);\nPRAGMA "
                                     "writable_schema = ON;\nUPDATE sqlite_master SET sql = %5 "
                                     "WHERE name = '%2';\n")
                          .arg(tableSql(column.table, column.name), QLatin1String(column.table),
                               QLatin1String(column.name), values[v].sql, quoted(program));
            check(name);
        }
        // As the engine stores them, one row each; the row id's own column
        // takes whole numbers alone.
        if (typeOf(column) == ColumnType::AutoNumber)
            continue;
        const QString name = QStringLiteral("%1-written").arg(QLatin1String(column.name));
        open(name);
        script += tableSql(column.table);
        for (const Stored& value : values)
            script += QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3);\n")
                          .arg(QLatin1String(column.table), QLatin1String(column.name), value.sql);
        check(name);
    }
    const QMap<QString, QStringList> said = byCase(test::PlainShell(script));
    ASSERT_FALSE(said.contains(QString())) << said.value(QString()).join(u'|').toStdString();

    int refused = 0;
    for (const Column& column : kColumns) {
        const ColumnType type = typeOf(column);
        const ColumnAffinity affinity = affinityOf(type);
        const bool alias = type == ColumnType::AutoNumber;
        for (size_t v = 0; v < values.size(); ++v) {
            const Stored& value = values[v];
            const QString name = QStringLiteral("%1-%2").arg(QLatin1String(column.name)).arg(v);
            SCOPED_TRACE(
                (QStringLiteral("%1 in %2.%3")
                     .arg(value.label, QLatin1String(column.table), QLatin1String(column.name)))
                    .toStdString());
            const QString path = file(name);
            const QString what =
                QStringLiteral("a row of the table \"%1\" on its page %2 holds ")
                    .arg(QLatin1String(column.table))
                    .arg(rootOf(path, column.table)) +
                (value.number ? QStringLiteral("a number in the text column \"%1\"")
                              : QStringLiteral("a text in the column \"%1\" that the database "
                                               "engine would keep as a number"))
                    .arg(QLatin1String(column.name));
            const QString engineSays =
                QStringLiteral("%1 value in %2.%3")
                    .arg(QLatin1String(value.number ? "NUMERIC" : "TEXT"),
                         QLatin1String(column.table), QLatin1String(column.name));
            const QStringList engine = said.value(name);
            const QString verdict = judged(path);
            if (engine == QStringList{QStringLiteral("ok")}) {
                EXPECT_EQ(verdict, QString());
            } else {
                ++refused;
                EXPECT_EQ(engine, QStringList{engineSays});
                EXPECT_EQ(verdict, DamagedMessage(path, what));
            }
            // The engine's rules, as the account reads them.
            const bool ruledOut =
                !alias && ((value.number && affinity == ColumnAffinity::Text) ||
                           (value.text && value.text->number && affinity != ColumnAffinity::Text &&
                            affinity != ColumnAffinity::Blob));
            EXPECT_EQ(engine != QStringList{QStringLiteral("ok")}, ruledOut)
                << engine.join(u'|').toStdString();
        }
        if (alias)
            continue;
        const QString written = file(QStringLiteral("%1-written").arg(QLatin1String(column.name)));
        SCOPED_TRACE(written.toStdString());
        EXPECT_EQ(said.value(QStringLiteral("%1-written").arg(QLatin1String(column.name))),
                  QStringList{QStringLiteral("ok")});
        EXPECT_EQ(judged(written), QString());
    }
    // Every number in the two text columns, every text that reads as a
    // number in the four of a number affinity.
    int numbers = 0, numericTexts = 0;
    for (const Stored& value : values) {
        numbers += value.number ? 1 : 0;
        numericTexts += value.text && value.text->number ? 1 : 0;
    }
    EXPECT_EQ(refused, 2 * numbers + 4 * numericTexts);
}

// The encrypted engine the program writes with stores every edge value in a
// column of every type as the column's affinity has it: the account takes
// the file, and the plain engine's check calls it sound.
TEST(PageAccount, TakesEveryValueTheProgramsEngineStores) {
    test::TempProgramFolder folder;
    Connection& db = DbConnection();
    db.exec(QStringLiteral("BEGIN"));
    for (const Column& column : kColumns) {
        if (typeOf(column) == ColumnType::AutoNumber)
            continue;
        for (const Stored& value : storedValues())
            db.exec(QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3)")
                        .arg(QLatin1String(column.table), QLatin1String(column.name), value.sql));
    }
    db.exec(QStringLiteral("COMMIT"));
    CloseDatabase();
    const QString path = ProgramFolder::database();
    const FirstPage first = CheckFirstPage(path, DatabaseKey());
    ASSERT_TRUE(first.cipher.has_value());
    WorkerPool workers(3, &FileCipher::releaseThreadContexts);
    try {
        AccountEveryPage(path, *first.cipher, workers, PageAccount::Limits::Checked);
    } catch (const DbError& error) {
        ADD_FAILURE() << error.message().toStdString();
    }
    EXPECT_EQ(test::PlainIntegrityOf(path), QStringLiteral("ok"));
}

// The seeds the build writes for the fuzz target of the reader of the pages
// (tools/fuzz/make_restore_seeds.cpp, the files "split-*"): values of a column
// of each number affinity cut where a page ends, with 8 KB and 1 KB pages, so
// that the account reads texts and reals in parts.  Each text that reads as a
// number is refused, named by its table, page and column, where the plain
// engine's check finds it; the texts that do not, and the reals, are taken
// where the plain engine finds nothing.  Each value is cut where its seed
// means it to be.
TEST(PageAccount, TheFuzzSeedsValuesCutWherePagesEndAreJudgedAsThePlainEngineJudgesThem) {
    const QDir folder(QStringLiteral(QUILLMERE_FUZZ_SEEDS));
    const QStringList seeds =
        folder.entryList({QStringLiteral("split-*.image")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(seeds.isEmpty()) << folder.path().toStdString();
    QString script;
    for (const QString& seed : seeds)
        script +=
            QStringLiteral(".open --readonly %1\nSELECT 'case %2';\nPRAGMA integrity_check;\n")
                .arg(folder.filePath(seed), seed);
    const QMap<QString, QStringList> engine = byCase(test::PlainShell(script));

    std::multiset<std::string> refused, taken;
    std::set<ColumnAffinity> refusedIn, realsIn;
    for (const QString& seed : seeds) {
        SCOPED_TRACE(seed.toStdString());
        const QString path = folder.filePath(seed);
        const std::vector<CutValue> cuts = cutValues(path);
        const QString verdict = judged(path);
        if (!seed.startsWith(QLatin1String("split-number-"))) {
            EXPECT_EQ(engine.value(seed), QStringList{QStringLiteral("ok")});
            EXPECT_EQ(verdict, QString());
            for (const CutValue& cut : cuts) {
                taken.insert(cut.cut);
                if (cut.real)
                    realsIn.insert(cut.affinity);
            }
            continue;
        }
        // One row, its text refused (the message ends in a full stop).
        ASSERT_EQ(cuts.size(), 1u);
        const CutValue& cut = cuts.front();
        EXPECT_EQ(engine.value(seed),
                  QStringList{QStringLiteral("TEXT value in %1.%2").arg(cut.table, cut.column)});
        EXPECT_EQ(verdict, test::NumericTextSaid(path, qPrintable(cut.table), cut.page,
                                                 qPrintable(cut.column)) +
                               u'.');
        refused.insert(cut.cut);
        refusedIn.insert(cut.affinity);
    }

    // " -12.5e+3 " cut before each of its parts, and texts ending in digits,
    // a fraction and an exponent: as they are, read as numbers; with a last
    // letter, not.  One made no number by its first letter, and a real cut
    // after each of its bytes.
    struct Cut {
        const char* where;
        const char* text; // parted at the cut by '|'
    };
    const Cut numbers[] = {
        {"page", " |-12.5e+3 "},
        {"page", " -|12.5e+3 "},
        {"page", " -1|2.5e+3 "},
        {"page", " -12|.5e+3 "},
        {"page", " -12.|5e+3 "},
        {"page", " -12.5|e+3 "},
        {"page", " -12.5e|+3 "},
        {"page", " -12.5e+|3 "},
        {"page", " -12.5e+3| "},
        {"overflow", " -|12.5e+3 "},
        {"overflow", " -12.5|e+3 "},
        {"overflow", " -12.5e+3| "},
        {"page", "-|12"},
        {"page", "12.|5"},
        {"overflow", "+1|e5"},
    };
    const Cut reals[] = {
        {"page", "1|7"},     {"page", "2|6"},     {"page", "3|5"}, {"page", "4|4"},
        {"page", "5|3"},     {"page", "6|2"},     {"page", "7|1"}, {"overflow", "1|7"},
        {"overflow", "4|4"}, {"overflow", "7|1"},
    };
    std::multiset<std::string> refusedMeant, takenMeant;
    for (const int pageSize : {Connection::kPageSize, Connection::kLegacyPageSize}) {
        const auto said = [&](const char* where, const QString& value) {
            return QStringLiteral("%1 %2 %3")
                .arg(pageSize)
                .arg(QLatin1String(where), value)
                .toStdString();
        };
        for (const Cut& number : numbers) {
            refusedMeant.insert(said(number.where, QStringLiteral("'%1'").arg(number.text)));
            takenMeant.insert(said(number.where, QStringLiteral("'%1x'").arg(number.text)));
        }
        takenMeant.insert(said("page", QStringLiteral("'x| -12.5e+3 '")));
        for (const Cut& real : reals)
            takenMeant.insert(said(real.where, QStringLiteral("real %1").arg(real.text)));
    }
    EXPECT_EQ(refused, refusedMeant);
    EXPECT_EQ(taken, takenMeant);
    const std::set<ColumnAffinity> everyNumberAffinity = {
        ColumnAffinity::Numeric, ColumnAffinity::Integer, ColumnAffinity::Real};
    EXPECT_EQ(refusedIn, everyNumberAffinity);
    EXPECT_EQ(realsIn, everyNumberAffinity);
}
