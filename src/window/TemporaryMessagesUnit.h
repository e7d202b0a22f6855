#pragma once
// TTempMess: the small borderless message window near the main window's top right corner that shows
// one line while a long operation runs (loading, filtering, sorting, saving), with the wait cursor.
// It is at least 171 pixels wide and grows to a longer text.
// Created once by the main window and hidden between uses.

#include <QWidget>

#include <string>

class QLabel;

namespace orvisto {

class TTempMess : public QWidget {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 171;
    static constexpr int kClientHeight = 37;
    // Room beside the text inside the frame, so a progress text with " 100%" is never cut.
    static constexpr int kTextMargin = 16;

    // anchor is the window whose top right corner the message keeps to; it may be null.
    explicit TTempMess(QWidget* anchor);
    ~TTempMess() override;

    // Shows the window if it is hidden, puts the text in and lets pending events run so that it is
    // painted at once. Called again while shown, it only replaces the text.
    void ShowTempMessage(const std::string& text);
    // Hides the window; the cursor is given back even when it was hidden already.
    void HideTempMessage();

    QString MessageText() const;
    bool WaitCursorSet() const { return waitCursor; }

protected:
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PlaceNearAnchor();
    void FitToText();
    void RestoreCursor();

    QWidget* anchor;
    QLabel* MessagePan;
    bool waitCursor = false;
};

} // namespace orvisto
