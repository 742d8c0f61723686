#pragma once

#include <QString>
#include <QWidget>

namespace qm {

class Connection;

// The usage agreement as stored: the text of the first row of `agreement`,
// empty when there is no row, the text is Null or the table cannot be read.
QString StoredAgreementText(Connection& db);

// frmAgree: the stored usage agreement, shown read only.
class AgreementWindow : public QWidget {
    Q_OBJECT
public:
    explicit AgreementWindow(QWidget* parent = nullptr);
};

} // namespace qm
