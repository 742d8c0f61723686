#include "reports/ReportData.h"

#include "db/Connection.h"
#include "db/Identifiers.h"
#include "db/Schema.h"

#include <QSet>
#include <limits>
#include <stdexcept>

namespace qm {

namespace {

bool isTextType(ColumnType type) {
    return type == ColumnType::Text || type == ColumnType::LongText;
}

// "yyyy-MM-dd" as the database stores days; nullopt for anything else.
std::optional<qint64> dayNumber(QStringView text) {
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    auto digits = [&](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    const QDate date(digits(0, 4), digits(5, 2), digits(8, 2));
    if (!date.isValid())
        return std::nullopt;
    return date.toJulianDay();
}

ColumnType columnType(const QString& field) {
    const QString table = field.section(QLatin1Char('.'), 0, 0);
    const QString column = field.section(QLatin1Char('.'), 1);
    for (const ColumnDef& c : schemaTable(table).columns) {
        if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.type;
    }
    return ColumnType::Unknown;
}

} // namespace

ReportRows::ReportRows(QList<Column> columns)
    : m_columns(std::move(columns)), m_data(size_t(m_columns.size())) {}

void ReportRows::reserve(qsizetype rows) {
    for (int i = 0; i < m_columns.size(); ++i) {
        Data& data = m_data[size_t(i)];
        const ColumnType type = m_columns[i].type;
        data.nulls.reserve(size_t(rows));
        if (isTextType(type))
            data.ends.reserve(size_t(rows));
        else if (type == ColumnType::Bytes)
            data.bytes.reserve(size_t(rows));
        else
            data.numbers.reserve(size_t(rows));
    }
}

int ReportRows::columnOf(const QString& field) const {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field == field)
            return i;
    }
    return -1;
}

void ReportRows::putNull(Data& data, ColumnType type) {
    data.nulls.push_back(true);
    if (isTextType(type))
        data.ends.push_back(data.texts.size());
    else if (type == ColumnType::Bytes)
        data.bytes.emplace_back();
    else
        data.numbers.push_back(0);
}

void ReportRows::put(Data& data, ColumnType type, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        putNull(data, type);
        return;
    }
    const qsizetype row = qsizetype(data.nulls.size());
    switch (type) {
    case ColumnType::Whole:
    case ColumnType::AutoNumber:
    case ColumnType::YesNo:
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
            value.typeId() == QMetaType::Bool) {
            data.numbers.push_back(value.toLongLong());
            data.nulls.push_back(false);
            return;
        }
        break;
    case ColumnType::Number:
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
            const qint64 whole = value.toLongLong();
            if (whole <= std::numeric_limits<qint64>::max() / Money::kUnitsPerWhole &&
                whole >= std::numeric_limits<qint64>::min() / Money::kUnitsPerWhole) {
                data.numbers.push_back(whole * Money::kUnitsPerWhole);
                data.nulls.push_back(false);
                return;
            }
        } else if (value.typeId() == QMetaType::Double) {
            try {
                data.numbers.push_back(Money::fromDouble(value.toDouble()).minorUnits());
                data.nulls.push_back(false);
                return;
            } catch (const std::exception&) {
                // Too large for Money (or not a number): kept as it came.
            }
        }
        break;
    case ColumnType::Text:
    case ColumnType::LongText:
        data.texts += value.toString();
        data.ends.push_back(data.texts.size());
        data.nulls.push_back(false);
        return;
    case ColumnType::Date:
        if (value.typeId() == QMetaType::QDate && value.toDate().isValid()) {
            data.numbers.push_back(value.toDate().toJulianDay());
            data.nulls.push_back(false);
            return;
        }
        break;
    case ColumnType::Bytes:
        data.bytes.push_back(value.toByteArray());
        data.nulls.push_back(false);
        return;
    case ColumnType::Unknown:
        break;
    }
    putNull(data, type);
    data.nulls[size_t(row)] = false;
    data.odd.insert(row, value);
}

void ReportRows::append(const QVariantList& values) {
    for (int i = 0; i < m_columns.size(); ++i)
        put(m_data[size_t(i)], m_columns[i].type, i < values.size() ? values[i] : QVariant());
    ++m_size;
}

void ReportRows::appendFrom(const Statement& st) {
    for (int i = 0; i < m_columns.size(); ++i) {
        Data& data = m_data[size_t(i)];
        const ColumnType type = m_columns[i].type;
        if (st.isNull(i)) {
            putNull(data, type);
            continue;
        }
        // The common stored forms go straight in; anything else through the
        // row sets' own conversion.
        qint64 whole = 0;
        double real = 0;
        QString text;
        if (isTextType(type) && st.textAt(i, &text)) {
            data.texts += text;
            data.ends.push_back(data.texts.size());
            data.nulls.push_back(false);
        } else if (type == ColumnType::Date && st.textAt(i, &text) && dayNumber(text)) {
            data.numbers.push_back(*dayNumber(text));
            data.nulls.push_back(false);
        } else if ((type == ColumnType::Whole || type == ColumnType::AutoNumber) &&
                   st.int64At(i, &whole)) {
            data.numbers.push_back(whole);
            data.nulls.push_back(false);
        } else if (type == ColumnType::Number && st.realAt(i, &real)) {
            put(data, type, real);
        } else {
            put(data, type, fromStorage(type, st.value(i)));
        }
    }
    ++m_size;
}

bool ReportRows::isNull(qsizetype row, int column) const {
    return m_data[size_t(column)].nulls[size_t(row)];
}

std::optional<Money> ReportRows::money(qsizetype row, int column) const {
    const Data& data = m_data[size_t(column)];
    if (data.nulls[size_t(row)] || data.odd.contains(row))
        return std::nullopt;
    const qint64 n = data.numbers[size_t(row)];
    switch (m_columns[column].type) {
    case ColumnType::Number:
        return Money::fromMinorUnits(n);
    case ColumnType::Whole:
    case ColumnType::AutoNumber:
        if (n > std::numeric_limits<qint64>::max() / Money::kUnitsPerWhole ||
            n < std::numeric_limits<qint64>::min() / Money::kUnitsPerWhole)
            return std::nullopt;
        return Money::fromMinorUnits(n * Money::kUnitsPerWhole);
    default:
        return std::nullopt;
    }
}

QStringView ReportRows::text(qsizetype row, int column) const {
    const Data& data = m_data[size_t(column)];
    if (!isTextType(m_columns[column].type) || data.nulls[size_t(row)])
        return {};
    const qsizetype end = data.ends[size_t(row)];
    const qsizetype begin = row > 0 ? data.ends[size_t(row - 1)] : 0;
    return QStringView(data.texts).mid(begin, end - begin);
}

QVariant ReportRows::value(qsizetype row, int column) const {
    const Data& data = m_data[size_t(column)];
    if (data.nulls[size_t(row)])
        return {};
    const auto odd = data.odd.constFind(row);
    if (odd != data.odd.constEnd())
        return *odd;
    switch (m_columns[column].type) {
    case ColumnType::Whole:
    case ColumnType::AutoNumber:
        return data.numbers[size_t(row)];
    case ColumnType::Number:
        return Money::fromMinorUnits(data.numbers[size_t(row)]).toDouble();
    case ColumnType::YesNo:
        return data.numbers[size_t(row)] != 0;
    case ColumnType::Date:
        return QDate::fromJulianDay(data.numbers[size_t(row)]);
    case ColumnType::Text:
    case ColumnType::LongText:
        return text(row, column).toString();
    case ColumnType::Bytes:
        return data.bytes[size_t(row)];
    case ColumnType::Unknown:
        break;
    }
    return {};
}

bool ReportRows::same(qsizetype a, qsizetype b, int column) const {
    const Data& data = m_data[size_t(column)];
    if (data.nulls[size_t(a)] != data.nulls[size_t(b)])
        return false;
    if (data.nulls[size_t(a)])
        return true;
    if (data.odd.contains(a) || data.odd.contains(b))
        return value(a, column) == value(b, column);
    const ColumnType type = m_columns[column].type;
    if (isTextType(type))
        return text(a, column) == text(b, column);
    if (type == ColumnType::Bytes)
        return data.bytes[size_t(a)] == data.bytes[size_t(b)];
    return data.numbers[size_t(a)] == data.numbers[size_t(b)];
}

qsizetype ReportRows::memoryUse() const {
    qsizetype total = 0;
    for (const Data& data : m_data) {
        total += qsizetype(data.numbers.capacity() * sizeof(qint64) +
                           data.ends.capacity() * sizeof(qsizetype) + data.nulls.capacity() / 8);
        total += data.texts.capacity() * qsizetype(sizeof(QChar));
        for (const QByteArray& b : data.bytes)
            total += qsizetype(sizeof(QByteArray)) + b.size();
    }
    return total;
}

QList<ReportRows::Column> UsedColumns(const ReportTemplate& report) {
    QSet<QString> sources;
    for (const QString& table : report.tables())
        sources.insert(table.toLower());
    QList<ReportRows::Column> out;
    auto use = [&](const QString& field) {
        if (field.isEmpty() || !sources.contains(field.section(QLatin1Char('.'), 0, 0)))
            return;
        for (const ReportRows::Column& c : out) {
            if (c.field == field)
                return;
        }
        out << ReportRows::Column{field, columnType(field)};
    };
    for (const GroupBands& g : report.groups)
        use(g.key);
    for (const Band* band : report.bands()) {
        for (const TemplateItem& item : band->items) {
            use(item.field);
            use(item.minus);
        }
    }
    return out;
}

std::optional<ReportRows> SelectReportRows(Connection& connection, const ReportTemplate& report,
                                           const SelectionFormula& formula, const QDate& today,
                                           QString* error) {
    // Every column of the tables read can be named by the formula; only the
    // used ones are selected.
    QHash<QString, FieldSql> byKey;
    for (const QString& table : report.tables()) {
        for (const ColumnDef& c : schemaTable(table).columns) {
            const QString column = QLatin1String(c.name);
            byKey.insert(
                (table + QLatin1Char('.') + column).toLower(),
                FieldSql{quoteIdentifier(table) + QLatin1Char('.') + quoteIdentifier(column),
                         c.type});
        }
    }
    const FieldResolver resolve = [&](const QString& field) -> std::optional<FieldSql> {
        const auto it = byKey.constFind(field.toLower());
        return it == byKey.constEnd() ? std::nullopt : std::optional<FieldSql>(*it);
    };

    const auto where = formula.toSql(resolve, today, error);
    if (!where)
        return std::nullopt;

    const QList<ReportRows::Column> columns = UsedColumns(report);
    QStringList select;
    for (const ReportRows::Column& c : columns)
        select << resolve(c.field)->expression;
    if (select.isEmpty())
        select << QStringLiteral("NULL"); // rows are still counted and laid out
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
    ReportRows rows(columns);
    while (st.step())
        rows.appendFrom(st);
    return rows;
}

FormulaRow ReadOneRow(Connection& connection, const QString& table) {
    const TableDef& def = schemaTable(table);
    const QString name = QLatin1String(def.name);
    Statement st =
        connection.prepare(QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(quoteIdentifier(name)));
    FormulaRow row;
    if (!st.step())
        return row;
    for (int i = 0; i < st.columnCount(); ++i) {
        const QString column = st.columnName(i);
        ColumnType type = ColumnType::Unknown;
        for (const ColumnDef& c : def.columns) {
            if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
                type = c.type;
        }
        row.insert(name.toLower() + QLatin1Char('.') + column.toLower(),
                   fromStorage(type, st.value(i)));
    }
    return row;
}

FormulaRow ReadBasicRow(Connection& connection) {
    return ReadOneRow(connection, QStringLiteral("basic"));
}

} // namespace qm
