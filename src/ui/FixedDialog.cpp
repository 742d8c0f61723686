/*
 * Fixes a child window to its form's design size, keeping only a title, system menu and close
 * button.
 */
#include "ui/FixedDialog.h"

#include <QLayout>

namespace qm {

FixedDialog::FixedDialog(QWidget* form, QWidget* parent) : ChildWindow(form, parent) {
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // A form given a size of its own keeps it; otherwise its size hint is used.
    const QSize designSize = form->testAttribute(Qt::WA_Resized) ? form->size() : form->sizeHint();
    form->setFixedSize(designSize);
    if (layout())
        layout()->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace qm
