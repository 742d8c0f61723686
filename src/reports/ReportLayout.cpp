/*
 * Lays out a report template's bands over its rows, page by page, and draws each page's items only
 * when asked. LaidOutReport owns a copy of the template, the rows and every item bound to its
 * column, sum or running total. Layouter walks the rows in order, closing and opening groups,
 * breaking pages, and records one Placement per band along with the sums, running totals and
 * counts it shows at that moment. A page is only a range of placements, and PageItems turns that
 * range into primitives, formatting and fitting texts each time. Rows may arrive in batches: each
 * batch is laid out as it comes, and finish() closes the groups and the last page.
 */
#include "reports/ReportLayout.h"

#include "core/Money.h"
#include "reports/TextFit.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qm {

namespace {

// Written straight into one string: a long report formats hundreds of
// thousands of amounts.
QString formatMoney(const Money& money, const NumberFormat& format) {
    // Amounts are held as Money minor units, four decimal places per whole, so 1234.5678 is
    // 12345678 units.
    qint64 units = money.minorUnits();
    const bool negative = units < 0;
    // Magnitude as unsigned so the smallest value does not overflow.
    quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    int decimals = format.decimals;
    // A negative place count shows only the digits needed: 12500 units (1.25) drop two trailing
    // zeros, leaving magnitude 125 and 2 places.
    if (decimals < 0) {
        decimals = 4;
        while (decimals > 0 && magnitude % 10 == 0) {
            magnitude /= 10;
            --decimals;
        }
    } else {
        // Optional places are shown only when not zero: 2 places plus 2 optional keep all four
        // digits here, and the trailing zeros are trimmed later, down to 2.
        decimals += format.optional;
    }
    // Fewer than four places rounds away the unshown digits: 12345678 with 2 places uses scale 100
    // and gives 123457. A negative place count never rounds, because it only dropped zeros.
    if (format.decimals >= 0 && decimals < 4) {
        quint64 scale = 1;
        for (int i = decimals; i < 4; ++i)
            scale *= 10;
        magnitude = (magnitude + scale / 2) / scale; // half away from zero
    }
    // Places beyond four cannot come from the amount, so only up to four are cut from it; the rest
    // are written as zeros by fractionDigit.
    const int kept = std::min(decimals, 4);
    quint64 divisor = 1;
    for (int i = 0; i < kept; ++i)
        divisor *= 10;
    // The fraction: the kept digits, then zeros up to the places asked for,
    // less the trailing zeros beyond the places a format always shows.
    std::array<char16_t, 4> kepts{};
    quint64 part = magnitude % divisor;
    for (int i = kept - 1; i >= 0; --i) {
        kepts[size_t(i)] = char16_t(u'0' + part % 10);
        part /= 10;
    }
    const auto fractionDigit = [&](qsizetype i) { return i < kept ? kepts[size_t(i)] : u'0'; };
    qsizetype fraction = decimals;
    if (format.decimals >= 0) {
        // Trims optional places that are zero, never below the places the format always shows:
        // 1.2500 with 2 places plus 2 optional becomes 1.25.
        while (fraction > format.decimals && fractionDigit(fraction - 1) == u'0')
            --fraction;
    }
    std::array<char16_t, 20> digits{}; // backwards
    qsizetype wholeDigits = 0;
    // Runs at least once, so a zero whole part still writes the single digit 0. Twenty digits hold
    // any quint64.
    for (quint64 whole = magnitude / divisor; wholeDigits == 0 || whole > 0; whole /= 10)
        digits[size_t(wholeDigits++)] = char16_t(u'0' + whole % 10);
    // One comma per full group of three digits after the first: 4 digits give 1, 7 give 2.
    const qsizetype commas = format.thousands ? (wholeDigits - 1) / 3 : 0;
    // An amount that rounded to zero shows no sign: -40 units with 2 places round to 0 and are
    // written 0.00.
    const bool minus = negative && magnitude != 0;
    // The exact length is worked out first so that the digits are written straight in: 1234.57
    // with thousands is 4 digits, 1 comma and 3 for the point and fraction, giving 1,234.57.
    QString text(qsizetype(minus) + wholeDigits + commas + (fraction > 0 ? fraction + 1 : 0),
                 Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    if (minus)
        *out++ = u'-';
    for (qsizetype i = wholeDigits - 1; i >= 0; --i) {
        *out++ = digits[size_t(i)];
        // A comma follows the digit whose remaining count is a multiple of three, so none is
        // written after the last digit.
        if (format.thousands && i > 0 && i % 3 == 0)
            *out++ = u',';
    }
    if (fraction > 0) {
        *out++ = u'.';
        for (qsizetype i = 0; i < fraction; ++i)
            *out++ = fractionDigit(i);
    }
    return text;
}

// Whole numbers beyond this are written plainly, not as amounts.
constexpr qint64 kLargestWhole = 922337203685477;

// The text of a single value as the template item formats it; null and invalid values show
// nothing, and types with no case of their own use QVariant's own text.
QString variantText(const QVariant& v, const TemplateItem& item) {
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(item.dateFormat);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return FormatNumber(v, item.numberFormat);
    default:
        return v.toString();
    }
}

// Marks a placement with no row, as when a band is placed before any row or the report has none.
constexpr quint32 kNoRow = std::numeric_limits<quint32>::max();
constexpr qint64 kOverflow = std::numeric_limits<qint64>::min(); // a sum too large to hold

// Where one band stands: which row it prints, where, and the first of the
// totals it shows (kept as they were when the band was placed).
struct Placement {
    quint32 row = kNoRow;
    // The band's index among the template's bands, which also picks its BandInfo.
    quint16 band = 0;
    float left = 0;
    float top = 0;
    float grow = 0; // how much taller than its design the band's texts made it
    quint32 values = 0;
};

// The text an item shows and how it fits its box.
struct ShownText {
    QString text;
    std::optional<TextFit> fit;
};

// Items kept in blocks of a fixed size: growing moves none of them, so a
// long report's placements are never copied nor held twice.
template <typename T> class BlockList {
public:
    // A new block is made whenever the count reaches a multiple of kBlock, so earlier items stay
    // where they are.
    void push_back(const T& item) {
        if (m_size % kBlock == 0)
            m_blocks.push_back(std::make_unique<T[]>(kBlock));
        m_blocks.back()[m_size % kBlock] = item;
        ++m_size;
    }
    // No bounds check: i must be below size().
    const T& operator[](size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
    size_t size() const { return m_size; }

private:
    static constexpr size_t kBlock = 4096;
    std::vector<std::unique_ptr<T[]>> m_blocks;
    size_t m_size = 0;
};

// A template item with its field found: a column of the rows or a value of a
// one-row table.
struct BoundItem {
    // Points into LaidOutReport's own copy of the template.
    const TemplateItem* item = nullptr;
    // The field's position in the rows, or -1 when the rows do not hold it; the value then comes
    // from oneRow.
    int column = -1;
    QVariant oneRow;
    int summed = -1;                  // sums: which of the summed fields
    int summedMinus = -1;             // sums: the summed field taken away, if any
    int running = -1;                 // running items: which running total
    std::optional<TextFitter> fitter; // texts
    int memo = -1;                    // fields of the rows: where the last row's text is kept
    std::optional<ShownText> fixed;   // a text the same wherever it is drawn, made once
};

// A text printed taller than its box is given the room it needs: the items
// below it in its band move down by what it grew (and by what moved it), and
// a line or box around it stretches with it.
class BandGrowth {
public:
    // Records one text that outgrew its box: its design top and bottom and how much taller it
    // needs to be.
    void add(double top, double bottom, double extra) { m_grown.push_back({top, bottom, extra}); }

    // Sorted by top so that each text's total already counts every text above it. For example,
    // text A from 0 to 10 growing 5 and text B from 20 to 30 growing 3 give A a total of 5 and B a
    // total of 8, and the band grows by 8.
    void finish() {
        std::sort(m_grown.begin(), m_grown.end(),
                  [](const Grown& a, const Grown& b) { return a.top < b.top; });
        for (Grown& g : m_grown) {
            g.total = g.extra + shift(g.top);
            m_total = std::max(m_total, g.total);
        }
    }

    // How far a point at `y` of the band's design moves down.
    double shift(double y) const {
        // Counts only texts that end at or above y; a text that straddles y does not move it. With
        // the example above, y = 25 moves by 5 and y = 30 by 8.
        double moved = 0;
        for (const Grown& g : m_grown) {
            if (g.top > y)
                break;
            if (g.bottom <= y + 1e-6)
                moved = std::max(moved, g.total);
        }
        return moved;
    }

    double total() const { return m_total; }
    bool isEmpty() const { return m_grown.empty(); }

private:
    struct Grown {
        double top;
        double bottom;
        double extra;
        double total = 0;
    };
    std::vector<Grown> m_grown;
    double m_total = 0;
};

// One running total: field minus field, from a start, in row order.
struct RunningSpec {
    QString field;
    QString minus;
    QString start;
    bool perGroup = false;
    // Compared whole so that items with the same running total share one.
    friend bool operator==(const RunningSpec&, const RunningSpec&) = default;
};

// A lone carriage return, as the entry boxes store a line break, breaks the
// line like a line feed.
QString withLineBreaks(QString text) {
    // \r\n is replaced first, so that such a pair becomes one line break and not two.
    if (text.contains(QLatin1Char('\r'))) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return text;
}

} // namespace

class LaidOutReport {
public:
    // Each band's items are bound to their columns before fixTexts, which needs the bindings. Only
    // fields read from the rows get a memo slot, numbered across all bands.
    LaidOutReport(const ReportTemplate& t, ReportRows rows, const LayoutContext& context)
        : m_t(t), m_rows(std::move(rows)), m_context(context) {
        // Items point into this copy of the template, so it is never copied.
        for (const Band* band : m_t.bands()) {
            QList<BoundItem> bound;
            for (const TemplateItem& item : band->items) {
                bound << bind(item);
                if (item.kind == ItemKind::Field && bound.last().column >= 0)
                    bound.last().memo = m_memoCount++;
            }
            m_bands << BandInfo{band, bound};
        }
        fixTexts();
    }

    LaidOutReport(const LaidOutReport&) = delete;
    LaidOutReport& operator=(const LaidOutReport&) = delete;

    struct BandInfo {
        const Band* band;
        QList<BoundItem> items;
    };

    const ReportTemplate& tmpl() const { return m_t; }
    const ReportRows& rows() const { return m_rows; }
    // Rows read while the layout goes on come in here.
    void addRows(ReportRows&& more) { m_rows.append(std::move(more)); }
    const QList<BandInfo>& bands() const { return m_bands; }
    const QStringList& summed() const { return m_summed; }
    const QList<RunningSpec>& running() const { return m_running; }
    const LayoutContext& context() const { return m_context; }
    // Decoded while the pages are drawn, so kept apart from the layout.
    PictureCache& pictures() const { return *m_pictures; }
    // Counts the pages started so far; once layout is finished, this is the whole report's page
    // count.
    int pageCount() const { return int(pageStarts.size()); }

    // Layout adds these as it goes.
    BlockList<Placement> placements;
    // Sum, running and count values, in the order that place() pushes them and draw() reads them.
    std::vector<qint64> values;
    // For each page, the index of its first placement.
    std::vector<quint32> pageStarts;

    // How much taller than its design a band stands for a row: what its texts need.
    double growth(int band, quint32 row) const { return growthOf(m_bands[band], row).total(); }

    // The page's own bands and the cells laid across keep their size.
    bool bandGrows(int band) const {
        // Detail cells laid across keep their design height so that the cells of one line stay
        // aligned.
        const bool across = m_t.acrossColumns > 1 || m_t.acrossRows > 0;
        return band != kPageHeaderBand && band != kPageFooterBand &&
               !(band == kDetailBand && across);
    }
    static constexpr int kPageHeaderBand = 1, kDetailBand = 2, kPageFooterBand = 3;

    // Rebuilds the page's primitives from its placements each time, so a page holds no drawn items
    // until it is asked for them.
    void forEachItem(int page, const std::function<void(const Primitive&)>& visit) const {
        const size_t from = pageStarts[size_t(page)];
        const size_t to =
            size_t(page) + 1 < pageStarts.size() ? pageStarts[size_t(page) + 1] : placements.size();
        // Kept for this page only: drawing leaves the report as it was.
        std::vector<Remembered> remembered(static_cast<size_t>(m_memoCount));
        for (size_t i = from; i < to; ++i)
            draw(placements[i], page, remembered, visit);
    }

private:
    // Pictures, lines and boxes have no text and so get no fitter. A field the rows lack is taken
    // from basic first, then from side.
    BoundItem bind(const TemplateItem& item) {
        BoundItem b;
        b.item = &item;
        switch (item.kind) {
        case ItemKind::Picture:
        case ItemKind::Line:
        case ItemKind::Box:
            break;
        default:
            b.fitter.emplace(item.font);
        }
        if (!item.field.isEmpty()) {
            b.column = m_rows.columnOf(item.field);
            if (b.column < 0) {
                const auto basic = m_context.basic.constFind(item.field);
                b.oneRow =
                    basic != m_context.basic.constEnd() ? *basic : m_context.side.value(item.field);
            }
        }
        // Each summed field is kept once in m_summed; the item stores its index.
        auto summed = [&](const QString& field) {
            int index = int(m_summed.indexOf(field));
            if (index < 0) {
                index = int(m_summed.size());
                m_summed << field;
            }
            return index;
        };
        if (item.kind == ItemKind::Sum) {
            b.summed = summed(item.field);
            if (!item.minus.isEmpty())
                b.summedMinus = summed(item.minus);
        }
        if (item.kind == ItemKind::Running) {
            const RunningSpec spec{item.field, item.minus, item.parameter, item.resetPerGroup};
            b.running = int(m_running.indexOf(spec));
            if (b.running < 0) {
                b.running = int(m_running.size());
                m_running << spec;
            }
        }
        return b;
    }

    // With kNoRow a field from the rows shows nothing; a one-row value shows the same text
    // whatever the row.
    QString fieldText(const BoundItem& b, quint32 row) const {
        if (b.column < 0)
            return withLineBreaks(variantText(b.oneRow, *b.item));
        if (row == kNoRow || m_rows.isNull(row, b.column))
            return {};
        switch (m_rows.columns()[b.column].type) {
        case ColumnType::Text:
        case ColumnType::LongText:
            return withLineBreaks(m_rows.text(row, b.column));
        // Amounts go straight to formatMoney; a value Money cannot hold falls through to the
        // variant below.
        case ColumnType::Number:
            if (const auto m = m_rows.money(row, b.column))
                return formatMoney(*m, b.item->numberFormat);
            break;
        case ColumnType::Whole:
        case ColumnType::AutoNumber:
            // As FormatNumber writes a whole number, without the variant.
            if (const auto m = m_rows.money(row, b.column);
                m && m->minorUnits() > -kLargestWhole * Money::kUnitsPerWhole &&
                m->minorUnits() < kLargestWhole * Money::kUnitsPerWhole)
                return formatMoney(*m, b.item->numberFormat);
            break;
        default:
            break;
        }
        return variantText(m_rows.value(row, b.column), *b.item);
    }

    // PageCount is right only after layout is done, since pageCount counts the pages started.
    QString specialText(const TemplateItem& item, int page) const {
        switch (item.special) {
        case SpecialField::PageNumber:
            return QString::number(page + 1);
        case SpecialField::PageCount:
            return QString::number(pageCount());
        case SpecialField::PrintDate:
            return m_context.printDate.toString(item.dateFormat);
        case SpecialField::Heading:
            return m_context.heading;
        case SpecialField::SchoolName:
            return m_context.basic.value(QStringLiteral("basic.schoolname")).toString();
        case SpecialField::SchoolAddress:
            return m_context.basic.value(QStringLiteral("basic.schooladdress")).toString();
        }
        return {};
    }

    // The text of an item whose text may need more room than its box: words,
    // not the numbers, dates and page numbers a template's boxes are made for.
    std::optional<QString> growingText(const BoundItem& b, quint32 row) const {
        const TemplateItem& item = *b.item;
        switch (item.kind) {
        case ItemKind::Text:
            return withLineBreaks(item.text);
        case ItemKind::Parameter:
            return valueText(item);
        case ItemKind::Field:
            if (b.column >= 0) {
                const ColumnType type = m_rows.columns()[b.column].type;
                if (type != ColumnType::Text && type != ColumnType::LongText)
                    return std::nullopt;
            }
            // A one-row value reaches here whatever its type, since it has no column type to
            // check.
            return fieldText(b, row);
        case ItemKind::Special:
            if (item.special == SpecialField::PageNumber || item.special == SpecialField::PageCount)
                return std::nullopt;
            // Page 0 is passed only because page numbers were excluded above.
            return specialText(item, 0);
        default:
            return std::nullopt;
        }
    }

    // Worked out again whenever it is needed: layout uses it for the band's height and drawing
    // uses it for the shifts, and both get the same result for the same row.
    BandGrowth growthOf(const BandInfo& band, quint32 row) const {
        BandGrowth growth;
        for (const BoundItem& b : band.items) {
            const QRectF& box = b.item->rect;
            if (!b.fitter || box.width() <= 0 || box.height() <= 0)
                continue;
            const std::optional<QString> text = growingText(b, row);
            if (!text || text->isEmpty())
                continue;
            // Fitted at the box's width with no height limit, so the height is what the text
            // needs.
            const TextFit fit = b.fitter->fit(*text, box.width(), b.item->wrap);
            // Only texts taller than the box by more than the tolerance grow the band; the growth
            // includes the slack.
            if (fit.height > box.height() + kHeightTolerance)
                growth.add(box.top(), box.bottom(), fit.height + kGrownSlack - box.height());
        }
        growth.finish();
        return growth;
    }

    // A grown text's box is a little taller than its lines: a screen's
    // rounding makes lines a little taller than on paper.
    static constexpr double kGrownSlack = 0.3;

    QString valueText(const TemplateItem& item) const {
        const auto it = m_context.values.constFind(item.parameter);
        if (it == m_context.values.constEnd())
            return {};
        // A parameter holds an amount, a date or a text; a missing parameter shows nothing.
        if (const Money* m = std::get_if<Money>(&*it))
            return formatMoney(*m, item.numberFormat);
        if (const QDate* d = std::get_if<QDate>(&*it))
            return d->toString(item.dateFormat);
        return withLineBreaks(std::get<QString>(*it));
    }

    // What a field showed for the last row drawn: a row with the same value
    // shows the same, so it is neither formatted nor fitted again.
    struct Remembered {
        quint32 row = kNoRow;
        ShownText shown;
    };

    // Texts that are the same wherever the item is drawn.
    static bool fixedText(const BoundItem& b) {
        switch (b.item->kind) {
        case ItemKind::Text:
        case ItemKind::Parameter:
            return true;
        case ItemKind::Field:
            // A field the rows do not hold shows its one-row value on every row.
            return b.column < 0;
        case ItemKind::Special:
            return b.item->special != SpecialField::PageNumber &&
                   b.item->special != SpecialField::PageCount;
        default:
            return false;
        }
    }

    ShownText shownFor(const BoundItem& b, int band, QString text) const {
        ShownText shown{std::move(text), std::nullopt};
        const TemplateItem& item = *b.item;
        const QRectF& box = item.rect;
        // Empty texts and zero-width boxes are not fitted, and leave fit empty.
        if (b.fitter && box.width() > 0 && !shown.text.isEmpty()) {
            // In a band that grows, or a box with no height, the text takes the height it needs;
            // otherwise it is fitted into the box's height.
            shown.fit = bandGrows(band) || box.height() <= 0
                            ? b.fitter->fit(shown.text, box.width(), item.wrap)
                            : b.fitter->fitFixed(shown.text, box.width(), box.height(), item.wrap);
            // When the fitter joins the lines, the breaks become spaces in the text drawn.
            if (shown.fit->joined)
                shown.text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        return shown;
    }

    // Made once for the report: the text and fit of every item whose text is
    // fixed.
    void fixTexts() {
        for (int band = 0; band < int(m_bands.size()); ++band) {
            for (BoundItem& b : m_bands[band].items) {
                if (!fixedText(b))
                    continue;
                const TemplateItem& item = *b.item;
                QString text;
                // The only fixed kinds are Text, Parameter, Field and Special, so the default case
                // is Special.
                switch (item.kind) {
                case ItemKind::Text:
                    text = withLineBreaks(item.text);
                    break;
                case ItemKind::Parameter:
                    text = valueText(item);
                    break;
                case ItemKind::Field:
                    text = fieldText(b, kNoRow);
                    break;
                default:
                    text = specialText(item, 0);
                    break;
                }
                b.fixed = shownFor(b, band, std::move(text));
            }
        }
    }

    void draw(const Placement& at, int page, std::vector<Remembered>& remembered,
              const std::function<void(const Primitive&)>& visit) const {
        const BandInfo& band = m_bands[at.band];
        // Growth is worked out again only for bands that grew when they were placed.
        const bool grown = at.grow > 0;
        const BandGrowth growth = grown ? growthOf(band, at.row) : BandGrowth();
        // Walks the band's values from its first one, in the same item order in which place()
        // pushed them.
        size_t value = at.values;
        for (const BoundItem& b : band.items) {
            const TemplateItem& item = *b.item;
            Primitive p;
            p.rect = item.rect.translated(double(at.left), double(at.top));
            p.font = item.font;
            p.align = item.align;
            p.wrap = item.wrap;
            p.thickness = item.thickness;
            ShownText made;
            const ShownText* shown = &made;
            switch (item.kind) {
            case ItemKind::Field:
                if (b.fixed) {
                    shown = &*b.fixed;
                } else if (at.row == kNoRow) {
                    made = shownFor(b, at.band, {});
                } else {
                    Remembered& last = remembered[size_t(b.memo)];
                    // Formats and fits again only when the row's value differs from the last row's
                    // drawn on this page; otherwise the remembered text is reused.
                    if (last.row == kNoRow || !m_rows.same(last.row, at.row, b.column))
                        last.shown = shownFor(b, at.band, fieldText(b, at.row));
                    last.row = at.row;
                    shown = &last.shown;
                }
                break;
            case ItemKind::Text:
            case ItemKind::Parameter:
                shown = &*b.fixed;
                break;
            case ItemKind::Special:
                shown =
                    b.fixed ? &*b.fixed : &(made = shownFor(b, at.band, specialText(item, page)));
                break;
            case ItemKind::Sum:
            case ItemKind::Running: {
                // Sum and Running items each take the next value; a sum too large to hold shows
                // #####.
                const qint64 units = values[value++];
                made = shownFor(b, at.band,
                                units == kOverflow
                                    ? QStringLiteral("#####")
                                    : formatMoney(Money::fromMinorUnits(units), item.numberFormat));
                break;
            }
            case ItemKind::Count:
                made = shownFor(b, at.band, FormatNumber(values[value++], item.numberFormat));
                break;
            case ItemKind::Picture:
                p.kind = Primitive::Kind::Image;
                if (b.column < 0)
                    p.image = b.oneRow.toByteArray();
                else if (at.row != kNoRow)
                    p.image = m_rows.value(at.row, b.column).toByteArray();
                // A picture with no bytes is not drawn at all.
                if (p.image.isEmpty())
                    continue;
                break;
            case ItemKind::Line:
                p.kind = Primitive::Kind::Line;
                break;
            case ItemKind::Box:
                p.kind = Primitive::Kind::Box;
                break;
            }
            p.text = shown->text;
            const QRectF& box = item.rect;
            if (shown->fit) {
                const TextFit& fit = *shown->fit;
                p.font.size = fit.pointSize;
                p.wrap = fit.wrap;
                // Only a text that needs more than its box is given a taller rectangle, and only
                // when its band grew.
                if (grown && box.height() > 0 && fit.height > box.height() + kHeightTolerance)
                    p.rect.setHeight(fit.height + kGrownSlack);
            }
            if (grown) {
                // Lines and boxes move their top and bottom apart so that they stretch around
                // grown texts; everything else moves down whole.
                if (p.kind == Primitive::Kind::Line || p.kind == Primitive::Kind::Box) {
                    p.rect.setTop(p.rect.top() + growth.shift(box.top()));
                    p.rect.setBottom(p.rect.bottom() + growth.shift(box.bottom()));
                } else {
                    p.rect.moveTop(p.rect.top() + growth.shift(box.top()));
                }
            }
            visit(p);
        }
    }

    ReportTemplate m_t;
    ReportRows m_rows;
    LayoutContext m_context;
    QList<BandInfo> m_bands;
    QStringList m_summed;
    QList<RunningSpec> m_running;
    int m_memoCount = 0; // fields drawn from the rows
    // Kept behind a pointer so that pictures() can hand out a cache that can be changed from a
    // const report.
    std::unique_ptr<PictureCache> m_pictures = std::make_unique<PictureCache>();
};

namespace {

// Works out where every band stands, page by page, and the totals each shows.
class Layouter {
public:
    // Sums and counts have one level per group plus the report's level, stored last. A running
    // total starts from its start parameter only when that parameter is an amount; otherwise it
    // starts from a default Money.
    explicit Layouter(LaidOutReport& out) : m_out(out), m_t(out.tmpl()), m_rows(out.rows()) {
        m_content = m_t.contentRect();
        const int levels = int(m_t.groups.size()) + 1;
        m_sums.assign(size_t(levels), std::vector<Money>(size_t(out.summed().size())));
        m_counts.assign(size_t(levels), 0);
        m_overflow.assign(size_t(out.summed().size()), false);
        m_summedColumns.assign(size_t(out.summed().size()), -1);
        const int columns = std::max(1, m_t.acrossColumns);
        // Without a set cell width the content is shared out: a width of 500, a gap of 10 and 3
        // columns give (500 - 20) / 3 = 160.
        m_cellWidth = m_t.cellWidth > 0
                          ? m_t.cellWidth
                          : (m_content.width() - m_t.cellGap * (columns - 1)) / columns;
        for (const GroupBands& g : m_t.groups)
            m_groupColumns << m_rows.columnOf(g.key);
        for (const RunningSpec& spec : out.running()) {
            Running r;
            r.column = m_rows.columnOf(spec.field);
            r.minus = spec.minus.isEmpty() ? -1 : m_rows.columnOf(spec.minus);
            const auto start = out.context().values.constFind(spec.start);
            if (start != out.context().values.constEnd() && std::holds_alternative<Money>(*start))
                r.start = std::get<Money>(*start);
            r.perGroup = spec.perGroup;
            r.value = r.start;
            m_running.push_back(r);
        }
        for (const LaidOutReport::BandInfo& b : out.bands()) {
            // Maps each summed field, by its index in summed(), to its column; a field the rows
            // lack stays at -1 and is never summed.
            for (const BoundItem& item : b.items) {
                if (item.summed >= 0)
                    m_summedColumns[size_t(item.summed)] = m_rows.columnOf(item.item->field);
                if (item.summedMinus >= 0)
                    m_summedColumns[size_t(item.summedMinus)] = m_rows.columnOf(item.item->minus);
            }
        }
    }

    void run() {
        layOutUpTo(m_rows.size());
        finish();
    }

    // Lays out the rows not yet laid out, up to `rowCount`; the rows after
    // them may still come.
    void layOutUpTo(qsizetype rowCount) {
        // The first page is started only once a row exists, so that it gets that row; a report
        // with no rows starts it in finish().
        if (!m_started && rowCount > 0)
            start(0);
        for (quint32 row = m_next; row < quint32(rowCount); ++row)
            addRow(row);
        // m_next never moves backwards, even if a smaller count is passed.
        m_next = quint32(std::max<qsizetype>(m_next, rowCount));
    }

    // After the last row.
    void finish() {
        // A report with no rows still gets one page with its report header.
        if (!m_started)
            start(kNoRow);
        if (m_previous != kNoRow) {
            // Closes every group, innermost first, for the last row.
            for (int g = int(m_t.groups.size()) - 1; g >= 0; --g)
                groupFooter(g, m_previous);
        }
        endAcrossLine();
        band(kReportFooter, m_previous);
        // The last page gets its page footer here; earlier pages get theirs when they break.
        finishPage(m_previous);
    }

private:
    static constexpr int kReportHeader = 0, kPageHeader = 1, kDetail = 2, kPageFooter = 3,
                         kReportFooter = 4;

    // The first page, with the first row if there is one.
    void start(quint32 firstRow) {
        m_started = true;
        startPage(true, firstRow);
    }

    // level becomes the first group whose key changed. For example, with groups class and house, a
    // row in the same class but a new house gives level 1: the house footer closes and the house
    // header opens. The first row gives level 0, so every header prints.
    void addRow(quint32 row) {
        int level = 0;
        if (m_previous != kNoRow) {
            level = int(m_t.groups.size());
            for (int g = 0; g < int(m_t.groups.size()); ++g) {
                if (!sameGroup(g, row, m_previous)) {
                    level = g;
                    break;
                }
            }
            for (int g = int(m_t.groups.size()) - 1; g >= level; --g)
                groupFooter(g, m_previous);
        }
        // Running totals kept per group start again whenever any group changes.
        if (level < int(m_t.groups.size())) {
            for (Running& r : m_running) {
                if (r.perGroup)
                    r.value = r.start;
            }
        }
        for (int g = level; g < int(m_t.groups.size()); ++g) {
            endAcrossLine();
            band(groupHeaderBand(g), row);
        }
        // Running totals include this row before its detail band; sums and counts take it in only
        // after, so a detail band's sums and counts do not include its own row.
        addRunning(row);
        detail(row);
        count(row);
        m_previous = row;
    }
    // Bands 0 to 4 are fixed; each group has a header and a footer after them, so group 1 uses
    // bands 7 and 8.
    static int groupHeaderBand(int g) { return 5 + 2 * g; }
    static int groupFooterBand(int g) { return 6 + 2 * g; }

    const Band& bandOf(int index) const { return *m_out.bands()[index].band; }

    bool sameGroup(int g, quint32 a, quint32 b) const {
        const int column = m_groupColumns[g];
        // A group key that the rows do not hold never changes the group.
        return column < 0 || m_rows.same(a, b, column);
    }

    int reportLevel() const { return int(m_t.groups.size()); }

    void startPage(bool first, quint32 row) {
        // A page is the range of placements from this index to the next page's start.
        m_out.pageStarts.push_back(quint32(m_out.placements.size()));
        m_y = m_content.top();
        m_pageTop = m_y;
        m_linesOnPage = 0;
        m_column = 0;
        // On the first page the report header comes above the page header.
        if (first)
            band(kReportHeader, row);
        place(kPageHeader, row, m_content.left(), m_y);
        m_y += m_t.pageHeader.height;
        // The page counts as empty until something is placed below its header.
        m_pageTop = m_y;
    }

    void finishPage(quint32 row) {
        // Always placed at the foot of the content, wherever the last band ended.
        place(kPageFooter, row, m_content.left(), m_content.bottom() - m_t.pageFooter.height);
    }

    double bottom() const { return m_content.bottom() - m_t.pageFooter.height; }

    // Moves to a new page when the height does not fit, unless the page is
    // still empty (a band taller than the room is printed and cut off).
    void ensure(double height, quint32 row) {
        // The small tolerances keep a band that exactly fills the room from breaking the page
        // because of rounding.
        if (m_y + height > bottom() + 1e-9 && m_y > m_pageTop + 1e-9) {
            finishPage(row);
            startPage(false, row);
        }
    }

    void band(int index, quint32 row) {
        const Band& b = bandOf(index);
        // A band with no items and no height takes no room; one with a height but no items still
        // moves m_y down, although place() records nothing for it.
        if (b.items.isEmpty() && b.height <= 0)
            return;
        // Growth is stored as float in the Placement; draw() then knows which bands to work out
        // again.
        const double grow = m_out.bandGrows(index) ? m_out.growth(index, row) : 0;
        ensure(b.height + grow, row);
        place(index, row, m_content.left(), m_y, float(grow));
        m_y += b.height + grow;
    }

    bool across() const { return m_t.acrossColumns > 1 || m_t.acrossRows > 0; }

    void detail(quint32 row) {
        if (!across()) {
            band(kDetail, row);
            return;
        }
        // The first cell of a line checks the row limit per page and the room left, then claims
        // the line's full height.
        if (m_column == 0) {
            if (m_t.acrossRows > 0 && m_linesOnPage >= m_t.acrossRows) {
                finishPage(row);
                startPage(false, row);
            }
            ensure(m_t.detail.height, row);
            m_lineTop = m_y;
            m_y += m_t.detail.height;
            ++m_linesOnPage;
        }
        // Cells go left to right: with a cell width of 160 and a gap of 10, the columns start at
        // 0, 170 and 340.
        place(kDetail, row, m_content.left() + m_column * (m_cellWidth + m_t.cellGap), m_lineTop);
        m_column = (m_column + 1) % std::max(1, m_t.acrossColumns);
    }

    void endAcrossLine() { m_column = 0; }

    // Forces the next detail onto a new line of cells.
    void groupFooter(int g, quint32 row) {
        endAcrossLine();
        // While the footer is placed, items summing over the group read this group's level; after
        // it, that level starts again from zero.
        m_footerLevel = g;
        band(groupFooterBand(g), row);
        m_footerLevel = -1;
        std::fill(m_sums[size_t(g)].begin(), m_sums[size_t(g)].end(), Money());
        m_counts[size_t(g)] = 0;
    }

    // Each row counts and sums at every level at once.
    void count(quint32 row) {
        for (size_t level = 0; level < m_sums.size(); ++level)
            ++m_counts[level];
        for (size_t s = 0; s < m_summedColumns.size(); ++s) {
            const int column = m_summedColumns[s];
            // A field whose sum has overflowed stays overflowed until the report ends, since the
            // flag is never cleared.
            if (column < 0 || m_overflow[s] || m_rows.isNull(row, column))
                continue;
            const auto value = m_rows.money(row, column);
            try {
                // A value that is not an amount marks its sum as overflowed, like an addition that
                // throws.
                if (!value)
                    throw std::overflow_error("not an amount");
                for (size_t level = 0; level < m_sums.size(); ++level)
                    m_sums[level][s] += *value;
            } catch (const std::exception&) {
                m_overflow[s] = true;
            }
        }
    }

    // Running totals take in the row before its detail band shows them.
    void addRunning(quint32 row) {
        for (Running& r : m_running) {
            if (r.overflow)
                continue;
            // Any exception from the arithmetic stops this running total; it then shows #####.
            try {
                r.value += amount(row, r.column);
                if (r.minus >= 0)
                    r.value -= amount(row, r.minus);
            } catch (const std::exception&) {
                r.overflow = true;
            }
        }
    }

    // An empty value counts as nothing; one that is no amount cannot be added.
    Money amount(quint32 row, int column) const {
        if (column < 0 || m_rows.isNull(row, column))
            return {};
        const auto value = m_rows.money(row, column);
        if (!value)
            throw std::overflow_error("not an amount");
        return *value;
    }

    // Shows the overflow marker when either field's sum has overflowed or the subtraction throws.
    qint64 sumValue(const BoundItem& b) const {
        const size_t level = size_t(levelOf(*b.item));
        if (m_overflow[size_t(b.summed)] ||
            (b.summedMinus >= 0 && m_overflow[size_t(b.summedMinus)]))
            return kOverflow;
        try {
            Money value = m_sums[level][size_t(b.summed)];
            if (b.summedMinus >= 0)
                value -= m_sums[level][size_t(b.summedMinus)];
            return value.minorUnits();
        } catch (const std::exception&) {
            return kOverflow;
        }
    }

    int levelOf(const TemplateItem& item) const {
        // Items over a group take that group's level only inside its footer; elsewhere, group
        // headers included, they show the report's level.
        return item.overGroup && m_footerLevel >= 0 ? m_footerLevel : reportLevel();
    }

    void place(int index, quint32 row, double left, double top, float grow = 0) {
        const LaidOutReport::BandInfo& info = m_out.bands()[index];
        // A band with no items records no placement.
        if (info.items.isEmpty())
            return;
        Placement p;
        p.row = row;
        p.band = quint16(index);
        p.left = float(left);
        p.top = float(top);
        p.grow = grow;
        // Pushes one value per Sum, Running or Count item in item order, taken as the totals stand
        // now.
        p.values = quint32(m_out.values.size());
        for (const BoundItem& b : info.items) {
            const TemplateItem& item = *b.item;
            if (item.kind == ItemKind::Sum) {
                m_out.values.push_back(sumValue(b));
            } else if (item.kind == ItemKind::Running) {
                const Running& r = m_running[size_t(b.running)];
                m_out.values.push_back(r.overflow ? kOverflow : r.value.minorUnits());
            } else if (item.kind == ItemKind::Count) {
                m_out.values.push_back(m_counts[size_t(levelOf(item))]);
            }
        }
        m_out.placements.push_back(p);
    }

    struct Running {
        int column = -1;
        int minus = -1;
        Money start;
        Money value;
        bool perGroup = false;
        bool overflow = false;
    };

    LaidOutReport& m_out;
    const ReportTemplate& m_t;
    const ReportRows& m_rows;
    QRectF m_content;
    double m_y = 0;
    double m_pageTop = 0;
    double m_cellWidth = 0;
    double m_lineTop = 0;
    int m_column = 0;
    int m_linesOnPage = 0;
    int m_footerLevel = -1;
    bool m_started = false;
    quint32 m_next = 0;          // the first row not laid out yet
    quint32 m_previous = kNoRow; // the last row laid out
    QList<int> m_groupColumns;
    std::vector<int> m_summedColumns;
    std::vector<bool> m_overflow;
    std::vector<std::vector<Money>> m_sums; // per group level, the report last
    std::vector<qint64> m_counts;
    std::vector<Running> m_running;
};

// Collects the page's texts in reading order: top to bottom, then left to right. The stable sort
// keeps texts at the same spot in drawing order.
QStringList textsOf(const PageItems& items) {
    struct Placed {
        QPointF at;
        QString text;
    };
    QList<Placed> texts;
    items.forEach([&](const Primitive& p) {
        if (p.kind == Primitive::Kind::Text)
            texts << Placed{p.rect.topLeft(), p.text};
    });
    std::stable_sort(texts.begin(), texts.end(), [](const Placed& a, const Placed& b) {
        if (a.at.y() != b.at.y())
            return a.at.y() < b.at.y();
        return a.at.x() < b.at.x();
    });
    QStringList out;
    for (const Placed& p : texts)
        out << p.text;
    return out;
}

} // namespace

// The page starts without items of its own and draws from the shared report until list() or
// operator<< is used.
PageItems::PageItems(std::shared_ptr<const LaidOutReport> source, int page)
    : m_source(std::move(source)), m_page(page), m_made(false) {}

PageItems& PageItems::operator<<(const Primitive& item) {
    list(); // a laid-out page keeps its own items from now on
    // After this the page no longer draws from, or keeps alive, the shared report.
    m_source.reset();
    m_items << item;
    return *this;
}

// A page that has not been made rebuilds its items from the report on every call.
void PageItems::forEach(const std::function<void(const Primitive&)>& visit) const {
    if (m_made) {
        for (const Primitive& p : m_items)
            visit(p);
    } else {
        m_source->forEachItem(m_page, visit);
    }
}

// A page cut loose from the report makes its own cache the first time it is needed.
PictureCache& PageItems::pictures() const {
    if (m_source)
        return m_source->pictures();
    if (!m_pictures)
        m_pictures = std::make_shared<PictureCache>();
    return *m_pictures;
}

const QList<Primitive>& PageItems::list() const {
    if (!m_made) {
        m_source->forEachItem(m_page, [&](const Primitive& p) { m_items << p; });
        m_made = true;
    }
    return m_items;
}

QStringList ReportPage::texts() const {
    return textsOf(items);
}

QStringList ReportDocument::texts() const {
    return textsOfFirstPages(int(pages.size()));
}

QStringList ReportDocument::textsOfFirstPages(int count) const {
    QStringList out;
    for (int i = 0; i < std::min(count, int(pages.size())); ++i)
        out << pages[i].texts();
    return out;
}

// Whole numbers are scaled to Money units when within range; numbers of other types go through
// Money::fromDouble.
QString FormatNumber(const QVariant& value, const NumberFormat& format) {
    if (!value.isValid() || value.isNull())
        return {};
    try {
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
            const qint64 whole = value.toLongLong();
            if (whole > -kLargestWhole && whole < kLargestWhole)
                return formatMoney(Money::fromMinorUnits(whole * Money::kUnitsPerWhole), format);
        } else {
            return formatMoney(Money::fromDouble(value.toDouble()), format);
        }
    } catch (const std::exception&) {
        // Too large for Money: written plainly below rather than not at all.
    }
    // Reached for whole numbers outside the range and whenever Money throws: a negative place
    // count gives up to 15 significant digits, otherwise the fixed places.
    return format.decimals < 0 ? QString::number(value.toDouble(), 'g', 15)
                               : QString::number(value.toDouble(), 'f', format.decimals);
}

namespace {

// Each page holds a shared pointer to the laid-out report, which lives as long as any of its
// pages.
ReportDocument documentOf(std::shared_ptr<LaidOutReport> laidOut) {
    laidOut->values.shrink_to_fit();
    ReportDocument doc;
    doc.pageSize = laidOut->tmpl().pageSize;
    doc.rowCount = laidOut->rows().size();
    doc.rowBytes = laidOut->rows().memoryUse();
    doc.pages.reserve(laidOut->pageCount());
    for (int i = 0; i < laidOut->pageCount(); ++i)
        doc.pages << ReportPage{PageItems(laidOut, i)};
    return doc;
}

} // namespace

ReportDocument LayoutReport(const ReportTemplate& report, ReportRows rows,
                            const LayoutContext& context) {
    auto laidOut = std::make_shared<LaidOutReport>(report, std::move(rows), context);
    Layouter(*laidOut).run();
    return documentOf(std::move(laidOut));
}

std::optional<ReportDocument> ReadAndLayOutReport(Connection& connection,
                                                  const ReportTemplate& report,
                                                  const SelectionFormula& formula,
                                                  const LayoutContext& context, QString* error) {
    // The rows start empty but with the template's used columns, so every item is bound before any
    // batch arrives.
    auto laidOut =
        std::make_shared<LaidOutReport>(report, ReportRows(UsedColumns(report)), context);
    Layouter layouter(*laidOut);
    const bool read = ReadReportRowsInBatches(
        connection, report, formula, context.printDate,
        [&](ReportRows&& batch) {
            // Each batch is appended and laid out at once; the layouter reads the appended rows
            // through its reference.
            laidOut->addRows(std::move(batch));
            layouter.layOutUpTo(laidOut->rows().size());
        },
        error);
    // error is left as the reader set it.
    if (!read)
        return std::nullopt;
    // Runs only after the last batch, so the closing footers see every row.
    layouter.finish();
    return documentOf(std::move(laidOut));
}

ReportDocument LayoutReport(const ReportTemplate& report, const QList<FormulaRow>& rows,
                            const LayoutContext& context) {
    ReportRows held(UsedColumns(report));
    held.reserve(rows.size());
    QVariantList values;
    values.reserve(held.columns().size());
    // Each row's values are gathered in the column order of the held rows, one per used column.
    for (const FormulaRow& row : rows) {
        values.clear();
        for (const ReportRows::Column& c : held.columns())
            values << row.value(c.field);
        held.append(values);
    }
    return LayoutReport(report, std::move(held), context);
}

} // namespace qm
