#pragma once

#include "ui/DataReloadable.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace qm {

// SelRpt: the templates of each report type with their preview pictures;
// makes another template its type's default and writes its file at once.
// Holds nothing of a session; a restored database is read again.
class ReportOptionsWindow : public QWidget, public DataReloadable {
    Q_OBJECT
public:
    explicit ReportOptionsWindow(QWidget* parent = nullptr);

    QListWidget* typeList() const { return m_types; }
    QListWidget* templateList() const { return m_templates; }
    QLabel* picture() const { return m_picture; }
    QPushButton* setDefaultButton() const { return m_setDefault; }

    // The template list marks its type's default template: a tick, in green.
    static bool isMarkedDefault(const QListWidgetItem* item);

    void chooseType(const QString& typeName);
    void chooseTemplate(const QString& name);
    void setDefault();

    // Lists the report types again; the type chosen before stays chosen when
    // it is still there.
    void reloadData() override;

private:
    static void markDefault(QListWidgetItem* item, bool isDefault);

    QListWidget* m_types;
    QListWidget* m_templates;
    QLabel* m_picture;
    QLabel* m_typeNumber; // hidden: the type chosen last
    QPushButton* m_setDefault;
};

} // namespace qm
