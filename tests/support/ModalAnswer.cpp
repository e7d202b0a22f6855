#include "ModalAnswer.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace orvisto::test {

namespace {

// Closes every modal window; one that refuses to close (a box without an escape button) is hidden,
// which ends its loop as well.
void CloseModalWindows() {
    for (int i = 0; i < 20; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        modal->close();
        if (modal->isVisible()) modal->hide();
    }
}

} // namespace

TModalAnswer::TModalAnswer(std::initializer_list<TAction> list) : actions(list) {
    watchdog.setSingleShot(true);
    watchdog.setInterval(kWatchdogMs);
    connect(&watchdog, &QTimer::timeout, this, [] {
        if (!QApplication::activeModalWidget()) return;
        ADD_FAILURE() << "a modal window stayed open";
        CloseModalWindows();
    });
    qApp->installEventFilter(this);
}

TModalAnswer::TModalAnswer(TWanted wantedWindow, TAction action) : TModalAnswer({std::move(action)}) {
    wanted = std::move(wantedWindow);
}

TModalAnswer::~TModalAnswer() {
    qApp->removeEventFilter(this);
    EXPECT_TRUE(Done()) << "a modal window never came (" << next << " of " << actions.size() << " answered)";
}

bool TModalAnswer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType() && !Done()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->isModal() && (!wanted || wanted(*widget))) {
            // The window is shown before its loop runs, and what its own show handling defers (a
            // layout, column widths) is queued behind this event. Two hops through the queue put
            // the action after that work, as the loop's first event of the user's.
            QPointer<QWidget> modal(widget);
            TAction action = actions[next++];
            watchdog.start();
            QTimer::singleShot(0, this, [this, modal, action] {
                QTimer::singleShot(0, this, [modal, action] {
                    if (modal) action(*modal);
                });
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvisto::test
