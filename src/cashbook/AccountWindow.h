#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace qm {

// NewAcNm: adds an account under the type chosen or typed, and closes.
class AccountWindow : public QWidget {
    Q_OBJECT
public:
    explicit AccountWindow(QWidget* parent = nullptr);

    void AddAccount();
    // The type number "Add" stores: that of the type last chosen or typed,
    // "no type" while the text names none.
    qint64 typeNumber() const { return m_type; }

private:
    void lookUpType(const QString& name);
    void chooseType(int index);

    QComboBox* m_types = nullptr;
    QLineEdit* m_name = nullptr;
    QListWidget* m_existing = nullptr;
    qint64 m_type;
};

} // namespace qm
