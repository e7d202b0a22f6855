/*
 * Exercises the password window through real key and mouse events, then the Qt user interface that
 * runs this window and the message, text and date dialogs modally. The first group opens the form
 * without blocking, types into its edit, clicks its buttons and reads the outcome from the form's
 * fields or Result(). The second group hands WithModal two callables: one makes the blocking call,
 * the other answers the dialog while that call waits. Both groups share one fixture, which loads a
 * small language with a distinct text per key, so a caption appearing on the wrong control is
 * noticed.
 */
#include "design/PasswordUnit.h"

#include "platform/Paths.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Skins.h"
#include "storage/BaseFormat.h"
#include "texts/LanguageTexts.h"
#include "window/QtUserInterface.h"

#include "ModalAnswer.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <vector>

using namespace orvisto;
using orvisto::test::TModalAnswer;
using orvisto::test::WithModal;

namespace {

// Real input events delivered as the platform delivers them (key events go on to the parents while
// ignored, so Return reaches the dialog's default button and Escape the dialog).
void KeyClick(QWidget* widget, int key, const QString& text = {}) {
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack
    // and their effects are complete when this returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Sends one press and release per character. An empty text sends nothing, which the cases with an
// empty entry rely on.
void KeyClicks(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        // Qt's key codes for ASCII letters and digits equal the upper-case character codes, so 'a'
        // is sent as 0x41, Key_A. Anything else, such as 'Ä', goes out as Key_unknown; the edit
        // still receives it, because it inserts the event's text and not its key code.
        const int key = ch.isLetterOrNumber() && ch.unicode() < 128 ? ch.toUpper().unicode()
                        : ch == QLatin1Char(' ')                    ? int(Qt::Key_Space)
                                                                    : int(Qt::Key_unknown);
        KeyClick(widget, key, QString(ch));
    }
}

// Near the left edge, where a radio button's indicator is, whatever the width the layout gave it.
void MouseClick(QWidget* widget) {
    // A widget 200 pixels wide is hit at x = 10, one 12 pixels wide at x = 6, so the point stays
    // inside narrow widgets too.
    const QPointF at(std::min(10, widget->width() / 2), widget->height() / 2);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The buttons argument is the state after the event: the left button is down after the press,
    // none after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Processes events until the condition holds or a second has passed.
bool WaitUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // The condition is tested before the clock, so one that already holds succeeds without
        // processing any events. Each round handles events for at most about 20 ms before testing
        // again.
        if (clock.elapsed() > 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A widget has no window handle until its native window is created, so the handle is tested before
// it is asked about exposure.
bool WaitForExposed(QWidget& window) {
    return WaitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
}

// Distinct texts per key, one with a line break, so a test sees which key went to which control.
const char kLanguage[] = "LanguageName = Test\r\n"
                         "Copyright = Test team\r\n"
                         "ButtonOk = Fine\r\n"
                         "ButtonCancel = Drop\r\n"
                         "PasswordFormCaption = Key of %BaseFile%\r\n"
                         "EntPassCaption = Type the\\npassword:\r\n"
                         "ReEntPassCaption = Once more:\r\n"
                         "NoPassModeCaption = Strangers may\r\n"
                         "NoPassModeReadOnly = only read\r\n"
                         "NoPassModeDenied = not open it\r\n"
                         "NoPassModeStrong = encrypt it\r\n"
                         "PassReadOnlyButton = Just read\r\n"
                         "NoEmptyPassword = Empty is no password\r\n"
                         "PasswordsNotEqual = Not the same\r\n"
                         "PasswordReset = Password goes\r\n";

// The language texts and the CloseSplash callback outlive a single test, so both are set before
// and reset after each one.
class PasswordWindow : public ::testing::Test {
protected:
    void SetUp() override {
        LoadLanguageFromBytes(kLanguage);
        TPasswordForm::CloseSplash = nullptr;
    }
    void TearDown() override {
        LanguageTexts().Clear();
        // A callback may capture a test's local variables, as the splash test's does; left in
        // place, it would refer to a dead variable at the next showing.
        TPasswordForm::CloseSplash = nullptr;
    }

    // Finds a control by its Qt object name, so renaming one in the form breaks these tests. A
    // failed lookup is reported with EXPECT because the fatal ASSERT form cannot be used in a
    // function that returns a value.
    template <class W> static W* Control(QWidget& window, const char* name) {
        W* w = window.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Shows the window as a non-modal instance, ready for input.
    static void Open(TPasswordForm& form, int passMode, bool noPasswordYet = true,
                     std::string baseName = "Discs") {
        // The request is filled in before show(), because the form takes its texts and picks its
        // visible controls when it is shown. A later change to these fields would not be reflected
        // until the next showing.
        form.PromptBaseName = std::move(baseName);
        form.PassMode = passMode;
        form.NoPasswordYet = noPasswordYet;
        form.show();
        EXPECT_TRUE(WaitForExposed(form));
    }

    // Keys go straight to the edit, whether or not it has the focus. They add to what it already
    // holds, so typing a second entry correctly depends on the form having emptied the edit.
    static void Type(TPasswordForm& form, const QString& text) {
        KeyClicks(Control<QLineEdit>(form, "PassEdit"), text);
    }
    static void Click(TPasswordForm& form, const char* button) {
        // QAbstractButton covers push buttons and radio buttons alike. Being a real mouse event,
        // the click has no effect on a disabled button, unlike a direct change of its state.
        MouseClick(Control<QAbstractButton>(form, button));
    }

    // Stands in for the user interface and records the messages the form shows, so a refusal does
    // not open a box that waits for an answer.
    TScriptedUserInterface ui;
};

} // namespace

TEST_F(PasswordWindow, OpensWithItsTexts) {
    TPasswordForm form(&ui);
    Open(form, pmSetPassword, true, "Family discs");

    // The placeholder is replaced by the base name together with quotation marks, which the
    // language text itself does not contain.
    EXPECT_EQ(form.windowTitle(), "Key of \"Family discs\"");
    // The language holds a backslash followed by n as two characters; the label must show a real
    // line break.
    EXPECT_EQ(Control<QLabel>(form, "EntPass")->text(), "Type the\npassword:");
    EXPECT_EQ(Control<QPushButton>(form, "btOk")->text(), "Fine");
    EXPECT_EQ(Control<QPushButton>(form, "btCancel")->text(), "Drop");
    // The form puts a space on each side of this caption; the language value has none.
    EXPECT_EQ(Control<QLabel>(form, "NoPassMode")->text(), " Strangers may ");
    EXPECT_EQ(Control<QRadioButton>(form, "modeRO")->text(), "only read");
    EXPECT_EQ(Control<QRadioButton>(form, "ModeDenied")->text(), "not open it");
    EXPECT_EQ(Control<QPushButton>(form, "btROnly")->text(), "Just read");

    QLineEdit* edit = Control<QLineEdit>(form, "PassEdit");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(Control<QPushButton>(form, "btOk")->isDefault());
    EXPECT_TRUE(Control<QRadioButton>(form, "ModeDenied")->isChecked());
    // hasFocus() is true only in the active window, and activation arrives through events, so it
    // has to be awaited before the focus is checked.
    EXPECT_TRUE(WaitUntil([&] { return form.isActiveWindow(); }));
    EXPECT_TRUE(edit->hasFocus());

    // The mode group is a child of its border and waits for the first character.
    QGroupBox* border = Control<QGroupBox>(form, "NoPassModeBorder");
    EXPECT_EQ(Control<QRadioButton>(form, "modeRO")->parentWidget(), border);
    EXPECT_EQ(Control<QLabel>(form, "NoPassMode")->parentWidget(), border);
    for (const char* name : {"NoPassMode", "modeRO", "ModeDenied"})
        EXPECT_FALSE(Control<QWidget>(form, name)->isEnabled()) << name;
    Type(form, "a");
    for (const char* name : {"NoPassMode", "modeRO", "ModeDenied"})
        EXPECT_TRUE(Control<QWidget>(form, name)->isEnabled()) << name;
    // displayText() gives what the edit paints, masking characters in password mode, whereas
    // text() would return the typed letter.
    EXPECT_NE(edit->displayText(), "a") << "the typed text is not shown";
    KeyClick(edit, Qt::Key_Backspace);
    // The group follows the edit's current content: deleting the single character disables it
    // again.
    EXPECT_FALSE(Control<QRadioButton>(form, "modeRO")->isEnabled());

    // Centred on the screen.
    const QPoint centre = form.screen()->availableGeometry().center();
    // manhattanLength adds the horizontal and vertical distances; up to 4 pixels are accepted,
    // since centres are rounded to whole pixels.
    EXPECT_LE((form.frameGeometry().center() - centre).manhattanLength(), 4);
}

TEST_F(PasswordWindow, TheStrongProtectionIsOfferedAndChosenFirstForAStrongBase) {
    // A base that is not yet strong starts on ModeDenied, a strong one on ModeStrong. Both passes
    // must end with the strong mode chosen.
    for (const bool strongNow : {false, true}) {
        SCOPED_TRACE(strongNow);
        TPasswordForm form(&ui);
        form.SetRequest({"Discs", pmSetPassword, false, strongNow});
        form.show();
        ASSERT_TRUE(WaitForExposed(form));
        auto* strong = Control<QRadioButton>(form, "ModeStrong");
        EXPECT_EQ(strong->text(), "encrypt it");
        EXPECT_EQ(strong->parentWidget(), Control<QGroupBox>(form, "NoPassModeBorder"));
        EXPECT_EQ(strong->isChecked(), strongNow);
        EXPECT_EQ(Control<QRadioButton>(form, "ModeDenied")->isChecked(), !strongNow);
        // Being preselected does not make the choice available: even a checked button stays
        // disabled until something is typed.
        EXPECT_FALSE(strong->isEnabled());
        Type(form, "pw");
        EXPECT_TRUE(strong->isEnabled());
        // The click comes after typing because a disabled button would ignore it. In the second
        // pass the preselected mode is left alone, which shows that it reaches the result without
        // a click.
        if (!strongNow) MouseClick(strong);
        Click(form, "btOk");
        // The first OK only moves on to the confirmation, so the same text is typed and accepted
        // once more.
        Type(form, "pw");
        Click(form, "btOk");
        const TPasswordResult result = form.Result();
        EXPECT_EQ(result.passResult, prOk);
        EXPECT_EQ(result.passwordText, "pw");
        EXPECT_TRUE(result.strongModeSelected);
        EXPECT_FALSE(result.readOnlyModeSelected);
    }
}

TEST_F(PasswordWindow, ButtonsTakeTheirPicturesFromTheSkin) {
    SetProgramFolder(ORVISTO_SOURCE_DIR "/data");
    // Fatal on failure, as the comparisons below would mean nothing without a loaded skin.
    ASSERT_TRUE(LoadSkin("default.bmp"));
    TPasswordForm form(&ui);
    Open(form, pmAskFull, false, "Discs");
    // A braced list in a loop needs elements of one type. Deduction for std::pair turns the names,
    // arrays of different lengths, into const char*, and the casts make both numbers int.
    for (const auto& [name, k] :
         {std::pair{"btOk", int(kButtonOk)}, std::pair{"btCancel", int(kButtonCancel)}}) {
        const QImage shown = Control<QPushButton>(form, name)
                                 ->icon()
                                 .pixmap(20, 20)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        const QImage skin = TransparentGlyph(ButtonPicture(k)).convertToFormat(QImage::Format_ARGB32);
        // Both images are in the same format by now, so the middle pixel of the 20 by 20 picture
        // can be compared directly.
        EXPECT_EQ(shown.pixel(10, 10), skin.pixel(10, 10)) << name;
    }
    // The skin and the program folder are shared by the whole process and not reset by the
    // fixture, so the test undoes both itself.
    SkinBitmap() = QImage();
    SetProgramFolder("");
}

TEST_F(PasswordWindow, EachModeShowsItsControls) {
    struct Case {
        int passMode;
        bool group;
        bool readOnlyButton;
    };
    TPasswordForm form(&ui);
    int heightWithGroup = 0;
    // Mode 0 comes first because it supplies the height that modes 1 and 2 must stay below. It
    // comes again at the end to show that a group hidden by another mode reappears in the same
    // window.
    for (const Case c :
         {Case{0, true, false}, Case{1, false, true}, Case{2, false, false}, Case{0, true, false}}) {
        SCOPED_TRACE(c.passMode);
        Open(form, c.passMode);
        EXPECT_EQ(Control<QWidget>(form, "NoPassModeBorder")->isVisible(), c.group);
        EXPECT_EQ(Control<QWidget>(form, "btROnly")->isVisible(), c.readOnlyButton);
        EXPECT_TRUE(Control<QWidget>(form, "btOk")->isVisible());
        EXPECT_TRUE(Control<QWidget>(form, "btCancel")->isVisible());
        if (c.group) {
            heightWithGroup = form.height();
        } else {
            EXPECT_LT(form.height(), heightWithGroup) << "the window shrinks without the group";
        }

        // Buttons in a row at the bottom right, below the edit.
        const QRect edit = Control<QWidget>(form, "PassEdit")->geometry();
        const QRect ok = Control<QWidget>(form, "btOk")->geometry();
        const QRect cancel = Control<QWidget>(form, "btCancel")->geometry();
        EXPECT_GT(ok.top(), edit.bottom());
        EXPECT_EQ(ok.top(), cancel.top());
        EXPECT_LT(ok.right(), cancel.left());
        // Cancel, the rightmost button, may end at most 24 pixels from the window's right edge.
        EXPECT_LE(form.width() - cancel.right(), 24);
        // Hides the window, so that the next Open is a new showing that applies the next mode.
        form.reject();
    }
}

TEST_F(PasswordWindow, SettingAPasswordTypedTwice) {
    TPasswordForm form(&ui);
    Open(form, pmSetPassword);
    // Mixed case, a space and a digit check that the entry is kept exactly as typed.
    Type(form, "Abc 1");
    Click(form, "modeRO");
    Click(form, "btOk");

    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Control<QLabel>(form, "EntPass")->text(), "Once more:");
    EXPECT_TRUE(Control<QLineEdit>(form, "PassEdit")->text().isEmpty());
    // The edit is empty again at this point, so the group cannot depend on its content alone:
    // during the confirmation it stays enabled regardless.
    EXPECT_TRUE(Control<QRadioButton>(form, "modeRO")->isEnabled())
        << "the choice stays open while confirming";
    EXPECT_TRUE(Control<QRadioButton>(form, "modeRO")->isChecked());

    Type(form, "Abc 1");
    KeyClick(Control<QLineEdit>(form, "PassEdit"), Qt::Key_Return); // OK is the default button
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.PassResult, prOk);
    EXPECT_EQ(form.PasswordText, "Abc 1");
    // Result() carries the chosen mode along with the password, and must still give both after the
    // window has closed and its edit has been emptied.
    const TPasswordResult result = form.Result();
    EXPECT_EQ(result.passwordText, "Abc 1");
    EXPECT_TRUE(result.readOnlyModeSelected);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_TRUE(Control<QLineEdit>(form, "PassEdit")->text().isEmpty()) << "nothing typed stays in the edit";
}

TEST_F(PasswordWindow, RefusalsAndRemovalThroughTheControls) {
    struct Case {
        const char* name;
        bool noPasswordYet;
        std::vector<QString> entries; // typed, each followed by OK
        std::vector<std::string> messages;
        bool visible;
        int passResult;
        std::string passwordText;
    };
    // An empty entry depends on whether a password exists. With none yet, it is refused and the
    // window stays open; with one set, it removes the password and closes with prOk and an empty
    // text. A confirmation that differs, even only in case, closes the window as cancelled.
    const Case cases[] = {
        {"empty first entry", true, {""}, {"Empty is no password"}, true, prCancelled, ""},
        {"empty entry removes", false, {""}, {"Password goes"}, false, prOk, ""},
        {"different confirmation", true, {"abc", "abd"}, {"Not the same"}, false, prCancelled, ""},
        {"case counts", false, {"Secret", "secret"}, {"Not the same"}, false, prCancelled, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedUserInterface user;
        TPasswordForm form(&user);
        Open(form, pmSetPassword, c.noPasswordYet);
        for (const QString& entry : c.entries) {
            Type(form, entry);
            Click(form, "btOk");
        }
        // The whole list is compared, so an additional or repeated message fails the case too.
        EXPECT_EQ(user.Messages(), c.messages);
        EXPECT_EQ(form.isVisible(), c.visible);
        EXPECT_EQ(form.PassResult, c.passResult);
        EXPECT_EQ(form.PasswordText, c.passwordText);
        if (c.visible) {
            // A refused empty entry must not advance to the confirmation, so the first prompt is
            // still there.
            EXPECT_EQ(Control<QLabel>(form, "EntPass")->text(), "Type the\npassword:");
        }
        // Closes the window that the refused case leaves open.
        form.reject();
    }
}

TEST_F(PasswordWindow, AskingModesAnswerAtOnce) {
    struct Case {
        int passMode;
        const char* button; // clicked after typing "pw"
        bool typed;
        int passResult;
        std::string passwordText;
    };
    // When asking, an empty entry with OK is an ordinary answer: prOk with an empty text and no
    // message, unlike when setting a password. The read-only and cancel buttons discard the typed
    // "pw".
    const Case cases[] = {
        {pmAskReadOnly, "btOk", true, prOk, "pw"},
        {pmAskReadOnly, "btOk", false, prOk, ""},
        {pmAskReadOnly, "btROnly", true, prReadOnly, ""},
        {pmAskReadOnly, "btCancel", true, prCancelled, ""},
        {pmAskFull, "btOk", true, prOk, "pw"},
        {pmAskFull, "btCancel", true, prCancelled, ""},
    };
    // One form serves all the cases, so leftovers would show: the second case types nothing and
    // expects an empty text right after the first answered "pw".
    TPasswordForm form(&ui);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " in mode " + std::to_string(c.passMode));
        Open(form, c.passMode, false);
        if (c.typed) Type(form, "pw");
        Click(form, c.button);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.PassResult, c.passResult);
        EXPECT_EQ(form.PasswordText, c.passwordText);
    }
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(PasswordWindow, EscapeCancelsAndTheReusedWindowStartsOver) {
    TPasswordForm form(&ui);
    Open(form, pmSetPassword);
    Type(form, "abc");
    Click(form, "btOk"); // now confirming
    // The edit does not use Escape, so the key travels on to the dialog, which rejects itself.
    KeyClick(Control<QLineEdit>(form, "PassEdit"), Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.PassResult, prCancelled);
    // The entry already accepted for confirmation is forgotten on cancelling, so it cannot be
    // matched against a later one.
    EXPECT_EQ(form.FirstEntry, "");

    // Texts come from the language at every showing (the first entry of a key wins).
    LoadLanguageFromBytes(
        std::string("PasswordFormCaption = Lock of %BaseFile%\r\nEntPassCaption = Word:\r\n") + kLanguage);
    Open(form, pmAskReadOnly, false, "Other");
    EXPECT_EQ(form.windowTitle(), "Lock of \"Other\"");
    EXPECT_EQ(Control<QLabel>(form, "EntPass")->text(), "Word:");
    // The window was closed during the confirmation, yet the next showing starts at step 1 again.
    EXPECT_EQ(form.EntryStep, 1);
    EXPECT_TRUE(Control<QLineEdit>(form, "PassEdit")->text().isEmpty());
    EXPECT_TRUE(Control<QWidget>(form, "btROnly")->isVisible());
    form.reject();
}

TEST_F(PasswordWindow, ShowingClosesTheSplash) {
    int closed = 0;
    TPasswordForm::CloseSplash = [&closed] { ++closed; };
    TPasswordForm form(&ui);
    Open(form, pmAskFull, false);
    EXPECT_EQ(closed, 1);
    form.reject();
    Open(form, pmAskFull, false);
    // The callback stays set after its first call, so each showing runs it: the count goes from 1
    // to 2.
    EXPECT_EQ(closed, 2);
    form.reject();
}

// ---- The Qt user interface -------------------------------------------------------------------------

namespace {

// A missing window is recorded as a failure and null is returned. Callbacks test for that and
// return early, which ends just the callback and not the test.
QWidget* ActiveModal() {
    QWidget* w = QApplication::activeModalWidget();
    EXPECT_NE(w, nullptr) << "no modal window is up";
    return w;
}

// The URL handler calls its slot by name, so this class needs Q_OBJECT. Since it is defined in a
// .cpp, its generated meta-object code has to be included at the end of the same source.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

} // namespace

using QtUserInterface = PasswordWindow;

// The suite name is an alias of the fixture above, so these tests get the same language and splash
// handling but are reported under a name of their own.
TEST_F(QtUserInterface, AskPasswordAnswersFromTheWindow) {
    struct Case {
        bool allowReadOnly;
        const char* button;
        TPasswordOutcome outcome;
        std::string password;
    };
    const Case cases[] = {
        {true, "btOk", TPasswordOutcome::Ok, "Secret Ä"},  {true, "btROnly", TPasswordOutcome::ReadOnly, ""},
        {true, "btCancel", TPasswordOutcome::Cancel, ""},  {false, "btOk", TPasswordOutcome::Ok, "Secret Ä"},
        {false, "btCancel", TPasswordOutcome::Cancel, ""},
    };
    TQtUserInterface qui;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.allowReadOnly ? " read-only offered" : ""));
        // Title and button visibility are noted while the window is up, since it is already closed
        // when AskPassword returns.
        TPasswordForm* seen = nullptr;
        bool readOnlyShown = false;
        QString title;
        const TPasswordAnswer answer = WithModal(
            [&](QWidget&) {
                seen = qobject_cast<TPasswordForm*>(ActiveModal());
                if (!seen) return;
                title = seen->windowTitle();
                readOnlyShown = Control<QWidget>(*seen, "btROnly")->isVisible();
                EXPECT_FALSE(Control<QWidget>(*seen, "NoPassModeBorder")->isVisible());
                // The password is typed in every case, so the empty answers for read-only and
                // cancel prove that it is dropped and not merely absent.
                Type(*seen, QString::fromUtf8("Secret Ä"));
                Control<QPushButton>(*seen, c.button)->click();
            },
            [&] { return qui.AskPassword("Family discs", c.allowReadOnly); });
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen, &qui.PasswordForm()) << "one window, reused";
        EXPECT_EQ(title, "Key of \"Family discs\"");
        EXPECT_EQ(readOnlyShown, c.allowReadOnly);
        EXPECT_EQ(answer.outcome, c.outcome);
        EXPECT_EQ(answer.password, c.password);
        EXPECT_EQ(qui.PasswordForm().PasswordText, "") << "the window keeps no copy";
    }
}

TEST_F(QtUserInterface, AskNewPasswordTakesThePasswordTypedTwiceOrNothing) {
    TQtUserInterface qui;
    const TNewPasswordAnswer set = WithModal(
        [&](QWidget& modal) {
            auto* form = qobject_cast<TPasswordForm*>(&modal);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->PassMode, pmSetPassword);
            EXPECT_TRUE(Control<QWidget>(*form, "NoPassModeBorder")->isVisible());
            // Both steps fit into one callback because the first OK keeps the same window open,
            // with its edit emptied; the second one closes it and lets AskNewPassword return.
            for (int step = 0; step < 2; ++step) {
                Type(*form, "s3cret");
                Control<QPushButton>(*form, "btOk")->click();
            }
        },
        [&] { return qui.AskNewPassword("Discs", true); });
    EXPECT_TRUE(set.accepted);
    EXPECT_EQ(set.password, "s3cret");
    EXPECT_EQ(qui.PasswordForm().PasswordText, "") << "the window keeps no copy";

    const TNewPasswordAnswer cancelled = WithModal(
        [&](QWidget& modal) {
            auto* form = qobject_cast<TPasswordForm*>(&modal);
            ASSERT_NE(form, nullptr);
            Type(*form, "other");
            Control<QPushButton>(*form, "btCancel")->click();
        },
        [&] { return qui.AskNewPassword("Discs", false); });
    EXPECT_FALSE(cancelled.accepted);
    // "other" had been typed before cancelling, but none of it may reach the answer.
    EXPECT_EQ(cancelled.password, "");
}

TEST_F(QtUserInterface, SettingWindowShowsItsMessagesOverItself) {
    TQtUserInterface qui;
    // This is the interface's own form, so its messages go through qui and open as real boxes
    // instead of being recorded by the scripted ui.
    TPasswordForm& form = qui.PasswordForm();
    form.PromptBaseName = "Discs";
    form.PassMode = pmSetPassword;
    form.NoPasswordYet = true;
    QString message, title, button;
    QWidget* boxOwner = nullptr;
    // The message opens its own loop inside the second click; the second answer goes there.
    TModalAnswer answer({[&](QWidget&) {
                             Type(form, "abc");
                             Control<QPushButton>(form, "btOk")->click();
                             // One letter differs from the first entry, so the next click opens
                             // the message box and does not return until that box is answered.
                             Type(form, "abd");
                             Control<QPushButton>(form, "btOk")->click();
                         },
                         [&](QWidget& modal) {
                             auto* box = qobject_cast<QMessageBox*>(&modal);
                             ASSERT_NE(box, nullptr);
                             message = box->text();
                             title = box->windowTitle();
                             boxOwner = box->parentWidget();
                             button = box->button(QMessageBox::Ok)->text();
                             box->button(QMessageBox::Ok)->click();
                         }});
    // Blocks until the form closes, so the answers have to be prepared beforehand. Dismissing the
    // box ends the second click, and the mismatch then closes the form as cancelled.
    form.exec();
    EXPECT_EQ(message, "Not the same");
    EXPECT_EQ(title, QStringLiteral("Orvistocatalog")) << "the program's name, not the test's";
    EXPECT_EQ(button, "Fine");
    EXPECT_EQ(boxOwner, &form);
    EXPECT_EQ(form.PassResult, prCancelled);
}

// A failure is never shown with the information icon: the message's kind picks the icon.
TEST_F(QtUserInterface, MessageKindsShowTheirIcons) {
    TQtUserInterface qui;
    const std::pair<TMessageKind, QMessageBox::Icon> cases[] = {
        {TMessageKind::Info, QMessageBox::Information},
        {TMessageKind::Warning, QMessageBox::Warning},
        {TMessageKind::Error, QMessageBox::Critical}};
    for (const auto& [kind, expected] : cases) {
        // None of the cases expects NoIcon, so a callback that never reached a box makes the
        // comparison fail.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        WithModal(
            [&](QWidget&) {
                auto* box = qobject_cast<QMessageBox*>(ActiveModal());
                if (!box) return;
                icon = box->icon();
                box->button(QMessageBox::Ok)->click();
            },
            [&qui, kind = kind] {
                // The kind comes from a structured binding and is captured through a named copy,
                // since C++17 lambdas cannot capture such bindings directly.
                qui.ShowMessage("text", kind);
                return 0;
            });
        EXPECT_EQ(icon, expected) << int(kind);
    }
}

TEST_F(QtUserInterface, MessagesAndQuestions) {
    TQtUserInterface qui;
    QString text, button;
    WithModal(
        [&](QWidget&) {
            auto* box = qobject_cast<QMessageBox*>(ActiveModal());
            if (!box) return;
            text = box->text();
            button = box->button(QMessageBox::Ok)->text();
            box->button(QMessageBox::Ok)->click();
        },
        [&] {
            // A lone carriage return and a CR LF pair must each become a single line break, so
            // three lines come out with no blank one between.
            qui.ShowMessage("first\rsecond\r\nthird");
            return 0;
        });
    EXPECT_EQ(text, "first\nsecond\nthird");
    EXPECT_EQ(button, "Fine");

    // Without the key in the language the button keeps Qt's own caption, never the key.
    LanguageTexts().Clear();
    WithModal(
        [&](QWidget&) {
            auto* box = qobject_cast<QMessageBox*>(ActiveModal());
            if (!box) return;
            button = box->button(QMessageBox::Ok)->text();
            box->button(QMessageBox::Ok)->click();
        },
        [&] {
            qui.ShowMessage("plain");
            return 0;
        });
    EXPECT_FALSE(button.isEmpty());
    EXPECT_NE(button, "ButtonOk");

    // Each button is tried once, so an answer that ignored the click would fail one of the two
    // passes.
    for (const auto& [answer, expected] :
         {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
        const bool yes = WithModal(
            [&, answer = answer](QWidget&) {
                auto* box = qobject_cast<QMessageBox*>(ActiveModal());
                if (!box) return;
                EXPECT_EQ(box->text(), "Go on?\nReally?");
                box->button(answer)->click();
            },
            [&] { return qui.AskYesNo("Go on?\rReally?"); });
        EXPECT_EQ(yes, expected);
    }
}

TEST_F(QtUserInterface, TextAndDateInput) {
    TQtUserInterface qui;
    auto text = WithModal(
        [&](QWidget&) {
            auto* dialog = qobject_cast<QInputDialog*>(ActiveModal());
            if (!dialog) return;
            EXPECT_EQ(dialog->windowTitle(), "Name");
            EXPECT_EQ(dialog->labelText(), "New\nname:");
            EXPECT_EQ(dialog->textValue(), "old");
            dialog->setTextValue(QString::fromUtf8("новое"));
            dialog->accept();
        },
        [&] { return qui.AskText("Name", "New\rname:", "old"); });
    // A Cyrillic answer to a Latin default checks that the text comes back as UTF-8 and that the
    // new value replaces the old.
    EXPECT_EQ(text, std::optional<std::string>("новое"));
    text =
        WithModal([&](QWidget&) { ActiveModal()->close(); }, [&] { return qui.AskText("Name", "x", "old"); });
    // Closing the dialog gives no value at all, not the default "old" and not an empty text, so
    // callers can tell a dismissal from an answer.
    EXPECT_EQ(text, std::nullopt);

    // Dates pass as day numbers. Starting on a leap day makes the count telling: 29 February to 2
    // March 2024 is two days, hence initial + 2 below.
    const int initial = DayNumber(QDate(2024, 2, 29));
    auto day = WithModal(
        [&](QWidget&) {
            QWidget* dialog = ActiveModal();
            if (!dialog) return;
            auto* calendar = dialog->findChild<QCalendarWidget*>("Calendar");
            ASSERT_NE(calendar, nullptr);
            EXPECT_EQ(calendar->selectedDate(), QDate(2024, 2, 29));
            calendar->setSelectedDate(QDate(2024, 3, 2));
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            // The button box takes its captions from the language, as the message boxes do.
            EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), "Fine");
            EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Drop");
            buttons->button(QDialogButtonBox::Ok)->click();
        },
        [&] { return qui.AskDate("Lent on", initial); });
    EXPECT_EQ(day, std::optional<int>(initial + 2));
    day = WithModal(
        [&](QWidget&) {
            if (QWidget* dialog = ActiveModal())
                dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        },
        [&] { return qui.AskDate("Lent on", initial); });
    // Cancelling returns no value even though the calendar had a date selected from the start.
    EXPECT_EQ(day, std::nullopt);
}

TEST_F(QtUserInterface, ProgressAndShell) {
    TQtUserInterface qui;
    qui.ShowProgress("working"); // no message window yet: nothing happens
    qui.HideProgress();
    std::vector<std::string> calls;
    qui.onShowProgress = [&](const std::string& t) { calls.push_back("show " + t); };
    qui.onHideProgress = [&] { calls.push_back("hide"); };
    qui.ShowProgress("working");
    qui.HideProgress();
    // Exactly one pair is expected: the calls made before the hooks were set are not kept and
    // replayed.
    EXPECT_EQ(calls, (std::vector<std::string>{"show working", "hide"}));

    TUrlCatcher catcher;
    // While a handler is set for a scheme, Qt passes its URLs to the catcher's open slot, so the
    // test starts no browser or mail program.
    for (const char* scheme : {"mailto", "http", "https", "file"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    test::TTempFolder folder;
    const std::string file = folder.File("page one.html");
    test::WriteFileBytes(file, "<html></html>");
    EXPECT_TRUE(qui.OpenInShell("mailto:a@b.org?subject=Lent%20discs&body=Dear%20Ann%2C"));
    EXPECT_TRUE(qui.OpenInShell("https://example.org/help#13"));
    // An address without a scheme must still be recognised as a web address; its host is checked
    // further down.
    EXPECT_TRUE(qui.OpenInShell("www.example.org"));
    EXPECT_TRUE(qui.OpenInShell(file));
    // Blank input is refused without reaching a handler, so five calls leave four URLs.
    EXPECT_FALSE(qui.OpenInShell("  "));
    // Handlers are registered for the whole process, and the catcher is a local object, so they
    // are removed before it goes away.
    for (const char* scheme : {"mailto", "http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);

    // Fatal on failure, because the checks below index the list.
    ASSERT_EQ(catcher.urls.size(), 4u);
    EXPECT_EQ(catcher.urls[0].toEncoded(), "mailto:a@b.org?subject=Lent%20discs&body=Dear%20Ann%2C")
        << "handed on as it is";
    EXPECT_EQ(catcher.urls[1].toString(), "https://example.org/help#13");
    EXPECT_EQ(catcher.urls[2].host(), "www.example.org");
    EXPECT_TRUE(catcher.urls[3].isLocalFile());
    // The space in "page one.html" is there to show that a path survives the conversion to a file
    // URL and back.
    EXPECT_EQ(catcher.urls[3].toLocalFile().toStdString(), file);
}

// Pictures of the three modes for a look at the layout (written to the temporary folder).
TEST_F(QtUserInterface, ScreenshotsOfTheThreeModes) {
    // Replaces the fixture's test language with the real English texts, so the pictures show
    // captions at their true lengths; TearDown clears them.
    LoadLanguageFromBytes(test::ReadFileBytes(ORVISTO_SOURCE_DIR "/data/languages/english.lng"));
    TPasswordForm form(&ui);
    for (int mode : {0, 1, 2}) {
        form.PromptBaseName = "Family discs";
        form.PassMode = mode;
        form.NoPasswordYet = true;
        form.show();
        ASSERT_TRUE(WaitForExposed(form));
        // Typing enables the mode group, so the picture of mode 0 shows its choices as available.
        if (mode == 0) Type(form, "abc");
        const QPixmap picture = form.grab();
        EXPECT_FALSE(picture.isNull());
        // The names are fixed, password-mode0.png to password-mode2.png, so each run overwrites
        // the pictures of the one before.
        const QString path = QDir::tempPath() + QStringLiteral("/password-mode%1.png").arg(mode);
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
        // The form is reused, so it is closed here for the next mode to take effect at a new
        // showing.
        form.reject();
    }
}

#include "PasswordUnitTest.moc"
