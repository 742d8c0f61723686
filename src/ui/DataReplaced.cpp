#include "ui/DataReplaced.h"

namespace qm {

DataReplaced& DataReplaced::notifier() {
    static DataReplaced instance;
    return instance;
}

void AnnounceDataReplaced(ReplacedData what, QWidget* changer) {
    Q_EMIT DataReplaced::notifier().happened(what, changer);
}

} // namespace qm
