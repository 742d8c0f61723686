/*
 * Every announcement goes through one function-local static notifier, so all senders and listeners
 * share the same signals.
 */
#include "ui/DataReplaced.h"

namespace qm {

DataReplaced& DataReplaced::notifier() {
    static DataReplaced instance;
    return instance;
}

void AnnounceDataReplaced(ReplacedData what, QWidget* changer) {
    Q_EMIT DataReplaced::notifier().happened(what, changer);
}

void AnnounceRowsAdded(ListedRows what) {
    Q_EMIT DataReplaced::notifier().rowsAdded(what);
}

// `window` is the connection's context, so the connection ends when the window is destroyed; other
// kinds of added rows are ignored.
void RefillOnRowsAdded(QObject* window, ListedRows what, std::function<void()> refill) {
    QObject::connect(&DataReplaced::notifier(), &DataReplaced::rowsAdded, window,
                     [what, refill = std::move(refill)](ListedRows added) {
                         if (added == what)
                             refill();
                     });
}

} // namespace qm
