#include "ui/OpenOnStudent.h"

#include "ui/MainFrame.h"
#include "ui/SelectAllOnFocus.h"
#include "ui/StudentPicker.h"
#include "ui/WindowRegistry.h"

namespace qm {

QWidget* OpenOnStudent(const QString& windowName, const QString& vno) {
    MainFrame* frame = MainFrame::current();
    if (!frame)
        return nullptr;
    if (!frame->registry().knows(windowName)) {
        frame->openWindow(windowName); // says it is not available
        return nullptr;
    }
    QWidget* form = frame->registry().open(windowName);
    if (!form)
        return nullptr;
    if (auto* picker = form->findChild<StudentPicker*>()) {
        // The same number again changes no text: load the student afresh all
        // the same, as the caller expects him shown as stored now.
        if (picker->currentText() == vno && !vno.isEmpty())
            Q_EMIT picker->loadRequested(vno);
        else
            picker->setEditText(vno);
        SelectWholeText(picker);
    }
    return form;
}

QWidget* OpenStudentRecord(const QString& vno) {
    return OpenOnStudent(QStringLiteral("Modstud"), vno);
}
QWidget* OpenFeeCollection(const QString& vno) {
    return OpenOnStudent(QStringLiteral("Stud_fee"), vno);
}
QWidget* OpenOneTimeFee(const QString& vno) {
    return OpenOnStudent(QStringLiteral("VeFee"), vno);
}
QWidget* OpenAccountCorrection(const QString& vno) {
    return OpenOnStudent(QStringLiteral("ModStudAcc"), vno);
}

} // namespace qm
