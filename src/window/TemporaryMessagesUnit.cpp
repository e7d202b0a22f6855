#include "window/TemporaryMessagesUnit.h"

#include "texts/QtText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace orvisto {

TTempMess::TTempMess(QWidget* anchor)
    : QWidget(anchor,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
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
    // The window sets its own width from the text (FitToText); the layout does not.
    MessagePan->setMinimumWidth(0);
    MessagePan->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MessagePan);
}

TTempMess::~TTempMess() {
    RestoreCursor();
}

QString TTempMess::MessageText() const {
    return MessagePan->text();
}

void TTempMess::PlaceNearAnchor() {
    if (!anchor) return;
    const QRect frame = anchor->frameGeometry();
    move(frame.left() + frame.width() - width() - 32, frame.top() + 32);
}

void TTempMess::FitToText() {
    // The window grows to its text (up to the screen's width), keeping its right edge; it never
    // shrinks below its designed width.
    int textWidth = 0;
    const QFontMetrics metrics(MessagePan->font());
    for (const QString& line : MessagePan->text().split(QLatin1Char('\n')))
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    int wanted = std::max(kClientWidth, textWidth + 2 * MessagePan->frameWidth() + kTextMargin);
    if (const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen())
        wanted = std::min(wanted, std::max(kClientWidth, shown->availableGeometry().width()));
    if (wanted == width()) return;
    const int right = x() + width();
    setFixedSize(wanted, kClientHeight);
    if (isVisible()) move(right - wanted, y());
}

void TTempMess::ShowTempMessage(const std::string& text) {
    MessagePan->setText(WidgetText(text));
    FitToText();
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

} // namespace orvisto
