#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QGroupBox;
class QImage;
class QLabel;
class QLineEdit;

namespace qm {

// sch: corrects the school's details in the settings row after setup.
class SchoolInfoWindow : public QWidget {
    Q_OBJECT
public:
    explicit SchoolInfoWindow(QWidget* parent = nullptr);

    void loadSchoolInfo();
    void chooseNewLogo();
    void update();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void centre();
    void showLogo(const QImage& picture);

    QGroupBox* m_outer = nullptr;
    QList<QLineEdit*> m_boxes; // in the order of SchoolInfo::texts
    QLineEdit* m_logoMarker = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_session = nullptr;
    QString m_dialogFile; // the file the logo chooser last returned
};

} // namespace qm
