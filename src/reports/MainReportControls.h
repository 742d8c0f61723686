#pragma once

#include "reports/ReportControl.h"

namespace qm {

// The report controls the printing code of every window addresses by name.
using MainReportControl = ReportControl;

struct MainReportControls {
    MainReportControl cr1{QStringLiteral("cr1")};
    MainReportControl due_list{QStringLiteral("due_list")};
    MainReportControl CR3{QStringLiteral("CR3")};
    MainReportControl trn_R{QStringLiteral("trn_R")};
    MainReportControl StudCer{QStringLiteral("StudCer")};
    MainReportControl Teach_cer{QStringLiteral("Teach_cer")};
    MainReportControl Adm_form{QStringLiteral("Adm_form")};

    // Null for a name that is none of the seven.
    MainReportControl* byName(const QString& name);
};

} // namespace qm
