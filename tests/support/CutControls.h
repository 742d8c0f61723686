#pragma once

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>

namespace qm::test {

// The width a one-line box shows its text in: its contents less the frame,
// the text margins and the two pixels a line edit keeps each side.
inline int textRoom(const QLineEdit* box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth =
        box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QRect contents = box->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, box)
                               .marginsRemoved(box->textMargins());
    return contents.width() - 2 * 2;
}

// What of a window is cut: a date box narrower or lower than its text and
// button need, a one-line label narrower than its text, a one-line box
// narrower than the text it shows, a table column narrower than its heading or
// a cell it shows, a control reaching out of its parent.
inline QStringList cutControls(QWidget* form) {
    QStringList cut;
    const auto name = [](const QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    };
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(form) || widget->parentWidget()->inherits("QAbstractSpinBox") ||
            widget->parentWidget()->inherits("QAbstractScrollArea") ||
            widget->parentWidget()->inherits("QComboBox"))
            continue;
        if (auto* box = qobject_cast<QDateTimeEdit*>(widget)) {
            const QSize need = box->minimumSizeHint();
            if (box->width() < need.width() || box->height() < need.height())
                cut << name(box) + QStringLiteral(" date box");
        }
        if (auto* label = qobject_cast<QLabel*>(widget);
            label && !label->wordWrap() && label->pixmap().isNull() &&
            label->textFormat() != Qt::RichText && !label->text().contains(u'\n')) {
            const QString text = QString(label->text()).remove(u'&');
            if (!text.isEmpty() &&
                label->fontMetrics().horizontalAdvance(text) > label->contentsRect().width())
                cut << name(label) + QStringLiteral(" \"") + text + u'"';
        }
        if (auto* box = qobject_cast<QLineEdit*>(widget);
            box && box->echoMode() == QLineEdit::Normal && !box->text().isEmpty() &&
            box->fontMetrics().horizontalAdvance(box->text()) > textRoom(box))
            cut << name(box) + QStringLiteral(" \"") + box->text() + u'"';
        if (auto* table = qobject_cast<QTableView*>(widget); table && table->model()) {
            const QHeaderView* header = table->horizontalHeader();
            for (int c = 0; c < table->model()->columnCount(); ++c) {
                if (table->isColumnHidden(c))
                    continue;
                const QString heading = table->model()->headerData(c, Qt::Horizontal).toString();
                if (!header->isHidden() && header->sectionSizeHint(c) > header->sectionSize(c))
                    cut << name(table) + QStringLiteral(" heading \"") + heading + u'"';
                const QAbstractItemView* view = table; // its size hints are public here
                if (table->model()->rowCount() > 0 &&
                    view->sizeHintForColumn(c) > table->columnWidth(c))
                    cut << name(table) + QStringLiteral(" column \"") + heading + u'"';
            }
        }
        const QWidget* parent = widget->parentWidget();
        if (parent != form && !widget->isWindow() && !parent->rect().contains(widget->geometry()) &&
            !parent->inherits("QMdiSubWindow") && !parent->inherits("QStackedWidget") &&
            !parent->inherits("QTabWidget"))
            cut << name(widget) + QStringLiteral(" out of ") + name(parent);
    }
    return cut;
}

} // namespace qm::test
