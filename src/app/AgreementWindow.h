#pragma once

#include <QString>
#include <QWidget>

namespace qm {

// frmAgree: the stored usage agreement, shown read only.
class AgreementWindow : public QWidget {
    Q_OBJECT
public:
    explicit AgreementWindow(QWidget* parent = nullptr);
};

} // namespace qm
