#include "ui/DataReplaced.h"

namespace qm {

DataReplaced& DataReplaced::notifier() {
    static DataReplaced instance;
    return instance;
}

void AnnounceDataReplaced(QWidget* changer) {
    Q_EMIT DataReplaced::notifier().happened(changer);
}

} // namespace qm
