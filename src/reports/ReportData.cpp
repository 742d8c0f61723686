#include "reports/ReportData.h"

#include "db/Connection.h"
#include "db/Identifiers.h"
#include "db/Schema.h"

namespace qm {

namespace {

struct SourceColumn {
    QString key; // lower-case "table.column"
    QString expression;
    ColumnType type;
};

QList<SourceColumn> sourceColumns(const ReportTemplate& report) {
    QList<SourceColumn> out;
    for (const QString& table : report.tables()) {
        const TableDef& def = schemaTable(table);
        for (const ColumnDef& c : def.columns) {
            const QString column = QLatin1String(c.name);
            out << SourceColumn{(table + QLatin1Char('.') + column).toLower(),
                                quoteIdentifier(table) + QLatin1Char('.') + quoteIdentifier(column),
                                c.type};
        }
    }
    return out;
}

} // namespace

std::optional<QList<FormulaRow>> SelectReportRows(Connection& connection,
                                                  const ReportTemplate& report,
                                                  const SelectionFormula& formula,
                                                  const QDate& today, QString* error) {
    const QList<SourceColumn> columns = sourceColumns(report);
    QHash<QString, FieldSql> byKey;
    QStringList select;
    for (const SourceColumn& c : columns) {
        byKey.insert(c.key, FieldSql{c.expression, c.type});
        select << c.expression;
    }
    const FieldResolver resolve = [&](const QString& field) -> std::optional<FieldSql> {
        const auto it = byKey.constFind(field.toLower());
        return it == byKey.constEnd() ? std::nullopt : std::optional<FieldSql>(*it);
    };

    const auto where = formula.toSql(resolve, today, error);
    if (!where)
        return std::nullopt;

    QString sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + quoteIdentifier(report.table);
    for (const JoinSpec& join : report.joins) {
        QStringList on;
        for (const auto& pair : join.on)
            on << resolve(pair.first)->expression + QStringLiteral(" = ") +
                      resolve(pair.second)->expression;
        sql += (join.inner ? QStringLiteral(" INNER JOIN ") : QStringLiteral(" LEFT JOIN ")) +
               quoteIdentifier(join.table) + QStringLiteral(" ON ") +
               on.join(QStringLiteral(" AND "));
    }
    if (!where->where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where->where;
    QStringList order;
    for (const GroupBands& g : report.groups)
        order << resolve(g.key)->expression;
    for (const SortKey& s : report.sort)
        order << resolve(s.field)->expression +
                     (s.descending ? QStringLiteral(" DESC") : QString());
    // The order of rows the keys do not decide is the order they were added.
    order << quoteIdentifier(report.table) + QStringLiteral(".rowid");
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));

    Statement st = connection.prepare(sql);
    st.bindAll(where->params);
    QList<FormulaRow> rows;
    while (st.step()) {
        FormulaRow row;
        for (int i = 0; i < columns.size(); ++i)
            row.insert(columns[i].key, fromStorage(columns[i].type, st.value(i)));
        rows << row;
    }
    return rows;
}

FormulaRow ReadBasicRow(Connection& connection) {
    const TableDef& def = schemaTable(QStringLiteral("basic"));
    Statement st = connection.prepare(QStringLiteral("SELECT * FROM basic LIMIT 1"));
    FormulaRow row;
    if (!st.step())
        return row;
    for (int i = 0; i < st.columnCount(); ++i) {
        const QString name = st.columnName(i);
        ColumnType type = ColumnType::Unknown;
        for (const ColumnDef& c : def.columns) {
            if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
                type = c.type;
        }
        row.insert(QStringLiteral("basic.") + name.toLower(), fromStorage(type, st.value(i)));
    }
    return row;
}

} // namespace qm
