#pragma once

#include "reports/DefaultTemplates.h"
#include "reports/ReportLayout.h"

#include <QByteArray>
#include <QList>

namespace qm {

// Made-up rows for showing what a template looks like: every column of the
// template's tables gets a plausible value of its type.
QList<FormulaRow> SampleRows(const ReportTemplate& report, int count);
// A made-up school, heading and print date to go with them.
LayoutContext SampleContext();

// The template's first page laid out with sample rows, as a PNG about 400
// pixels wide; empty when the template cannot be parsed.  Needs a
// QGuiApplication, since it draws text.
QByteArray RenderTemplatePreview(const ReportTemplateRow& row);

} // namespace qm
