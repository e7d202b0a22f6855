#pragma once
// F1 in any window of the program: the help page of the window that has the keyboard, through the
// user-interface port. A window's topic is its "helpContext" property when it sets one, else the
// topic of its class (HelpTopicOfClass); a window without either asks the window beneath it.

#include <QObject>

class QWidget;

namespace orvisto {

class TUserInterface;

// The topic of the window that holds widget: the first window up the parent chain with a topic;
// 0 (the contents) when none has.
int HelpTopicOfWidget(const QWidget* widget);
// Gives window its own topic (a window whose topic depends on its mode, the dictionary editor over
// the contacts for instance).
void SetHelpContext(QWidget* window, int topic);

class THelpKeyFilter : public QObject {
    Q_OBJECT

public:
    // Installs itself on the application; ui opens the pages.
    THelpKeyFilter(TUserInterface& ui, QObject* parent);
    ~THelpKeyFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TUserInterface& ui;
};

} // namespace orvisto
