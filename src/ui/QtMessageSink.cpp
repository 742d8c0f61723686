#include "ui/QtMessageSink.h"

#include "ui/PainterThreads.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <cstdio>

namespace qm {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Title bars hold the window's icon and up to three buttons beside the title.
constexpr int kTitleBarExtras = 160;

} // namespace

int MessageBoxMinimumWidth(const QString& title) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    // Window managers often draw titles bold, and wider than the system font.
    font.setBold(true);
    const int titleWidth = QFontMetrics(font).horizontalAdvance(title);
    return titleWidth + titleWidth / 5 + kTitleBarExtras;
}

void PrepareMessageBox(QMessageBox& box, const MessageRequest& request) {
    box.setWindowTitle(request.title.isEmpty() ? QString::fromLatin1(Messages::kAppTitle)
                                               : request.title);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setIcon(boxIcon(request.icon));
    if (request.buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    if (request.systemModal)
        box.setWindowModality(Qt::ApplicationModal);

    // A message box sizes itself from its layout, so the width is a spacer across it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(MessageBoxMinimumWidth(box.windowTitle()), 0,
                                      QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

MessageAnswer QtMessageSink::show(const MessageRequest& request) {
    if (!KeepPainterThreads()) {
        // A box could not be painted: the text goes where a terminal shows
        // it, and the question is answered No.
        std::fprintf(stderr, "%s\n", request.text.toLocal8Bit().constData());
        return request.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
    QMessageBox box(QApplication::activeWindow());
    PrepareMessageBox(box, request);
    const int answer = box.exec();
    if (request.buttons == MessageButtons::YesNo)
        return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    return MessageAnswer::Ok;
}

} // namespace qm
