#pragma once

#include <QWidget>

class QComboBox;
class QFrame;

namespace qm {

// Change_session: makes one of the stored sessions the current one.
class ChangeSessionWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChangeSessionWindow(QWidget* parent = nullptr);

    void change();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFrame* m_frame = nullptr;
    QComboBox* m_sessions = nullptr;
};

} // namespace qm
