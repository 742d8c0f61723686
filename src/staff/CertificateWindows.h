#pragma once

#include "staff/StaffRecords.h"

#include <QList>
#include <QWidget>

class QComboBox;

namespace qm {

// Teach_cert (teachers who have left, experience certificate) and
// teach_cert_exist (serving teachers, service certificate): pick or type a
// teacher and print.
class TeacherCertificateWindow : public QWidget {
    Q_OBJECT
public:
    explicit TeacherCertificateWindow(bool serving, QWidget* parent = nullptr);

    void PrintCertificate();
    // The selection "Print" hands the report: the listed teacher's id, else the name typed.
    QString selection() const;

private:
    bool m_serving;
    QComboBox* m_teachers = nullptr;
    QList<NamedRow> m_listed;
};

} // namespace qm
