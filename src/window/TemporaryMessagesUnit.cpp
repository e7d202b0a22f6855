#include "window/TemporaryMessagesUnit.h"

#include "window/QtUserInterface.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>

namespace orvisto {

TTempMess::TTempMess(QWidget* anchor)
    : QWidget(anchor, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      anchor(anchor) {
    setObjectName(QStringLiteral("TempMess"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kClientWidth, kClientHeight);

    MessagePan = new QLabel(this);
    MessagePan->setObjectName(QStringLiteral("MessagePan"));
    MessagePan->setAlignment(Qt::AlignCenter);
    MessagePan->setTextFormat(Qt::PlainText);
    MessagePan->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    MessagePan->setLineWidth(2);
    MessagePan->setAutoFillBackground(true);
    // A long text is cut by the panel rather than widening the window.
    MessagePan->setMinimumWidth(0);
    MessagePan->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MessagePan);
}

TTempMess::~TTempMess() { RestoreCursor(); }

QString TTempMess::MessageText() const { return MessagePan->text(); }

void TTempMess::PlaceNearAnchor() {
    if (!anchor) return;
    const QRect frame = anchor->frameGeometry();
    move(frame.left() + frame.width() - width() - 32, frame.top() + 32);
}

void TTempMess::ShowTempMessage(const std::string& text) {
    MessagePan->setText(WidgetText(text));
    if (!isVisible()) {
        PlaceNearAnchor();
        show();
        if (!waitCursor) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            waitCursor = true;
        }
    }
    // Paint the text now. Timers and repaints run; the user's input waits until the operation ends,
    // so no command can start in the middle of another one.
    MessagePan->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TTempMess::HideTempMessage() {
    hide();
    RestoreCursor();
}

void TTempMess::RestoreCursor() {
    if (!waitCursor) return;
    waitCursor = false;
    QApplication::restoreOverrideCursor();
}

void TTempMess::hideEvent(QHideEvent* event) {
    RestoreCursor();
    QWidget::hideEvent(event);
}

void TTempMess::closeEvent(QCloseEvent* event) {
    RestoreCursor();
    QWidget::closeEvent(event);
}

}  // namespace orvisto
