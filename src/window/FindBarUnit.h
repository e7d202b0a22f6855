#pragma once
// TFindBar: the bar above the record list that searches every shown column and the description
// (Ctrl+F). Typing searches at once; Enter and F3 go to the next hit, Shift+F3 to the previous one;
// Escape or the close button closes the bar and shows the whole list again. The bar only forwards
// these to its callbacks; the search itself is the session's.

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QToolButton;

namespace orvisto {

class TFindBar : public QWidget {
    Q_OBJECT

public:
    explicit TFindBar(QWidget* parent = nullptr);

    // The text changed (also to empty when the bar closes).
    std::function<void(const std::string& text)> onFind;
    std::function<void(bool forward)> onNext;
    // The bar was closed; the list is to take the focus.
    std::function<void()> onClosed;

    // Shows the bar with its text selected and the focus in it.
    void Open();
    // Hides the bar and clears its search.
    void Close();
    void ApplyTexts();
    QLineEdit& Edit() { return *FindEdit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* FindLabel = nullptr;
    QLineEdit* FindEdit = nullptr;
    QToolButton* FindPrevious = nullptr;
    QToolButton* FindNextButton = nullptr;
    QToolButton* FindClose = nullptr;
};

} // namespace orvisto
