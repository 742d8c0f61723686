#pragma once

#include "dashboard/DashboardFigures.h"
#include "db/Database.h"
#include "ui/DataReloadable.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace qm {

// The school at a glance: every figure recomputed from the database when the
// window opens and again ten seconds after each refresh ended.  The user
// operates nothing on it; compaction and restore pause it (PauseDashboard).
class DashboardWindow : public QWidget, public DataReloadable, public DashboardControl {
    Q_OBJECT
public:
    static constexpr int kRefreshInterval = 10000; // ms

    explicit DashboardWindow(QWidget* parent = nullptr);
    ~DashboardWindow() override;

    // One whole refresh; figures whose values could not be read keep their texts.
    void refresh();
    // Writes the figures given; one too wide for its label is drawn smaller, never cut.
    void showFigures(const FigureTexts& texts);
    void reloadData() override;
    void setRefreshEnabled(bool enabled) override;

    bool refreshScheduled() const { return m_timer->isActive(); }
    QString figure(const QString& name) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void tick();
    void refreshSafely();
    void centreFrame();
    void buildPictureStrip(QWidget* strip);
    void buildGeneralPanel(QWidget* frame);
    void buildGrid(QWidget* frame);
    QLabel* addFigure(QWidget* parent, const QString& name, const QRect& twips,
                      const QColor& colour, Qt::Alignment alignment = Qt::AlignLeft);

    QString m_databasePath;
    QWidget* m_frame = nullptr;
    QLabel* m_caption = nullptr; // Frame1's caption, the school's name
    QHash<QString, QLabel*> m_figures;
    QTimer* m_timer; // Timer1
    CashBookMemo m_cashBook;
};

} // namespace qm
