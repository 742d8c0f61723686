/*
 * Builds the month grid widget: a caption column and six columns of twelve line edits, one line
 * per month. The layout uses fixed twip sizes scaled to pixels. Every box starts at "0" and is
 * enabled only in the editable rows. The grid watches every application focus change and emits
 * boxLeft when focus leaves an editable box for another control of the same form. m_checking
 * silences this while a handler runs or refocus moves the focus back, so a failed check does not
 * trigger itself again.
 */
#include "fees/MonthGrid.h"

#include "db/SessionMonths.h"
#include "ui/Colors.h"
#include "ui/FormParts.h"
#include "ui/SelectAllOnFocus.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScopedValueRollback>

namespace qm {

namespace {

// Each month's caption and boxes share one colour.
constexpr QColor kMonthColors[kGridMonths] = {
    colors::kTextNavy,   colors::kTextGreen,  colors::kTextMaroon, colors::kTextNavy,
    colors::kTextGreen,  colors::kTextMaroon, colors::kTextNavy,   colors::kTextGreen,
    colors::kTextMaroon, colors::kTextNavy,   colors::kTextGreen,  colors::kTextMaroon};

// Base object names of the six rows; each box is named from one of them with its month in
// brackets.
const char* kRowNames[kGridRows] = {"Text5", "Text8", "Text9", "Text10", "Text11", "Text12"};

// All sizes are in twips and are converted to pixels only for the final resize.
constexpr int kCaptionWidth = 1320;
constexpr int kBoxWidth = 1440;
constexpr int kRowHeight = 360;
constexpr int kTop = 300;

// The window's own form: the outermost widget below its child-window frame.
QWidget* formOf(QWidget* widget) {
    // Climbs until the parent is an MDI child frame, a top-level window or absent, giving the form
    // all the window's controls share.
    while (widget->parentWidget() && !widget->isWindow() &&
           !qobject_cast<QMdiSubWindow*>(widget->parentWidget()))
        widget = widget->parentWidget();
    return widget;
}

} // namespace

MonthGrid::MonthGrid(const std::array<QString, kGridRows>& captions, bool paidEditable,
                     QWidget* parent)
    : QWidget(parent), m_paidEditable(paidEditable) {
    setObjectName(QStringLiteral("MonthGrid"));
    const QFont font = designFont(QStringLiteral("Verdana"), 8.25, true);
    parts::placeAt(parts::label(this, QStringLiteral("Month"), font), 0, 0, kCaptionWidth, 255);
    for (int month = 0; month < kGridMonths; ++month) {
        const SessionMonth& m = SchoolYearMonths().at(month);
        // The month list spells February as the captions always have.
        const QString caption = month == 10 ? QStringLiteral("Febuary:")
                                            : QString::fromLatin1(m.caption) + QLatin1Char(':');
        parts::placeAt(parts::label(this, caption, font, kMonthColors[month]), 0,
                       kTop + month * kRowHeight + 30, kCaptionWidth, 255);
    }
    for (GridRow row : kAllGridRows) {
        const int column = int(row);
        // Example: TransportFee, column 2, starts at 1320 + 2 * 1500 = 4320 twips; the 60 is the
        // gap between columns.
        const int left = kCaptionWidth + column * (kBoxWidth + 60);
        parts::placeAt(parts::label(this, captions[column], font), left, 0, kBoxWidth, 255);
        for (int month = 0; month < kGridMonths; ++month) {
            // Example: TuitionPaid of month 3 is named "Text8(3)".
            QLineEdit* box = parts::textBox(
                this, QStringLiteral("%1(%2)").arg(QLatin1String(kRowNames[column])).arg(month),
                font, kMonthColors[month]);
            box->setAccessibleName(QStringLiteral("%1 %2").arg(
                captions[column].trimmed(),
                QString::fromLatin1(SchoolYearMonths()[month].caption)));
            parts::placeAt(box, left, kTop + month * kRowHeight, kBoxWidth, 315);
            box->setText(QStringLiteral("0"));
            // Locked boxes still show amounts; only the editable rows select their text on focus.
            const bool editable = isEditable(row);
            box->setEnabled(editable);
            if (editable)
                SelectAllOnFocus(box);
            m_boxes[column][month] = box;
        }
    }
    // Width 1320 + 6 * 1500 = 10320 and height 300 + 12 * 360 = 4620 twips cover every box.
    resize(twipsToPixels(
        QSize(kCaptionWidth + kGridRows * (kBoxWidth + 60), kTop + kGridMonths * kRowHeight)));
    // The signal fires for every focus change in the application, so onFocusChanged has to filter
    // out moves that do not concern this grid.
    connect(qApp, &QApplication::focusChanged, this, &MonthGrid::onFocusChanged);
}

bool MonthGrid::isEditable(GridRow row) const {
    return IsPaidRow(row) == m_paidEditable;
}

QString MonthGrid::text(GridRow row, int month) const {
    return box(row, month)->text();
}

void MonthGrid::clearBoxes() {
    for (const auto& row : m_boxes)
        for (QLineEdit* box : row)
            box->setText(QStringLiteral("0"));
}

void MonthGrid::showAmounts(const MonthAmounts& amounts) {
    for (GridRow row : kAllGridRows)
        for (int month = 0; month < kGridMonths; ++month)
            box(row, month)->setText(amounts.at(row, month).toString());
}

void MonthGrid::refocus(QLineEdit* target) {
    // The rollback clears m_checking on return, so the focus moves that FocusWholeText causes are
    // ignored.
    QScopedValueRollback checking(m_checking, true);
    FocusWholeText(target);
}

void MonthGrid::onFocusChanged(QWidget* old, QWidget* now) {
    // Only a move between the window's own controls counts: not into a
    // message box, another window, or while a check is under way.
    if (m_checking || !old || !now)
        return;
    QWidget* form = formOf(this);
    // Focus moving into another window or a message box runs no check; only a move within the same
    // form does.
    if (!form->isAncestorOf(now))
        return;
    for (GridRow row : kAllGridRows) {
        if (!isEditable(row))
            continue;
        for (int month = 0; month < kGridMonths; ++month) {
            if (box(row, month) != old)
                continue;
            // m_checking stays set while boxLeft's handlers run, so message boxes or refocusing
            // they cause emit nothing more.
            QScopedValueRollback checking(m_checking, true);
            Q_EMIT boxLeft(row, month);
            return;
        }
    }
}

} // namespace qm
