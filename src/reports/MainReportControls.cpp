/*
 * Looks up one of the seven named report controls by exact, case-sensitive name, returning null
 * otherwise.
 */
#include "reports/MainReportControls.h"

namespace qm {

MainReportControl* MainReportControls::byName(const QString& name) {
    for (MainReportControl* control :
         {&cr1, &due_list, &CR3, &trn_R, &StudCer, &Teach_cer, &Adm_form}) {
        if (control->name() == name)
            return control;
    }
    return nullptr;
}

} // namespace qm
