#pragma once
// The one way window tests answer a modal window that the code under test opens (a message box, a
// dialog of the Qt user interface, the about box). Each action runs inside its window's own loop as
// soon as that window is shown: no polling, no timing. Actions answer the windows in the order they
// come. A watchdog closes a window that an action left open and fails the test, so a broken answer
// fails instead of hanging; a window that never came fails the test when the answer goes.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

class QWidget;

namespace orvisto::test {

class TModalAnswer : public QObject {
public:
    using TAction = std::function<void(QWidget& modal)>;
    using TWanted = std::function<bool(QWidget& modal)>;
    static constexpr int kWatchdogMs = 5000;

    explicit TModalAnswer(TAction action) : TModalAnswer({std::move(action)}) {}
    TModalAnswer(std::initializer_list<TAction> actions);
    // Answers the first modal window that wanted accepts (others are left to other answers), so
    // answers for a window and for a window it opens can be set up side by side.
    TModalAnswer(TWanted wanted, TAction action);
    ~TModalAnswer() override;
    TModalAnswer(const TModalAnswer&) = delete;
    TModalAnswer& operator=(const TModalAnswer&) = delete;

    // Every action has run.
    bool Done() const { return next == actions.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TWanted wanted; // null: every modal window
    std::vector<TAction> actions;
    size_t next = 0;
    QTimer watchdog;
};

// Runs call, which opens a modal window and returns once it has closed, with action answering the
// window; gives call's result.
template <class Call> auto WithModal(TModalAnswer::TAction action, Call call) {
    TModalAnswer answer(std::move(action));
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        EXPECT_TRUE(answer.Done()) << "no modal window came";
    } else {
        auto result = call();
        EXPECT_TRUE(answer.Done()) << "no modal window came";
        return result;
    }
}

} // namespace orvisto::test
