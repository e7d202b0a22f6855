/*
 * Asks the user a question together with a day picked from a calendar, in a modal window. Run
 * fills the window through Prepare, holds the TDolgDialog while exec runs and lets go of it
 * afterwards. OK does not close the window by itself: the date goes to the dialog's Accept, and
 * only its consent ends the run with success.
 */
#include "lending/DolgFormUnit.h"

#include "lending/Lending.h"
#include "platform/Clock.h"
#include "settings/Skins.h"
#include "storage/BaseFormat.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace orvisto {

namespace {
constexpr int kMargin = 12;
}

TDolgForm::TDolgForm(TUserInterface& ui, const TClock& clock, QWidget* parent)
    : QDialog(parent), ui(ui), clock(clock) {
    setObjectName(QStringLiteral("DolgForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Question = new QLabel(this);
    Question->setObjectName(QStringLiteral("Question"));
    Question->setTextFormat(Qt::PlainText);
    DateLabel = new QLabel(this);
    DateLabel->setObjectName(QStringLiteral("DateLabel"));
    DateField = new QDateEdit(this);
    DateField->setObjectName(QStringLiteral("DateField"));
    // Must come before calendarWidget() is asked for, as Qt has no calendar to return while the
    // popup is off.
    DateField->setCalendarPopup(true);
    DateField->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // Picked from the calendar only: the text part cannot be typed into.
    DateField->findChild<QLineEdit*>()->setReadOnly(true);
    QCalendarWidget* calendar = DateField->calendarWidget();
    QTextCharFormat weekend;
    weekend.setForeground(Qt::red);
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    DateLabel->setBuddy(DateField);

    btOk = new QPushButton(this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = new QPushButton(this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btOk->setDefault(true);
    // Otherwise Cancel would take over as the default button when focused, and Enter would no
    // longer mean OK.
    btCancel->setAutoDefault(false);

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(DateLabel);
    dateRow->addWidget(DateField, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(Question);
    layout->addLayout(dateRow);
    layout->addLayout(buttons);
    setFixedWidth(kWidth);

    // Goes through btOkClick instead of straight to accept, so that a date can be refused.
    connect(btOk, &QPushButton::clicked, this, &TDolgForm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TDolgForm::Prepare(TDolgDialog& d) {
    dialog = &d;
    setWindowTitle(WidgetText(d.Caption()));
    DateLabel->setText(WidgetText(d.DateLabel()));
    btOk->setText(WidgetText(LangText("ButtonOk")));
    btCancel->setText(WidgetText(LangText("ButtonCancel")));
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    btCancel->setIcon(glyph(kButtonCancel));
    btOk->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
    btCancel->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));

    // 310 - 2 * 12 leaves 286 pixels for the text. Lines are measured in the label's own font, so
    // they break where they will be drawn.
    const int width = kWidth - 2 * kMargin;
    const QFontMetrics metrics(Question->font());
    const std::vector<std::string> lines = WrapDialogText(d.DialogText, width, [&](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
    });
    QStringList shown;
    for (const std::string& line : lines) shown << QString::fromStdString(line);
    Question->setText(shown.join(QLatin1Char('\n')));
    Question->setFixedWidth(width);
    // Set on every call, so a window used again does not start with the date picked last time.
    DateField->setDate(clock.Today());
    // Comes after the question is set, as the height depends on its number of lines.
    adjustSize();
    btOk->setFocus(Qt::OtherFocusReason);
}

bool TDolgForm::Run(TDolgDialog& d) {
    Prepare(d);
    const bool ok = exec() == QDialog::Accepted;
    // The object belongs to the caller and may be gone after the return; btOkClick does nothing
    // while this is null.
    dialog = nullptr;
    return ok;
}

void TDolgForm::btOkClick() {
    if (!dialog) return;
    if (dialog->Accept(DayNumber(DateField->date()), ui, clock)) {
        accept();
        return;
    }
    // A refused date is replaced by today's and the window stays open for another choice.
    DateField->setDate(clock.Today());
}

} // namespace orvisto
