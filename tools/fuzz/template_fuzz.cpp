// Loads arbitrary bytes as a report template.  A refusal must say why; an
// accepted template must read only fields of its tables (or the school's row),
// keep its fixed bands on the page, and load the same when the document is
// written out again by the JSON library (layout and key order do not matter).
#include "reports/ReportTemplate.h"

#include <QJsonDocument>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool knownField(const QString& field, const QStringList& tables) {
    const qsizetype dot = field.indexOf(QLatin1Char('.'));
    if (dot <= 0 || field != field.toLower())
        return false;
    const QString table = field.left(dot);
    return table == QLatin1String("basic") || tables.contains(table, Qt::CaseInsensitive);
}

void checkBand(const qm::Band& band, const QStringList& tables) {
    if (!std::isfinite(band.height))
        std::abort();
    for (const qm::TemplateItem& item : band.items) {
        if (!item.field.isEmpty() && !knownField(item.field, tables))
            std::abort();
    }
}

// Enough of a loaded template to tell two loads apart.
QString summary(const qm::ReportTemplate& t) {
    QString out = t.name + QLatin1Char('|') + t.tables().join(QLatin1Char(',')) +
                  QStringLiteral("|%1x%2|").arg(t.pageSize.width()).arg(t.pageSize.height());
    for (const qm::SortKey& key : t.sort)
        out += key.field + (key.descending ? QLatin1Char('-') : QLatin1Char('+'));
    for (const qm::Band* band :
         {&t.reportHeader, &t.pageHeader, &t.detail, &t.pageFooter, &t.reportFooter}) {
        out += QStringLiteral("|%1:").arg(band->height);
        for (const qm::TemplateItem& item : band->items)
            out += QStringLiteral("%1,%2,%3;").arg(int(item.kind)).arg(item.field, item.text);
    }
    return out + QStringLiteral("|%1").arg(t.groups.size());
}

bool refusedForWhatTheWriterChanges(const QString& error) {
    return error.startsWith(QLatin1String("The report template is too large:")) ||
           error.contains(QLatin1String("\" is written twice."));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const auto loaded = qm::ReportTemplate::parse(bytes, &error);
    if (!loaded) {
        if (!error.startsWith(QLatin1String("The report template is ")))
            std::abort();
    } else {
        const QStringList tables = loaded->tables();
        if (tables.isEmpty() || tables.first() != loaded->table || loaded->table.isEmpty())
            std::abort();
        for (const qm::Band* band : {&loaded->reportHeader, &loaded->pageHeader, &loaded->detail,
                                     &loaded->pageFooter, &loaded->reportFooter})
            checkBand(*band, tables);
        for (const qm::GroupBands& group : loaded->groups) {
            if (!knownField(group.key, tables))
                std::abort();
            checkBand(group.header, tables);
            checkBand(group.footer, tables);
        }
        for (const qm::SortKey& key : loaded->sort) {
            if (!knownField(key.field, tables))
                std::abort();
        }
        const double fixed =
            loaded->pageHeader.height + loaded->pageFooter.height + loaded->detail.height;
        if (fixed > loaded->contentRect().height())
            std::abort();
    }

    // The same document written out again loads the same way, except where
    // the writer cannot keep what the loader judged: it keeps one of a key
    // written twice, and its text may be shorter or longer than the limit.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject() && !refusedForWhatTheWriterChanges(error)) {
        QString againError;
        const auto again =
            qm::ReportTemplate::parse(document.toJson(QJsonDocument::Compact), &againError);
        if (again || !refusedForWhatTheWriterChanges(againError)) {
            if (loaded.has_value() != again.has_value() ||
                (loaded && summary(*loaded) != summary(*again)) || (!loaded && againError != error))
                std::abort();
        }
    }
    return 0;
}
