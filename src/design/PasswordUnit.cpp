/*
 * Shows the state of TPasswordEntry in a modal window and passes the user's actions to it. At each
 * showing the entry state is set up first, and then the texts, the visible parts and the
 * preselected mode are taken from it. A button handler asks the entry for the outcome, carries it
 * out on the widgets, empties the password field and ends the window. The dialog code says no more
 * than accepted or rejected, so the entry's own result is needed to tell Cancel from the read-only
 * button.
 */
#include "design/PasswordUnit.h"

#include "platform/UserInterface.h"
#include "settings/Skins.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace orvisto {

// One hook shared by all password windows. It is an empty function until set, hence the test
// before the call in showEvent.
std::function<void()> TPasswordForm::CloseSplash;

namespace {
// Returns the widget, so that creating, naming and storing it fit into one statement.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

TPasswordForm::TPasswordForm(TUserInterface* ui, QWidget* parent) : QDialog(parent), ui(ui) {
    setObjectName(QStringLiteral("PasswordForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    EntPass = named(new QLabel(this), "EntPass");
    PassEdit = named(new QLineEdit(this), "PassEdit");
    PassEdit->setEchoMode(QLineEdit::Password);
    PassEdit->setMinimumWidth(280);
    EntPass->setBuddy(PassEdit);

    NoPassModeBorder = named(new QGroupBox(this), "NoPassModeBorder");
    NoPassMode = named(new QLabel(NoPassModeBorder), "NoPassMode");
    modeRO = named(new QRadioButton(NoPassModeBorder), "modeRO");
    ModeDenied = named(new QRadioButton(NoPassModeBorder), "ModeDenied");
    ModeStrong = named(new QRadioButton(NoPassModeBorder), "ModeStrong");
    auto* groupLayout = new QVBoxLayout(NoPassModeBorder);
    groupLayout->addWidget(NoPassMode);
    groupLayout->addWidget(modeRO);
    groupLayout->addWidget(ModeDenied);
    groupLayout->addWidget(ModeStrong);

    btROnly = named(new QPushButton(this), "btROnly");
    btOk = named(new QPushButton(this), "btOk");
    btCancel = named(new QPushButton(this), "btCancel");
    btOk->setDefault(true);
    // Keeps Enter on the default button btOk even when one of these two has the focus.
    btROnly->setAutoDefault(false);
    btCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btROnly);
    buttons->addSpacing(16);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EntPass);
    layout->addWidget(PassEdit);
    layout->addWidget(NoPassModeBorder);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // The window follows its contents: it shrinks when the mode group or a button is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btOk, &QPushButton::clicked, this, &TPasswordForm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &TPasswordForm::btCancelClick);
    connect(btROnly, &QPushButton::clicked, this, &TPasswordForm::btROnlyClick);
    // Typing can change whether the mode choice applies, so it is checked again at each change of
    // the text.
    connect(PassEdit, &QLineEdit::textChanged, this, [this] { UpdateGroupEnabled(); });
}

bool TPasswordForm::readOnlyModeSelected() const {
    return modeRO->isChecked();
}

bool TPasswordForm::strongModeSelected() const {
    return ModeStrong->isChecked();
}

void TPasswordForm::ApplyTexts() {
    setWindowTitle(WidgetText(LangText("PasswordFormCaption", QuotedText(PromptBaseName))));
    EntPass->setText(WidgetText(LangText(EntryCaptionKey())));
    btOk->setText(WidgetText(LangText("ButtonOk")));
    btCancel->setText(WidgetText(LangText("ButtonCancel")));
    NoPassMode->setText(WidgetText(" " + LangText("NoPassModeCaption") + " "));
    modeRO->setText(WidgetText(LangText("NoPassModeReadOnly")));
    ModeDenied->setText(WidgetText(LangText("NoPassModeDenied")));
    ModeStrong->setText(WidgetText(LangText("NoPassModeStrong")));
    btROnly->setText(WidgetText(LangText("PassReadOnlyButton")));
    // Button pictures come from the skin once skins exist.
}

void TPasswordForm::showEvent(QShowEvent* event) {
    if (CloseSplash) CloseSplash();
    // This is the entry's Show, not QWidget::show. It must come before the texts and visibility
    // below, which ask the entry for their values.
    Show();
    ApplyTexts();
    ApplySkin();
    PassEdit->clear();
    btROnly->setVisible(ReadOnlyButtonVisible());
    NoPassModeBorder->setVisible(ModeGroupVisible());
    // The radio buttons share one parent and exclude each other, so checking one clears the choice
    // left from an earlier showing. While the group is hidden the old choice stays checked.
    if (ModeGroupVisible()) (StrongNow ? ModeStrong : ModeDenied)->setChecked(true);
    // Needed besides the textChanged connection: clearing a field that is already empty sends no
    // signal.
    UpdateGroupEnabled();
    QDialog::showEvent(event);

    // Centred on the screen, whatever the parent.
    adjustSize();
    // The size is settled by now, after texts and visible parts have been set; centring earlier
    // would use the size of the previous contents.
    QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (where) {
        QRect frame = frameGeometry();
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
    PassEdit->setFocus(Qt::OtherFocusReason);
}

void TPasswordForm::ApplySkin() {
    // The button pictures come from the current skin at every showing, so a skin change shows here
    // the next time the window opens.
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    btCancel->setIcon(glyph(kButtonCancel));
    btOk->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
    btCancel->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
}

// Works on the label and the buttons one by one; the group box itself stays enabled.
void TPasswordForm::UpdateGroupEnabled() {
    const bool enabled = GroupEnabled(PassEdit->text().toStdString());
    NoPassMode->setEnabled(enabled);
    modeRO->setEnabled(enabled);
    ModeDenied->setEnabled(enabled);
    ModeStrong->setEnabled(enabled);
}

void TPasswordForm::Message(const std::string& key) {
    if (ui) ui->ShowMessage(LangText(key), TMessageKind::Warning);
}

void TPasswordForm::btOkClick() {
    // The outcome's three parts are independent: a message may come with a cleared field for
    // another entry, with closing, or alone.
    const TOkOutcome outcome = OkClicked(PassEdit->text().toStdString());
    if (!outcome.messageKey.empty()) Message(outcome.messageKey);
    if (outcome.clearEdit) {
        PassEdit->clear();
        // The caption is read again because OkClicked may have moved the entry on to another
        // prompt.
        EntPass->setText(WidgetText(LangText(EntryCaptionKey())));
        UpdateGroupEnabled();
        PassEdit->setFocus(Qt::OtherFocusReason);
    }
    if (outcome.close) {
        PassEdit->clear();
        // PassResult, not the button pressed, decides the dialog code, so OK can also end as
        // rejected.
        done(PassResult == prOk ? QDialog::Accepted : QDialog::Rejected);
    }
}

void TPasswordForm::btCancelClick() {
    reject();
}

// Escape and the window's close button end the window like Cancel.
void TPasswordForm::reject() {
    // The entry records the cancel before QDialog::reject ends the modal loop and the caller goes
    // on to read the result.
    CancelClicked();
    PassEdit->clear();
    QDialog::reject();
}

void TPasswordForm::btROnlyClick() {
    ReadOnlyClicked();
    PassEdit->clear();
    // Calls done directly, because going through reject would run CancelClicked over the outcome
    // just set by ReadOnlyClicked.
    done(QDialog::Rejected);
}

} // namespace orvisto
