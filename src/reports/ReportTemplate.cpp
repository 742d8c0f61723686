/*
 * Turns a JSON report template into a checked ReportTemplate. parse() first checks the size and
 * lets QJsonDocument parse the text. StructureCheck then scans the raw bytes for what that parser
 * lets pass, and parseTemplate walks the object section by section. Every fault throws a
 * TemplateFailure carrying a path such as "bands.detail.items[2]", which parse turns into one
 * message. A Names object carries the state of the walk: tables read, side tables, declared
 * parameters, the type of the last column looked up, and item and total counts. Data tables and
 * parameters are registered before the bands, so the bands' field and parameter references can be
 * checked against them.
 */
#include "reports/ReportTemplate.h"

#include "schema/Schema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qm {

namespace {

// Thrown by fail and caught only in ReportTemplate::parse: the path of the faulty value and what
// is wrong with it.
struct TemplateFailure {
    QString where;
    QString what;
};

// Never returns, so helpers such as Names::table and parsePageSize may end on a call to it without
// a return statement.
[[noreturn]] void fail(const QString& where, const QString& what) {
    throw TemplateFailure{where, what};
}

// Any key outside `keys` fails, so a misspelled key is reported rather than silently ignored.
void allowKeys(const QJsonObject& object, std::initializer_list<const char*> keys,
               const QString& where) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool known = false;
        for (const char* key : keys)
            known = known || it.key() == QLatin1String(key);
        if (!known)
            fail(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
    }
}

// A missing key gives an empty object unless `required`, so every value read from it falls back to
// its default; a present key of another JSON type always fails.
QJsonObject objectAt(const QJsonObject& parent, const char* key, const QString& where,
                     bool required = false) {
    const QJsonValue v = parent.value(QLatin1String(key));
    if (v.isUndefined()) {
        if (required)
            fail(where, QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
        return {};
    }
    if (!v.isObject())
        fail(where, QStringLiteral("\"%1\" must be an object").arg(QLatin1String(key)));
    return v.toObject();
}

// A missing list reads as empty, so optional lists such as joins, sort and groups simply add
// nothing.
QJsonArray arrayAt(const QJsonObject& parent, const char* key, const QString& where) {
    const QJsonValue v = parent.value(QLatin1String(key));
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        fail(where, QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key)));
    return v.toArray();
}

// `fallback` is returned only when the key is absent; a key present but not a string fails even
// when a fallback exists.
QString textAt(const QJsonObject& parent, const char* key, const QString& where,
               const QString& fallback = {}, bool required = false) {
    const QJsonValue v = parent.value(QLatin1String(key));
    if (v.isUndefined()) {
        if (required)
            fail(where, QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
        return fallback;
    }
    if (!v.isString())
        fail(where, QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return v.toString();
}

// Both bounds are inclusive and the fallback is returned unchecked. Width and height pass min
// -10000, so they may be negative; x and y use the default 0, so for them -5 fails.
double numberAt(const QJsonObject& parent, const char* key, const QString& where, double fallback,
                double min = 0, double max = 10000) {
    const QJsonValue v = parent.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isDouble() || v.toDouble() < min || v.toDouble() > max)
        fail(where, QStringLiteral("\"%1\" must be a number from %2 to %3")
                        .arg(QLatin1String(key))
                        .arg(min)
                        .arg(max));
    return v.toDouble();
}

// Absent means false; only a JSON boolean is accepted, so 0 or "true" fails.
bool flagAt(const QJsonObject& parent, const char* key, const QString& where) {
    const QJsonValue v = parent.value(QLatin1String(key));
    if (v.isUndefined())
        return false;
    if (!v.isBool())
        fail(where, QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
    return v.toBool();
}

// Names are checked against the schema; the data tables, `basic` and the
// side tables can be read.
class Names {
public:
    // `basic` counts as a side table from the start, so its fields pass field() without being
    // named in data.side.
    Names() { m_sides.insert(QStringLiteral("basic")); }
    // Returns the name as the schema spells it. An unknown name makes schemaTable throw
    // out_of_range, which becomes a template failure at `where`.
    QString table(const QString& name, const QString& where) {
        try {
            return QLatin1String(schemaTable(name).name);
        } catch (const std::out_of_range&) {
            fail(where, QStringLiteral("no table \"%1\" in the database").arg(name));
        }
    }
    // Compared in lower case, so "Pupils" and "pupils" are one table; each table may be read once,
    // whether as the main table, a join or a side table.
    void addSource(const QString& table, const QString& where) {
        if (m_sources.contains(table.toLower()) || m_sides.contains(table.toLower()))
            fail(where, QStringLiteral("the table \"%1\" is read twice").arg(table));
        m_sources.insert(table.toLower());
    }
    // Runs addSource for its duplicate check, then moves the name to the side set. A side table's
    // fields therefore pass field() but fail sourceField().
    void addSide(const QString& table, const QString& where) {
        addSource(table, where);
        m_sources.remove(table.toLower());
        m_sides.insert(table.toLower());
    }
    // Returns the lower-case "table.column" of a known column.
    QString field(const QString& name, const QString& where, bool bytes = false) {
        // dot <= 0 rejects both a name with no dot and one that starts with a dot, such as
        // ".name".
        const int dot = name.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            fail(where, QStringLiteral("\"%1\" is not written table.column").arg(name));
        const QString tableName = name.left(dot).toLower();
        // The column part is everything after the first dot and is matched case-insensitively
        // against the schema's columns.
        const QString column = name.mid(dot + 1);
        if (!m_sources.contains(tableName) && !m_sides.contains(tableName))
            fail(where,
                 QStringLiteral("the field {%1} is of a table the report does not read").arg(name));
        const TableDef& def = schemaTable(tableName);
        for (const ColumnDef& c : def.columns) {
            if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
                // Picture items ask for a Bytes column; every other caller asks for a column that
                // is not Bytes.
                if (bytes != (c.type == ColumnType::Bytes))
                    fail(where, bytes ? QStringLiteral("the field {%1} holds no picture").arg(name)
                                      : QStringLiteral("the field {%1} holds a picture").arg(name));
                // Set only when a column is found; callers read lastType() right after field() to
                // choose how its format is read.
                m_lastType = c.type;
                // Returns the whole name in lower case, not the schema's spelling.
                return name.toLower();
            }
        }
        fail(where, QStringLiteral("no column {%1} in the database").arg(name));
    }
    // A field the query joins, sorts or groups by: of a table it reads, so
    // "basic" only when the report reads that table.
    QString sourceField(const QString& name, const QString& where) {
        const QString found = field(name, where);
        // The part before the dot must be the main table or a join, not a side table.
        if (!m_sources.contains(found.section(QLatin1Char('.'), 0, 0)))
            fail(where,
                 QStringLiteral("the field {%1} is of a table the report does not read").arg(name));
        return found;
    }
    // A number field of a table the report reads.
    QString numberField(const QString& name, const QString& where) {
        const QString found = sourceField(name, where);
        // A column of Unknown type is let through as a number.
        if (m_lastType != ColumnType::Number && m_lastType != ColumnType::Whole &&
            m_lastType != ColumnType::Unknown)
            fail(where, QStringLiteral("the field {%1} is not a number").arg(name));
        return found;
    }
    ColumnType lastType() const { return m_lastType; }

    // Declaring a name again replaces its kind.
    void declare(const QString& parameter, ParameterKind kind) { m_parameters[parameter] = kind; }
    ParameterKind parameter(const QString& name, const QString& where) const {
        const auto it = m_parameters.constFind(name);
        if (it == m_parameters.constEnd())
            fail(where, QStringLiteral("no value \"%1\" is declared in \"parameters\"").arg(name));
        return *it;
    }
    // Where the first running item reset per group stands, if any.
    QString groupReset;
    // Items over all bands together, checked against kMaxItems in parseBand.
    int items = 0;
    // Sum, count and running items over all bands, checked against kMaxTotals.
    int totals = 0;

private:
    QSet<QString> m_sources;
    QSet<QString> m_sides;
    QHash<QString, ParameterKind> m_parameters;
    ColumnType m_lastType = ColumnType::Unknown;
};

// Worked through the pattern: "#,##0.00##" gives thousands, 2 decimals and 2 optional places;
// "0.##" gives 0 decimals and 2 optional places; "0." is refused by the check on the second
// capture.
NumberFormat parseNumberFormat(const QString& text, const QString& where) {
    // "0", "#,##0", "0.00", "#,##0.00##": a "#" place shows only when it is not 0.
    static const QRegularExpression pattern(QStringLiteral("^(#,##)?0(\\.(0*)(#*))?$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch() || m.captured(2) == QLatin1String("."))
        fail(where, QStringLiteral("\"%1\" is not a number format").arg(text));
    NumberFormat f;
    f.thousands = !m.captured(1).isEmpty();
    f.decimals = int(m.captured(3).size());
    f.optional = int(m.captured(4).size());
    return f;
}

// Any property not given keeps FontSpec's default; a size must be from 1 to 200.
FontSpec parseFont(const QJsonObject& o, const QString& where) {
    allowKeys(o, {"family", "size", "bold", "italic", "underline"}, where);
    FontSpec f;
    f.family = textAt(o, "family", where, f.family);
    f.size = numberAt(o, "size", where, f.size, 1, 200);
    f.bold = flagAt(o, "bold", where);
    f.italic = flagAt(o, "italic", where);
    f.underline = flagAt(o, "underline", where);
    return f;
}

// `inGroupFooter` is what allows "over": "group" on a sum or count.
TemplateItem parseItem(const QJsonValue& value, const QString& where, Names& names,
                       bool inGroupFooter) {
    if (!value.isObject())
        fail(where, QStringLiteral("an item must be an object"));
    const QJsonObject o = value.toObject();
    TemplateItem item;
    const QString type = textAt(o, "type", where, {}, true);
    // Width and height may be negative down to -10000; a missing value is 0.
    item.rect =
        QRectF(numberAt(o, "x", where, 0), numberAt(o, "y", where, 0),
               numberAt(o, "width", where, 0, -10000), numberAt(o, "height", where, 0, -10000));
    // Shared by every kind that prints text. It runs after keys() has accepted "font", "align" and
    // "wrap", and any other align value fails.
    auto readText = [&]() {
        if (o.contains(QLatin1String("font")))
            item.font = parseFont(objectAt(o, "font", where), where + QStringLiteral(".font"));
        const QString align = textAt(o, "align", where, QStringLiteral("left"));
        if (align == QLatin1String("left"))
            item.align = TextAlign::Left;
        else if (align == QLatin1String("center"))
            item.align = TextAlign::Center;
        else if (align == QLatin1String("right"))
            item.align = TextAlign::Right;
        else
            fail(where, QStringLiteral("\"align\" must be left, center or right"));
        item.wrap = flagAt(o, "wrap", where);
    };
    // "over" defaults to the whole report; "group" outside a group footer fails before the value
    // itself is checked.
    auto readOver = [&]() {
        const QString over = textAt(o, "over", where, QStringLiteral("report"));
        if (over == QLatin1String("group") && !inGroupFooter)
            fail(where, QStringLiteral("a sum over a group belongs in a group footer"));
        if (over != QLatin1String("group") && over != QLatin1String("report"))
            fail(where, QStringLiteral("\"over\" must be group or report"));
        item.overGroup = over == QLatin1String("group");
    };
    auto readNumberFormat = [&]() {
        if (o.contains(QLatin1String("format")))
            item.numberFormat = parseNumberFormat(textAt(o, "format", where), where);
    };
    const std::initializer_list<const char*> textKeys = {"type",   "x",    "y",     "width",
                                                         "height", "font", "align", "wrap"};
    // The text keys plus the kind's own. Picture, line and box items use allowKeys instead, since
    // they take no font, align or wrap.
    auto keys = [&](std::initializer_list<const char*> extra) {
        QList<const char*> all(textKeys.begin(), textKeys.end());
        all.append(QList<const char*>(extra.begin(), extra.end()));
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char* key : all)
                known = known || it.key() == QLatin1String(key);
            if (!known)
                fail(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
        }
    };

    if (type == QLatin1String("text")) {
        keys({"text"});
        item.kind = ItemKind::Text;
        item.text = textAt(o, "text", where);
        readText();
    } else if (type == QLatin1String("field")) {
        keys({"field", "format"});
        item.kind = ItemKind::Field;
        // The column's type decides how "format" is read. Dates keep the default date format
        // unless one is given, text and long text refuse a format, and every other type, Unknown
        // included, takes a number format.
        item.field = names.field(textAt(o, "field", where, {}, true), where);
        if (names.lastType() == ColumnType::Date)
            item.dateFormat = textAt(o, "format", where, item.dateFormat);
        else if (names.lastType() == ColumnType::Text || names.lastType() == ColumnType::LongText) {
            if (o.contains(QLatin1String("format")))
                fail(where, QStringLiteral("a text field takes no format"));
        } else {
            readNumberFormat();
        }
        readText();
    } else if (type == QLatin1String("special")) {
        keys({"special", "format"});
        item.kind = ItemKind::Special;
        // An unknown name fails below; the names in the list are distinct, so at most one matches.
        static const QList<QPair<QString, SpecialField>> specials = {
            {QStringLiteral("pageNumber"), SpecialField::PageNumber},
            {QStringLiteral("pageCount"), SpecialField::PageCount},
            {QStringLiteral("printDate"), SpecialField::PrintDate},
            {QStringLiteral("heading"), SpecialField::Heading},
            {QStringLiteral("schoolName"), SpecialField::SchoolName},
            {QStringLiteral("schoolAddress"), SpecialField::SchoolAddress},
        };
        const QString name = textAt(o, "special", where, {}, true);
        bool found = false;
        for (const auto& s : specials) {
            if (s.first == name) {
                item.special = s.second;
                found = true;
            }
        }
        if (!found)
            fail(where, QStringLiteral("no special field \"%1\"").arg(name));
        // Every special item takes a date format, page numbers included.
        item.dateFormat = textAt(o, "format", where, item.dateFormat);
        readText();
    } else if (type == QLatin1String("picture")) {
        allowKeys(o, {"type", "x", "y", "width", "height", "field"}, where);
        item.kind = ItemKind::Picture;
        // A picture needs a Bytes column, and a side table's column is accepted.
        item.field = names.field(textAt(o, "field", where, {}, true), where, true);
    } else if (type == QLatin1String("line") || type == QLatin1String("box")) {
        allowKeys(o, {"type", "x", "y", "width", "height", "thickness"}, where);
        item.kind = type == QLatin1String("line") ? ItemKind::Line : ItemKind::Box;
        // Thickness is 0 to 20, defaulting to TemplateItem's own.
        item.thickness = numberAt(o, "thickness", where, item.thickness, 0, 20);
    } else if (type == QLatin1String("sum")) {
        keys({"field", "minus", "over", "format"});
        item.kind = ItemKind::Sum;
        // Uses field(), so a side table's number may be summed; running items below use
        // numberField(), which needs a table the report reads.
        auto summed = [&](const char* key) {
            const QString found = names.field(textAt(o, key, where, {}, true), where);
            const ColumnType t = names.lastType();
            if (t != ColumnType::Number && t != ColumnType::Whole && t != ColumnType::Unknown)
                fail(where, QStringLiteral("only numbers can be summed"));
            return found;
        };
        item.field = summed("field");
        if (o.contains(QLatin1String("minus")))
            item.minus = summed("minus");
        readOver();
        readNumberFormat();
        readText();
    } else if (type == QLatin1String("running")) {
        keys({"field", "minus", "start", "reset", "format"});
        item.kind = ItemKind::Running;
        item.field = names.numberField(textAt(o, "field", where, {}, true), where);
        if (o.contains(QLatin1String("minus")))
            item.minus = names.numberField(textAt(o, "minus", where), where);
        // Parameters are registered before any band is parsed, so the name can be looked up here;
        // it must be a declared money value.
        if (o.contains(QLatin1String("start"))) {
            item.parameter = textAt(o, "start", where);
            if (names.parameter(item.parameter, where) != ParameterKind::Money)
                fail(where, QStringLiteral("a running item starts from a money value"));
        }
        const QString reset = textAt(o, "reset", where, QStringLiteral("report"));
        if (reset != QLatin1String("group") && reset != QLatin1String("report"))
            fail(where, QStringLiteral("\"reset\" must be group or report"));
        item.resetPerGroup = reset == QLatin1String("group");
        // Keeps the first location, so the error for a template without groups points at it.
        if (item.resetPerGroup && names.groupReset.isEmpty())
            names.groupReset = where;
        readNumberFormat();
        readText();
    } else if (type == QLatin1String("parameter")) {
        keys({"parameter", "format"});
        item.kind = ItemKind::Parameter;
        item.parameter = textAt(o, "parameter", where, {}, true);
        // An undeclared parameter fails inside the lookup, before the switch.
        switch (names.parameter(item.parameter, where)) {
        case ParameterKind::Date:
            item.dateFormat = textAt(o, "format", where, item.dateFormat);
            break;
        case ParameterKind::Money:
            readNumberFormat();
            break;
        case ParameterKind::Text:
            if (o.contains(QLatin1String("format")))
                fail(where, QStringLiteral("a text value takes no format"));
            break;
        }
        readText();
    } else if (type == QLatin1String("count")) {
        keys({"over", "format"});
        item.kind = ItemKind::Count;
        readOver();
        readNumberFormat();
        readText();
    } else {
        fail(where, QStringLiteral("no item type \"%1\"").arg(type));
    }
    return item;
}

// A missing band reads as an empty object: height 0 and no items.
Band parseBand(const QJsonObject& bands, const char* key, const QString& where, Names& names,
               bool groupFooter = false) {
    const QString at = where + QLatin1Char('.') + QLatin1String(key);
    const QJsonObject o = objectAt(bands, key, where);
    allowKeys(o, {"height", "items"}, at);
    Band band;
    band.height = numberAt(o, "height", at, 0);
    const QJsonArray items = arrayAt(o, "items", at);
    // The count runs over all bands parsed so far, so kMaxItems limits the whole template, and it
    // is checked before the band's items are parsed.
    names.items += int(items.size());
    if (names.items > ReportTemplate::kMaxItems)
        fail(at,
             QStringLiteral("the bands hold more than %1 items").arg(ReportTemplate::kMaxItems));
    for (int i = 0; i < items.size(); ++i) {
        const QString where = QStringLiteral("%1.items[%2]").arg(at).arg(i);
        band.items << parseItem(items.at(i), where, names, groupFooter);
        const ItemKind kind = band.items.last().kind;
        if (kind == ItemKind::Sum || kind == ItemKind::Count || kind == ItemKind::Running) {
            // Counted after each item is parsed, so a failing item is reported for its own fault
            // first.
            if (++names.totals > ReportTemplate::kMaxTotals)
                fail(where, QStringLiteral("the bands hold more than %1 totals")
                                .arg(ReportTemplate::kMaxTotals));
        }
    }
    return band;
}

// A missing size is A4 in millimetres. An object missing width or height gives 0, which the
// margins check in parseTemplate then rejects as leaving no room.
QSizeF parsePageSize(const QJsonObject& page, const QString& where) {
    const QJsonValue v = page.value(QLatin1String("size"));
    if (v.isUndefined())
        return {210, 297};
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        allowKeys(o, {"width", "height"}, where + QStringLiteral(".size"));
        return {numberAt(o, "width", where, 0, 20, 2000),
                numberAt(o, "height", where, 0, 20, 2000)};
    }
    const QString name = v.toString();
    if (name == QLatin1String("A4"))
        return {210, 297};
    if (name == QLatin1String("A5"))
        return {148, 210};
    if (name == QLatin1String("Letter"))
        return {215.9, 279.4};
    if (name == QLatin1String("Legal"))
        return {215.9, 355.6};
    fail(where, QStringLiteral("no page size \"%1\"").arg(name));
}

// Reads the sections in order: page, data tables, joins, side tables, parameters, sort, across and
// bands. Each step may refer only to names registered by the steps before it.
ReportTemplate parseTemplate(const QJsonObject& root) {
    ReportTemplate t;
    Names names;
    allowKeys(root, {"name", "page", "data", "parameters", "across", "bands"},
              QStringLiteral("the document"));
    t.name = textAt(root, "name", QStringLiteral("the document"));

    const QString pageAt = QStringLiteral("page");
    const QJsonObject page = objectAt(root, "page", pageAt);
    allowKeys(page, {"size", "orientation", "margins"}, pageAt);
    t.pageSize = parsePageSize(page, pageAt);
    const QString orientation = textAt(page, "orientation", pageAt, QStringLiteral("portrait"));
    // Landscape swaps the sides: A4's 210 × 297 becomes 297 × 210.
    if (orientation == QLatin1String("landscape"))
        t.pageSize.transpose();
    else if (orientation != QLatin1String("portrait"))
        fail(pageAt, QStringLiteral("\"orientation\" must be portrait or landscape"));
    const QJsonObject margins = objectAt(page, "margins", pageAt);
    allowKeys(margins, {"left", "top", "right", "bottom"}, pageAt + QStringLiteral(".margins"));
    t.margins = QMarginsF(numberAt(margins, "left", pageAt, 10, 0, 200),
                          numberAt(margins, "top", pageAt, 10, 0, 200),
                          numberAt(margins, "right", pageAt, 10, 0, 200),
                          numberAt(margins, "bottom", pageAt, 10, 0, 200));
    // With the default 10 mm margins, A4 leaves 190 × 277; less than 10 mm either way fails.
    if (t.contentRect().width() < 10 || t.contentRect().height() < 10)
        fail(pageAt, QStringLiteral("the margins leave no room on the page"));

    const QString dataAt = QStringLiteral("data");
    const QJsonObject data = objectAt(root, "data", dataAt, true);
    allowKeys(data, {"table", "joins", "sort", "side"}, dataAt);
    t.table = names.table(textAt(data, "table", dataAt, {}, true), dataAt);
    names.addSource(t.table, dataAt);
    const QJsonArray joins = arrayAt(data, "joins", dataAt);
    for (int i = 0; i < joins.size(); ++i) {
        const QString at = QStringLiteral("data.joins[%1]").arg(i);
        // A join that is not an object reads as empty and then fails for its missing "table".
        const QJsonObject j = joins.at(i).toObject();
        allowKeys(j, {"table", "type", "on"}, at);
        JoinSpec join;
        join.table = names.table(textAt(j, "table", at, {}, true), at);
        // Registered before "on" is read, so a join's pairs may name the joined table itself as
        // well as the main table and earlier joins.
        names.addSource(join.table, at);
        const QString type = textAt(j, "type", at, QStringLiteral("left"));
        if (type != QLatin1String("left") && type != QLatin1String("inner"))
            fail(at, QStringLiteral("\"type\" must be left or inner"));
        join.inner = type == QLatin1String("inner");
        const QJsonArray on = arrayAt(j, "on", at);
        if (on.isEmpty())
            fail(at, QStringLiteral("a join needs \"on\""));
        for (const QJsonValue& pair : on) {
            const QJsonArray p = pair.toArray();
            if (p.size() != 2)
                fail(at, QStringLiteral("each \"on\" entry is a pair of fields"));
            join.on << qMakePair(names.sourceField(p.at(0).toString(), at),
                                 names.sourceField(p.at(1).toString(), at));
        }
        t.joins << join;
    }
    // Read after the joins, so addSide catches a table already read as a source.
    const QJsonArray side = arrayAt(data, "side", dataAt);
    for (int i = 0; i < side.size(); ++i) {
        const QString at = QStringLiteral("data.side[%1]").arg(i);
        if (!side.at(i).isString())
            fail(at, QStringLiteral("a side table is named by a text"));
        const QString table = names.table(side.at(i).toString(), at);
        names.addSide(table, at);
        t.sideTables << table;
    }

    const QString parametersAt = QStringLiteral("parameters");
    const QJsonObject parameters = objectAt(root, "parameters", parametersAt);
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        static const QList<QPair<QString, ParameterKind>> kinds = {
            {QStringLiteral("money"), ParameterKind::Money},
            {QStringLiteral("date"), ParameterKind::Date},
            {QStringLiteral("text"), ParameterKind::Text},
        };
        bool found = false;
        for (const auto& kind : kinds) {
            // The value must be the string "money", "date" or "text"; any other JSON value matches
            // none of them and fails.
            if (it.value() == kind.first) {
                t.parameters.insert(it.key(), kind.second);
                names.declare(it.key(), kind.second);
                found = true;
            }
        }
        if (!found)
            fail(parametersAt, QStringLiteral("\"%1\" must be money, date or text").arg(it.key()));
    }

    const QJsonArray sort = arrayAt(data, "sort", dataAt);
    for (int i = 0; i < sort.size(); ++i) {
        const QString at = QStringLiteral("data.sort[%1]").arg(i);
        const QJsonObject s = sort.at(i).toObject();
        allowKeys(s, {"field", "descending"}, at);
        // Sort fields must be of the main table or a join; "descending" defaults to false.
        t.sort << SortKey{names.sourceField(textAt(s, "field", at, {}, true), at),
                          flagAt(s, "descending", at)};
    }

    const QString acrossAt = QStringLiteral("across");
    const QJsonObject across = objectAt(root, "across", acrossAt);
    allowKeys(across, {"columns", "rows", "width", "gap"}, acrossAt);
    // Truncated toward zero, so 2.7 columns become 2; rows 0 means the number of rows is not
    // fixed.
    t.acrossColumns = int(numberAt(across, "columns", acrossAt, 1, 1, 50));
    t.acrossRows = int(numberAt(across, "rows", acrossAt, 0, 0, 200));
    t.cellWidth = numberAt(across, "width", acrossAt, 0, 0, 2000);
    t.cellGap = numberAt(across, "gap", acrossAt, 0, 0, 200);

    const QString bandsAt = QStringLiteral("bands");
    const QJsonObject bands = objectAt(root, "bands", bandsAt);
    allowKeys(bands,
              {"reportHeader", "pageHeader", "groups", "detail", "pageFooter", "reportFooter"},
              bandsAt);
    t.reportHeader = parseBand(bands, "reportHeader", bandsAt, names);
    t.pageHeader = parseBand(bands, "pageHeader", bandsAt, names);
    t.detail = parseBand(bands, "detail", bandsAt, names);
    t.pageFooter = parseBand(bands, "pageFooter", bandsAt, names);
    t.reportFooter = parseBand(bands, "reportFooter", bandsAt, names);
    const QJsonArray groups = arrayAt(bands, "groups", bandsAt);
    if (groups.size() > ReportTemplate::kMaxGroups)
        fail(bandsAt + QStringLiteral(".groups"),
             QStringLiteral("more than %1 groups").arg(ReportTemplate::kMaxGroups));
    for (int i = 0; i < groups.size(); ++i) {
        const QString at = QStringLiteral("bands.groups[%1]").arg(i);
        const QJsonObject g = groups.at(i).toObject();
        allowKeys(g, {"key", "header", "footer"}, at);
        GroupBands group;
        group.key = names.sourceField(textAt(g, "key", at, {}, true), at);
        group.header = parseBand(g, "header", at, names);
        // Only group footers may hold sums or counts "over" a group.
        group.footer = parseBand(g, "footer", at, names, true);
        t.groups << group;
    }
    // Checked after the groups are read, since a running item may appear in a band parsed before
    // them.
    if (!names.groupReset.isEmpty() && t.groups.isEmpty())
        fail(names.groupReset, QStringLiteral("a running item reset per group needs a group"));
    // Example: A4 with 10 mm margins leaves 277 mm of height; a 20 mm page header and a 15 mm
    // footer take 35, so the detail band may be at most 242.
    const double fixed = t.pageHeader.height + t.pageFooter.height;
    if (fixed + t.detail.height > t.contentRect().height())
        fail(bandsAt,
             QStringLiteral("the page header, detail and page footer do not fit on a page"));
    if (!t.detail.items.isEmpty()) {
        // Worked case: 242 mm of room and a 5 mm detail give 48 lines; 3 across columns make 144
        // records to compare with the limit. The 1e-9 keeps an exact fit such as 242 / 24.2 at 10
        // lines. A zero-height detail gives infinity, which fails unless "rows" caps it.
        const double room = t.contentRect().height() - fixed;
        double lines = t.detail.height > 0
                           ? std::max(1.0, std::floor(room / t.detail.height + 1e-9))
                           : std::numeric_limits<double>::infinity();
        if (t.acrossRows > 0)
            lines = std::min(lines, double(t.acrossRows));
        if (lines * std::max(1, t.acrossColumns) > ReportTemplate::kMaxRecordsPerPage)
            fail(QStringLiteral("bands.detail"),
                 QStringLiteral("more than %1 records would stand on one page")
                     .arg(ReportTemplate::kMaxRecordsPerPage));
    }
    return t;
}

// Walks a document the JSON parser has accepted, for what that parser lets
// pass: a key written twice in one object (it keeps one silently) and
// nesting deeper than a template needs.
class StructureCheck {
public:
    // Keeps only a reference, so `json` must outlive the check. It reads only text the JSON parser
    // has already accepted, which is why it does no bounds checks while scanning.
    explicit StructureCheck(const QByteArray& json) : m_json(json) {}

    void run() {
        blanks();
        value(QStringLiteral("the document"), QString(), 1);
    }

private:
    void blanks() {
        while (m_pos < m_json.size() && (m_json[m_pos] == ' ' || m_json[m_pos] == '\n' ||
                                         m_json[m_pos] == '\r' || m_json[m_pos] == '\t'))
            ++m_pos;
    }

    QString text() {
        ++m_pos; // the opening quote
        QString out;
        qsizetype runStart = m_pos;
        auto flush = [&] { out += QString::fromUtf8(m_json.mid(runStart, m_pos - runStart)); };
        while (m_json[m_pos] != '"') {
            if (m_json[m_pos] != '\\') {
                ++m_pos;
                continue;
            }
            flush();
            const char escaped = m_json[m_pos + 1];
            m_pos += 2;
            switch (escaped) {
            case 'b':
                out += QLatin1Char('\b');
                break;
            case 'f':
                out += QLatin1Char('\f');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'u':
                out += QChar(char16_t(m_json.mid(m_pos, 4).toUShort(nullptr, 16)));
                m_pos += 4;
                break;
            default:
                out += QLatin1Char(escaped);
                break;
            }
            runStart = m_pos;
        }
        flush();
        ++m_pos; // the closing quote
        return out;
    }

    // `where` names the value in errors; `prefix` is what its members' names
    // start with (empty at the top, where they stand alone).
    void value(const QString& where, const QString& prefix, int depth) {
        const char c = m_json[m_pos];
        if ((c == '{' || c == '[') && depth > ReportTemplate::kMaxDepth)
            fail(where, QStringLiteral("objects and lists are nested more than %1 deep")
                            .arg(ReportTemplate::kMaxDepth));
        if (c == '{') {
            ++m_pos;
            QSet<QString> keys;
            blanks();
            while (m_json[m_pos] != '}') {
                const QString key = text();
                if (keys.contains(key))
                    fail(where, QStringLiteral("the key \"%1\" is written twice").arg(key));
                keys.insert(key);
                blanks();
                // Skips the colon, which the parser has already checked.
                ++m_pos; // ':'
                blanks();
                // Member paths read like the error paths of parseTemplate, for example
                // "bands.detail".
                const QString member = prefix.isEmpty() ? key : prefix + QLatin1Char('.') + key;
                value(member, member, depth + 1);
                blanks();
                if (m_json[m_pos] == ',') {
                    ++m_pos;
                    blanks();
                }
            }
            ++m_pos;
        } else if (c == '[') {
            ++m_pos;
            blanks();
            for (int i = 0; m_json[m_pos] != ']'; ++i) {
                // An element path is its parent's path plus the index; at the top, where the
                // prefix is empty, it is just "[0]".
                const QString element = QStringLiteral("%1[%2]").arg(prefix).arg(i);
                value(element, element, depth + 1);
                blanks();
                if (m_json[m_pos] == ',') {
                    ++m_pos;
                    blanks();
                }
            }
            ++m_pos;
        } else if (c == '"') {
            text();
        } else {
            // Numbers, true, false and null are skipped up to the next delimiter or blank.
            while (m_pos < m_json.size() && !QByteArrayView(",]} \n\r\t").contains(m_json[m_pos]))
                ++m_pos;
        }
    }

    const QByteArray& m_json;
    qsizetype m_pos = 0;
};

} // namespace

// Steps run in order: size limit, JSON parse, top-level object, structure check, then the template
// itself. The first failure writes `error` and returns nullopt.
std::optional<ReportTemplate> ReportTemplate::parse(const QByteArray& json, QString* error) {
    auto report = [&](const QString& text) {
        if (error)
            *error = text;
        return std::nullopt;
    };
    // Checked first, so an oversized input is never parsed.
    if (json.size() > kMaxBytes)
        return report(QStringLiteral("The report template is too large: %1 bytes, more than the "
                                     "%2 bytes a template may have.")
                          .arg(json.size())
                          .arg(kMaxBytes));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return report(QStringLiteral("The report template is not readable: %1 at character %2.")
                          .arg(parseError.errorString())
                          .arg(parseError.offset + 1));
    if (!doc.isObject())
        return report(QStringLiteral("The report template is not readable: it is not an object."));
    try {
        // Runs before parseTemplate, because the parsed object keeps only one of two keys with the
        // same name.
        StructureCheck(json).run();
        return parseTemplate(doc.object());
    } catch (const TemplateFailure& f) {
        return report(
            QStringLiteral("The report template is wrong in %1: %2.").arg(f.where, f.what));
    }
}

// The main table first, then each join in order; side tables are not included.
QStringList ReportTemplate::tables() const {
    QStringList out{table};
    for (const JoinSpec& j : joins)
        out << j.table;
    return out;
}

// The five fixed bands, then each group's header and footer in order. The pointers stay valid
// while the template is neither changed nor destroyed.
QList<const Band*> ReportTemplate::bands() const {
    QList<const Band*> out{&reportHeader, &pageHeader, &detail, &pageFooter, &reportFooter};
    for (const GroupBands& g : groups)
        out << &g.header << &g.footer;
    return out;
}

// Values not handed in pass, and handed-in names that are not declared are ignored; only a
// declared value of the wrong kind fails.
bool ReportTemplate::checkValues(const ReportValues& values, QString* error) const {
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        const auto value = values.constFind(it.key());
        if (value == values.constEnd())
            continue;
        const bool fits =
            (it.value() == ParameterKind::Money && std::holds_alternative<Money>(*value)) ||
            (it.value() == ParameterKind::Date && std::holds_alternative<QDate>(*value)) ||
            (it.value() == ParameterKind::Text && std::holds_alternative<QString>(*value));
        if (!fits) {
            if (error) {
                // Indexed by the kind's integer value, so its order follows ParameterKind's.
                static const char* const kinds[] = {"an amount", "a date", "a text"};
                *error = QStringLiteral("The value \"%1\" handed to the report must be %2.")
                             .arg(it.key(), QLatin1String(kinds[int(it.value())]));
            }
            return false;
        }
    }
    return true;
}

// The page from its origin minus the margins: 210 × 297 with 10 mm margins gives (10, 10, 190,
// 277).
QRectF ReportTemplate::contentRect() const {
    return QRectF(QPointF(0, 0), pageSize).marginsRemoved(margins);
}

} // namespace qm
