/*
 * Decides whether every object in a database's schema is one this program makes. A tokenizer that
 * follows the engine's reader turns SQL text into tokens, with names folded and left unquoted
 * wherever that reads the same. Each stored row is matched by type and name to the statement the
 * program would issue: a schema table, a session fee table, the totals view, or a current or
 * former program index. The row's stored tokens are then compared with that statement's normalised
 * ones. IsProgramSchema fails on any duplicate folded name or any row that does not match, and
 * ThrowForeignSchema reports the failure as a DbError.
 */
#include "schema/ProgramSchema.h"

#include "core/DbError.h"
#include "schema/Identifiers.h"
#include "schema/Indexes.h"
#include "schema/Schema.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace qm {

namespace {

// SQL words: a name spelled as one of them stays quoted, since unquoted it
// would read as the word.
const QSet<QString>& sqlWords() {
    // Built once, on the first call. The words are lower case because they are looked up by folded
    // names.
    static const QSet<QString> words = [] {
        const char* const list[] = {"abort",        "action",       "add",
                                    "after",        "all",          "alter",
                                    "analyze",      "and",          "as",
                                    "asc",          "attach",       "autoincrement",
                                    "before",       "begin",        "between",
                                    "by",           "cascade",      "case",
                                    "cast",         "check",        "collate",
                                    "column",       "commit",       "conflict",
                                    "constraint",   "create",       "cross",
                                    "current_date", "current_time", "current_timestamp",
                                    "database",     "default",      "deferrable",
                                    "deferred",     "delete",       "desc",
                                    "detach",       "distinct",     "do",
                                    "drop",         "each",         "else",
                                    "end",          "escape",       "except",
                                    "exclude",      "exclusive",    "exists",
                                    "explain",      "fail",         "filter",
                                    "first",        "following",    "for",
                                    "foreign",      "from",         "full",
                                    "generated",    "glob",         "group",
                                    "groups",       "having",       "if",
                                    "ignore",       "immediate",    "in",
                                    "index",        "indexed",      "initially",
                                    "inner",        "insert",       "instead",
                                    "intersect",    "into",         "is",
                                    "isnull",       "join",         "key",
                                    "last",         "left",         "like",
                                    "limit",        "match",        "materialized",
                                    "natural",      "no",           "not",
                                    "nothing",      "notnull",      "null",
                                    "nulls",        "of",           "offset",
                                    "on",           "or",           "order",
                                    "others",       "outer",        "over",
                                    "partition",    "plan",         "pragma",
                                    "preceding",    "primary",      "query",
                                    "raise",        "range",        "recursive",
                                    "references",   "regexp",       "reindex",
                                    "release",      "rename",       "replace",
                                    "restrict",     "returning",    "right",
                                    "rollback",     "row",          "rows",
                                    "savepoint",    "select",       "set",
                                    "table",        "temp",         "temporary",
                                    "then",         "ties",         "to",
                                    "transaction",  "trigger",      "unbounded",
                                    "union",        "unique",       "update",
                                    "using",        "vacuum",       "values",
                                    "view",         "virtual",      "when",
                                    "where",        "window",       "with",
                                    "without"};
        QSet<QString> set;
        for (const char* word : list)
            set.insert(QLatin1String(word));
        return set;
    }();
    return words;
}

// The engine's reader: a character of a name (ASCII letters and digits, "_",
// "$", anything past ASCII), a character that begins a blank, and one that
// goes on a blank begun (the vertical tab, refused anywhere else).
bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    // Every character above 0x7F counts as part of a name, so a non-ASCII letter or symbol joins
    // the name it stands in.
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           u == u'_' || u == u'$' || u > 0x7F;
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool beginsBlank(QChar c) {
    // The vertical tab is left out here: it may carry a blank on but cannot begin one.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\f') || c == QLatin1Char('\r');
}

bool goesOnBlank(QChar c) {
    return beginsBlank(c) || c == QLatin1Char('\v');
}

bool isPlainName(const QString& name) {
    // A name beginning with a digit would read as a number, and one beginning with "$" is not
    // plain, so both keep their quotes.
    if (name.isEmpty() || isDigit(name[0]) || name[0] == QLatin1Char('$'))
        return false;
    for (QChar c : name) {
        if (!isNameChar(c))
            return false;
    }
    return true;
}

// The text between quotes from `i` (the opening quote); `i` ends past the
// closing one.  A doubled closing quote stands for one, except in brackets.
// Nothing when the quote never closes.
std::optional<QString> quoted(const QString& sql, qsizetype& i, QChar close) {
    QString text;
    // `i` starts on the opening quote, so the loop first steps past it.
    for (++i; i < sql.size(); ++i) {
        if (sql[i] != close) {
            text += sql[i];
        } else if (close != QLatin1Char(']') && i + 1 < sql.size() && sql[i + 1] == close) {
            text += close;
            ++i;
        } else {
            ++i;
            return text;
        }
    }
    // The caller turns an unclosed quote into kIllegal.
    return std::nullopt;
}

// A name as one token: unquoted where that reads the same, folded as the
// engine compares names.
QString nameToken(const QString& name, bool wasQuoted) {
    const QString folded = FoldedName(name);
    // "Name" and Name both give the token name. A quoted SQL word such as "default", or a name
    // with a blank, keeps its quotes, so it never compares equal to the bare word.
    if (!wasQuoted || (isPlainName(name) && !sqlWords().contains(folded)))
        return folded;
    return QLatin1Char('"') + folded + QLatin1Char('"');
}

QString punctuation(const QString& sql, qsizetype& i) {
    // The two-character operators are tried before single characters, so "<=" is one token, not
    // two.
    static const char* const pairs[] = {"||", "<=", ">=", "==", "!=", "<>", "<<", ">>"};
    for (const char* pair : pairs) {
        if (sql.mid(i, 2) == QLatin1String(pair)) {
            i += 2;
            return QLatin1String(pair);
        }
    }
    return QString(sql[i++]);
}

// The tokens of a statement as the engine reads them, or the one token
// kIllegal where its reader stops.
const QString kIllegal = QStringLiteral("<illegal>");

QStringList tokensOf(const QString& sql) {
    QStringList tokens;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (beginsBlank(c)) {
            // A run of blanks yields no token, so spacing and line breaks never affect a
            // comparison.
            while (i < sql.size() && goesOnBlank(sql[i]))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            // The comment runs to the newline, which the next pass reads as a blank; with no
            // newline, it runs to the end.
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? sql.size() : end;
        } else if (sql.mid(i, 2) == QLatin1String("/*") && i + 2 < sql.size()) {
            // Unclosed, it runs to the end; "/*" as the last two characters
            // is a slash and a star.
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 2;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const std::optional<QString> name =
                quoted(sql, i, c == QLatin1Char('[') ? QLatin1Char(']') : c);
            if (!name)
                return {kIllegal};
            tokens << nameToken(*name, true);
        } else if (c == QLatin1Char('\'')) {
            const std::optional<QString> text = quoted(sql, i, c);
            if (!text)
                return {kIllegal};
            // A string keeps its case, with doubled quotes made single: 'it''s' gives the token
            // 'it's'.
            tokens << QLatin1Char('\'') + *text + QLatin1Char('\'');
        } else if (isDigit(c) ||
                   (c == QLatin1Char('.') && i + 1 < sql.size() && isDigit(sql[i + 1]))) {
            const qsizetype start = i;
            // A number takes letters, digits, dots and a sign directly after e or E, so 1.5e-3 is
            // one token. Folding makes 1E3 equal 1e3.
            while (i < sql.size() &&
                   (isNameChar(sql[i]) || sql[i] == QLatin1Char('.') ||
                    ((sql[i] == QLatin1Char('+') || sql[i] == QLatin1Char('-')) &&
                     (sql[i - 1] == QLatin1Char('e') || sql[i - 1] == QLatin1Char('E')))))
                ++i;
            tokens << FoldedName(sql.mid(start, i - start));
        } else if (isNameChar(c)) {
            const qsizetype start = i;
            while (i < sql.size() && isNameChar(sql[i]))
                ++i;
            tokens << nameToken(sql.mid(start, i - start), false);
        } else if (c.unicode() < 0x20 || c == QLatin1Char('\\') || c == QLatin1Char('^') ||
                   c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char(']') ||
                   c.unicode() == 0x7F) {
            // These characters are refused outside quotes, and they end the whole reading.
            return {kIllegal};
        } else {
            tokens << punctuation(sql, i);
        }
    }
    return tokens;
}

bool isIfNotExists(const QStringList& tokens, qsizetype at) {
    // `at` is where "if" would stand; three tokens must remain from there.
    return tokens.size() > at + 2 && tokens[at] == QLatin1String("if") &&
           tokens[at + 1] == QLatin1String("not") && tokens[at + 2] == QLatin1String("exists");
}

// The type, name and table under which the program makes an object, and the statement it makes it
// with.
struct Expected {
    QString type;
    QString name;
    QString table;
    QString sql;
};

// An index of the program: its name, its table and its columns.
struct ProgramIndex {
    QString name;
    QString table;
    QStringList columns;
};

// The program's index of this name (this version's, an earlier one's or a
// session fee table's), or nothing.
std::optional<ProgramIndex> programIndex(const QString& name) {
    // Current indexes are searched before former ones. The name is compared folded, but the
    // program's own spelling is returned.
    for (const auto* list : {&schemaIndexes(), &formerIndexes()}) {
        for (const IndexDef& index : *list) {
            const QString table = QLatin1String(index.table);
            QStringList columns;
            for (const char* column : index.columns)
                columns << QLatin1String(column);
            const QString own = indexName(table, columns);
            if (SameName(name, own))
                return ProgramIndex{own, table, columns};
        }
    }
    // idx_<session or SesData>_vno
    const QString prefix = QStringLiteral("idx_");
    const QString suffix = QStringLiteral("_vno");
    // For idx_2024_vno, the table is 2024; the middle is cut from the name as given, not folded.
    if (FoldedName(name).startsWith(prefix) && FoldedName(name).endsWith(suffix)) {
        QString table = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        // The session fee table's name in any ASCII case takes its schema spelling.
        if (SameName(table, QLatin1String(kSessionFeeTable)))
            table = QLatin1String(kSessionFeeTable);
        // Anything else between idx_ and _vno, such as a word that is neither digits nor the fee
        // table, is not the program's.
        if (isValidSessionName(table) || table == QLatin1String(kSessionFeeTable))
            return ProgramIndex{sessionIndexName(table), table, {QStringLiteral("vno")}};
    }
    return std::nullopt;
}

// What the program makes under this name and of this type, or nothing.
std::optional<Expected> expectedObject(const SchemaRow& object) {
    if (object.type == QLatin1String("table")) {
        // The engine makes this table itself for AUTOINCREMENT columns, with this fixed text.
        if (object.name == QLatin1String("sqlite_sequence"))
            return Expected{object.type, object.name, object.name,
                            QStringLiteral("CREATE TABLE sqlite_sequence(name,seq)")};
        if (isValidSessionName(object.name)) {
            // A session table has the fee table's columns under its digit name. `name` holds the
            // bytes that `session` points to, and it outlives the call that uses them.
            const QByteArray name = object.name.toLatin1();
            const TableDef session{name.constData(),
                                   schemaTable(QLatin1String(kSessionFeeTable)).columns};
            return Expected{object.type, object.name, object.name, createTableSql(session)};
        }
        try {
            // An unknown name throws out_of_range, which here means the table is not the
            // program's.
            const TableDef& table = schemaTable(object.name);
            const QString name = QLatin1String(table.name);
            return Expected{object.type, name, name, createTableSql(table)};
        } catch (const std::out_of_range&) {
            return std::nullopt;
        }
    }
    if (object.type == QLatin1String("view")) {
        // Only the view named totals, in any ASCII case, is the program's.
        if (!SameName(object.name, QLatin1String("totals")))
            return std::nullopt;
        return Expected{object.type, QStringLiteral("totals"), QStringLiteral("totals"),
                        createTotalsViewSql()};
    }
    if (object.type != QLatin1String("index"))
        return std::nullopt;
    if (const std::optional<ProgramIndex> index = programIndex(object.name))
        return Expected{object.type, index->name, index->table,
                        createIndexSql(index->name, index->table, index->columns)};
    return std::nullopt;
}

// A session table as "CREATE TABLE ... AS SELECT * FROM SesData" leaves it:
// the same columns, each with its affinity's type.
QString sessionTableCopySql(const QString& name) {
    QStringList columns;
    // Whole columns become INT and every other column REAL: the affinity names a copy leaves.
    for (const ColumnDef& column : schemaTable(QLatin1String(kSessionFeeTable)).columns)
        columns << quoteIdentifier(QLatin1String(column.name)) + (column.type == ColumnType::Whole
                                                                      ? QStringLiteral(" INT")
                                                                      : QStringLiteral(" REAL"));
    return QStringLiteral("CREATE TABLE %1(%2)")
        .arg(quoteIdentifier(name), columns.join(QLatin1Char(',')));
}

// The row's text, name and table are those of an object the program makes.
bool isProgramText(const SchemaRow& object) {
    const std::optional<Expected> expected = expectedObject(object);
    // Besides matching the text, the row must hold SQL, and its name and table must fold to the
    // expected ones.
    if (!expected || !object.hasSql || !SameName(object.name, expected->name) ||
        !SameName(object.table, expected->table))
        return false;
    // Stored text that does not begin as the engine stores a statement is refused outright.
    const std::optional<QStringList> sql = StoredSqlForm(object.sql);
    if (!sql)
        return false;
    // A session table passes either as created from the schema or as left by a copy of the fee
    // table.
    return *sql == NormalisedSql(expected->sql) ||
           (object.type == QLatin1String("table") && isValidSessionName(object.name) &&
            *sql == NormalisedSql(sessionTableCopySql(object.name)));
}

} // namespace

QStringList NormalisedSql(const QString& sql) {
    QStringList tokens = tokensOf(sql);
    // CREATE [TABLE|INDEX|VIEW] IF NOT EXISTS: the engine stores it without.
    if (tokens.size() > 1 && tokens[0] == QLatin1String("create") && isIfNotExists(tokens, 2))
        tokens.remove(2, 3);
    return tokens;
}

std::optional<QStringList> StoredSqlForm(const QString& sql) {
    static const QLatin1String heads[] = {QLatin1String("CREATE TABLE "),
                                          QLatin1String("CREATE INDEX "),
                                          QLatin1String("CREATE VIEW ")};
    // The heads are matched exactly, in upper case with one space, so create table or CREATE
    // TABLE is refused.
    if (std::none_of(std::begin(heads), std::end(heads),
                     [&](QLatin1String head) { return sql.startsWith(head); }))
        return std::nullopt;
    QStringList tokens = tokensOf(sql);
    // Fewer than three tokens is refused; so is a single kIllegal token, and so is an IF NOT
    // EXISTS left in the stored text.
    if (tokens.size() < 3 || isIfNotExists(tokens, 2))
        return std::nullopt;
    return tokens;
}

bool IsProgramSchema(const QList<SchemaRow>& rows) {
    QSet<QString> names;
    for (const SchemaRow& object : rows) {
        // Names are folded, so two objects that differ only in ASCII case count as one name. An
        // empty list passes.
        const QString name = FoldedName(object.name);
        if (names.contains(name) || !isProgramText(object))
            return false;
        names.insert(name);
    }
    return true;
}

std::optional<QStringList> ProgramIndexColumns(const SchemaRow& index) {
    // Rows that are not indexes, and names the program does not make, give nothing.
    if (index.type != QLatin1String("index"))
        return std::nullopt;
    if (std::optional<ProgramIndex> own = programIndex(index.name))
        return own->columns;
    return std::nullopt;
}

QString ForeignSchemaMessage(const QString& path) {
    return QStringLiteral("The database \"%1\" could not be opened: it holds tables, views, "
                          "indexes or triggers that this program does not make.")
        .arg(path);
}

void ThrowForeignSchema(const QString& path) {
    // The message names the path; the error kind is NotADatabase.
    throw DbError(DbError::NotADatabase, ForeignSchemaMessage(path));
}

} // namespace qm
