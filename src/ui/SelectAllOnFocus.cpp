#include "ui/SelectAllOnFocus.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace qm {

namespace {

void selectWhole(QLineEdit* box) {
    // Anchor at the end and caret at the start.
    box->setSelection(box->text().length(), -box->text().length());
}

class SelectAllFilter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            auto* box = static_cast<QLineEdit*>(watched);
            selectWhole(box);
            // A mouse click that gave the focus is handled after this event and
            // would drop the selection; select again once it is done.
            QTimer::singleShot(0, box, [box] {
                if (box->hasFocus())
                    selectWhole(box);
            });
        }
        return false;
    }
};

} // namespace

void SelectAllOnFocus(QLineEdit* box) {
    box->installEventFilter(new SelectAllFilter(box));
}

} // namespace qm
