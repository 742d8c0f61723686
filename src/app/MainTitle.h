#pragma once

#include <QObject>
#include <QString>

class QMainWindow;
class QMdiArea;

namespace qm {

// The main window's title: its caption, followed by " - [<title>]" of the
// maximised child window whose buttons the menu bar carries, as MDI frames
// show it.  Qt composes that text itself from whatever title it finds at the
// time, which goes stale when the caption changes under a maximised child or
// one maximised child closes over another; so the title is worked out afresh
// from the caption and the open windows whenever either may have changed,
// and any other text written into it is put right at once.
class MainTitle : public QObject {
    Q_OBJECT
public:
    MainTitle(QMainWindow* frame, QMdiArea* area);

    void setCaption(const QString& caption);
    const QString& caption() const { return m_caption; }
    // The title the frame should show now.
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show();

    QMainWindow* m_frame;
    QMdiArea* m_area;
    QString m_caption;
    bool m_captionSet = false;
};

} // namespace qm
