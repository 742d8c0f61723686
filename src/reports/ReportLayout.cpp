#include "reports/ReportLayout.h"

#include "core/Money.h"

#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace qm {

QStringList ReportPage::texts() const {
    QList<const Primitive*> texts;
    for (const Primitive& p : items) {
        if (p.kind == Primitive::Kind::Text)
            texts << &p;
    }
    std::stable_sort(texts.begin(), texts.end(), [](const Primitive* a, const Primitive* b) {
        if (a->rect.top() != b->rect.top())
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const Primitive* p : texts)
        out << p->text;
    return out;
}

QStringList ReportDocument::texts() const {
    QStringList out;
    for (const ReportPage& page : pages)
        out << page.texts();
    return out;
}

namespace {

QString groupThousands(const QString& digits) {
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

QString formatMoney(const Money& money, const NumberFormat& format) {
    qint64 units = money.minorUnits();
    const bool negative = units < 0;
    // Magnitude as unsigned so the smallest value does not overflow.
    quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    int decimals = format.decimals;
    if (decimals < 0) {
        decimals = 4;
        while (decimals > 0 && magnitude % 10 == 0) {
            magnitude /= 10;
            --decimals;
        }
    } else if (decimals < 4) {
        quint64 scale = 1;
        for (int i = decimals; i < 4; ++i)
            scale *= 10;
        magnitude = (magnitude + scale / 2) / scale; // half away from zero
    }
    const int kept = std::min(decimals, 4);
    quint64 divisor = 1;
    for (int i = 0; i < kept; ++i)
        divisor *= 10;
    QString whole = QString::number(magnitude / divisor);
    QString fraction =
        kept > 0 ? QString::number(magnitude % divisor).rightJustified(kept, QLatin1Char('0'))
                 : QString();
    if (decimals > 4)
        fraction += QString(decimals - 4, QLatin1Char('0'));
    if (format.thousands)
        whole = groupThousands(whole);
    QString text = whole;
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    if (negative && magnitude != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

class Layouter {
public:
    Layouter(const ReportTemplate& t, const LayoutContext& context) : m_t(t), m_context(context) {
        m_content = t.contentRect();
        m_doc.pageSize = t.pageSize;
        const int levels = int(t.groups.size()) + 1;
        m_sums.resize(levels);
        m_counts.resize(levels);
        const int columns = std::max(1, t.acrossColumns);
        m_cellWidth = t.cellWidth > 0 ? t.cellWidth
                                      : (m_content.width() - t.cellGap * (columns - 1)) / columns;
    }

    ReportDocument run(const QList<FormulaRow>& rows) {
        const FormulaRow none;
        startPage(true, rows.isEmpty() ? none : rows.first());
        const FormulaRow* previous = nullptr;
        for (const FormulaRow& row : rows) {
            int level = 0;
            if (previous) {
                level = int(m_t.groups.size());
                for (int g = 0; g < int(m_t.groups.size()); ++g) {
                    if (row.value(m_t.groups[g].key) != previous->value(m_t.groups[g].key)) {
                        level = g;
                        break;
                    }
                }
                for (int g = int(m_t.groups.size()) - 1; g >= level; --g)
                    groupFooter(g, *previous);
            }
            for (int g = level; g < int(m_t.groups.size()); ++g) {
                endAcrossLine();
                band(m_t.groups[g].header, row);
            }
            detail(row);
            count(row);
            previous = &row;
        }
        if (previous) {
            for (int g = int(m_t.groups.size()) - 1; g >= 0; --g)
                groupFooter(g, *previous);
        }
        endAcrossLine();
        band(m_t.reportFooter, previous ? *previous : none);
        finishPage(previous ? *previous : none);

        const QString total = QString::number(m_doc.pages.size());
        for (const auto& [page, index] : m_pageCounts)
            m_doc.pages[page].items[index].text = total;
        return m_doc;
    }

private:
    int reportLevel() const { return int(m_t.groups.size()); }

    void startPage(bool first, const FormulaRow& row) {
        m_doc.pages.append(ReportPage{});
        m_y = m_content.top();
        m_pageTop = m_y;
        m_linesOnPage = 0;
        m_column = 0;
        if (first)
            band(m_t.reportHeader, row);
        place(m_t.pageHeader, row, m_content.left(), m_y);
        m_y += m_t.pageHeader.height;
        m_pageTop = m_y;
    }

    void finishPage(const FormulaRow& row) {
        place(m_t.pageFooter, row, m_content.left(), m_content.bottom() - m_t.pageFooter.height);
    }

    double bottom() const { return m_content.bottom() - m_t.pageFooter.height; }

    // Moves to a new page when the height does not fit, unless the page is
    // still empty (a band taller than the room is printed and cut off).
    void ensure(double height, const FormulaRow& row) {
        if (m_y + height > bottom() + 1e-9 && m_y > m_pageTop + 1e-9) {
            finishPage(row);
            startPage(false, row);
        }
    }

    void band(const Band& b, const FormulaRow& row) {
        if (b.items.isEmpty() && b.height <= 0)
            return;
        ensure(b.height, row);
        place(b, row, m_content.left(), m_y);
        m_y += b.height;
    }

    bool across() const { return m_t.acrossColumns > 1 || m_t.acrossRows > 0; }

    void detail(const FormulaRow& row) {
        if (!across()) {
            band(m_t.detail, row);
            return;
        }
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
        place(m_t.detail, row, m_content.left() + m_column * (m_cellWidth + m_t.cellGap),
              m_lineTop);
        m_column = (m_column + 1) % std::max(1, m_t.acrossColumns);
    }

    void endAcrossLine() { m_column = 0; }

    void groupFooter(int g, const FormulaRow& row) {
        endAcrossLine();
        m_footerLevel = g;
        band(m_t.groups[g].footer, row);
        m_footerLevel = -1;
        m_sums[g].clear();
        m_counts[g] = 0;
    }

    void count(const FormulaRow& row) {
        for (int level = 0; level < m_sums.size(); ++level) {
            ++m_counts[level];
            for (const QString& field : m_summed) {
                const QVariant v = row.value(field);
                if (!v.isValid() || v.isNull())
                    continue;
                try {
                    m_sums[level][field] += Money::fromDouble(v.toDouble());
                } catch (const std::exception&) {
                    m_overflow.insert(field);
                }
            }
        }
    }

    QVariant fieldValue(const QString& field, const FormulaRow& row) const {
        const auto it = row.constFind(field);
        if (it != row.constEnd())
            return *it;
        return m_context.basic.value(field);
    }

    QString fieldText(const TemplateItem& item, const FormulaRow& row) const {
        const QVariant v = fieldValue(item.field, row);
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

    QString specialText(const TemplateItem& item) const {
        switch (item.special) {
        case SpecialField::PageNumber:
            return QString::number(m_doc.pages.size());
        case SpecialField::PageCount:
            return {}; // filled in when every page is laid out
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

    int levelOf(const TemplateItem& item) const {
        return item.overGroup && m_footerLevel >= 0 ? m_footerLevel : reportLevel();
    }

    void place(const Band& b, const FormulaRow& row, double left, double top) {
        ReportPage& page = m_doc.pages.last();
        for (const TemplateItem& item : b.items) {
            Primitive p;
            p.rect = item.rect.translated(left, top);
            p.font = item.font;
            p.align = item.align;
            p.wrap = item.wrap;
            p.thickness = item.thickness;
            switch (item.kind) {
            case ItemKind::Text:
                p.text = item.text;
                break;
            case ItemKind::Field:
                p.text = fieldText(item, row);
                break;
            case ItemKind::Special:
                p.text = specialText(item);
                if (item.special == SpecialField::PageCount)
                    m_pageCounts.append({int(m_doc.pages.size()) - 1, int(page.items.size())});
                break;
            case ItemKind::Sum:
                p.text =
                    m_overflow.contains(item.field)
                        ? QStringLiteral("#####")
                        : formatMoney(m_sums[levelOf(item)].value(item.field), item.numberFormat);
                break;
            case ItemKind::Count:
                p.text = FormatNumber(qint64(m_counts[levelOf(item)]), item.numberFormat);
                break;
            case ItemKind::Picture:
                p.kind = Primitive::Kind::Image;
                p.image = fieldValue(item.field, row).toByteArray();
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
            page.items.append(p);
        }
    }

public:
    void noteSums() {
        auto scan = [&](const Band& b) {
            for (const TemplateItem& item : b.items) {
                if (item.kind == ItemKind::Sum && !m_summed.contains(item.field))
                    m_summed << item.field;
            }
        };
        for (const Band* b :
             {&m_t.reportHeader, &m_t.pageHeader, &m_t.detail, &m_t.pageFooter, &m_t.reportFooter})
            scan(*b);
        for (const GroupBands& g : m_t.groups) {
            scan(g.header);
            scan(g.footer);
        }
    }

private:
    const ReportTemplate& m_t;
    const LayoutContext& m_context;
    ReportDocument m_doc;
    QRectF m_content;
    double m_y = 0;
    double m_pageTop = 0;
    double m_cellWidth = 0;
    double m_lineTop = 0;
    int m_column = 0;
    int m_linesOnPage = 0;
    int m_footerLevel = -1;
    QStringList m_summed;
    QSet<QString> m_overflow;
    QList<QHash<QString, Money>> m_sums; // per group level, the report last
    QList<qint64> m_counts;
    QList<QPair<int, int>> m_pageCounts; // page, item
};

} // namespace

QString FormatNumber(const QVariant& value, const NumberFormat& format) {
    if (!value.isValid() || value.isNull())
        return {};
    try {
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
            const qint64 whole = value.toLongLong();
            if (whole > -922337203685477 && whole < 922337203685477)
                return formatMoney(Money::fromMinorUnits(whole * Money::kUnitsPerWhole), format);
        } else {
            return formatMoney(Money::fromDouble(value.toDouble()), format);
        }
    } catch (const std::exception&) {
        // Too large for Money: written plainly below rather than not at all.
    }
    return format.decimals < 0 ? QString::number(value.toDouble(), 'g', 15)
                               : QString::number(value.toDouble(), 'f', format.decimals);
}

ReportDocument LayoutReport(const ReportTemplate& report, const QList<FormulaRow>& rows,
                            const LayoutContext& context) {
    Layouter layouter(report, context);
    layouter.noteSums();
    return layouter.run(rows);
}

} // namespace qm
