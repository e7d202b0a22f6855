/*
 * Shows the batch change on screen and keeps the TBatchChange inside a TBatchEditDialog in step
 * with the widgets. A changed input ends in Refresh, which gathers the widgets into the change,
 * shows the fields that the action and column type need and works out the preview again. A new
 * column goes through ColumnChanged first, which rebuilds the lists of actions and values. While
 * code fills widgets, the flag filling mutes both handlers, since Qt sends the same signals for
 * changes made by code. Run binds a dialog for the length of one exec and then drops the pointer.
 */
#include "records/BatchEditUnit.h"

#include "dictionaries/DictEditor.h"
#include "platform/UserInterface.h"
#include "records/BatchEdit.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orvisto {

// Only builds and connects the widgets; captions and choices come with Prepare. Until then dialog
// is null, so the connected handlers return at once.
TBatchEditForm::TBatchEditForm(TUserInterface& ui, QWidget* parent) : QDialog(parent), ui(ui) {
    setObjectName(QStringLiteral("BatchEditForm"));
    setModal(true);
    setMinimumSize(520, 420);
    auto* grid = new QGridLayout;
    // Names the widget and hands it back with its own type, so that it can be created, named and
    // assigned in one statement.
    auto make = [this](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    ColumnLabel = make(new QLabel(this), "ColumnLabel");
    ColumnBox = make(new QComboBox(this), "ColumnBox");
    ActionLabel = make(new QLabel(this), "ActionLabel");
    ActionBox = make(new QComboBox(this), "ActionBox");
    ValueLabel = make(new QLabel(this), "ValueLabel");
    ValueEdit = make(new QLineEdit(this), "ValueEdit");
    ValueBox = make(new QComboBox(this), "ValueBox");
    CarrierNumber = make(new QSpinBox(this), "CarrierNumber");
    // Gather adds this number to a multiple of 64, so it has to stay below 64: the first carrier
    // with number 64 would give 128, which is the second carrier with number 0.
    CarrierNumber->setRange(1, 63);
    btChoose = make(new QPushButton(this), "btChoose");
    ReplaceLabel = make(new QLabel(this), "ReplaceLabel");
    ReplaceEdit = make(new QLineEdit(this), "ReplaceEdit");
    WholeValue = make(new QCheckBox(this), "WholeValue");
    IgnoreCase = make(new QCheckBox(this), "IgnoreCase");
    IgnoreCase->setChecked(true);
    CountLabel = make(new QLabel(this), "CountLabel");
    PreviewLabel = make(new QLabel(this), "PreviewLabel");
    PreviewText = make(new QPlainTextEdit(this), "PreviewText");
    PreviewText->setReadOnly(true);
    btOk = make(new QPushButton(this), "btOk");
    btCancel = make(new QPushButton(this), "btCancel");
    btOk->setDefault(true);

    grid->addWidget(ColumnLabel, 0, 0);
    grid->addWidget(ColumnBox, 0, 1, 1, 3);
    grid->addWidget(ActionLabel, 1, 0);
    grid->addWidget(ActionBox, 1, 1, 1, 3);
    grid->addWidget(ValueLabel, 2, 0);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(ValueEdit, 1);
    valueRow->addWidget(ValueBox, 1);
    valueRow->addWidget(CarrierNumber);
    valueRow->addWidget(btChoose);
    grid->addLayout(valueRow, 2, 1, 1, 3);
    grid->addWidget(ReplaceLabel, 3, 0);
    grid->addWidget(ReplaceEdit, 3, 1, 1, 3);
    grid->addWidget(WholeValue, 4, 1);
    grid->addWidget(IgnoreCase, 4, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(CountLabel);
    layout->addWidget(PreviewLabel);
    layout->addWidget(PreviewText, 1);
    layout->addLayout(buttons);

    // The column has a handler of its own because it decides which actions and values exist; the
    // other inputs only need a refresh.
    connect(ColumnBox, &QComboBox::currentIndexChanged, this, [this] { ColumnChanged(); });
    connect(ActionBox, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(ValueBox, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(CarrierNumber, &QSpinBox::valueChanged, this, [this] { Refresh(); });
    connect(ValueEdit, &QLineEdit::textChanged, this, [this] { Refresh(); });
    connect(ReplaceEdit, &QLineEdit::textChanged, this, [this] { Refresh(); });
    connect(WholeValue, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(IgnoreCase, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(btChoose, &QPushButton::clicked, this, &TBatchEditForm::btChooseClick);
    connect(btOk, &QPushButton::clicked, this, &TBatchEditForm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TBatchEditForm::Prepare(TBatchEditDialog& d) {
    dialog = &d;
    // Clearing and filling ColumnBox moves its current index, which would run ColumnChanged on a
    // half filled list.
    filling = true;
    setWindowTitle(WidgetText(LangText("BatchEditCaption")));
    ColumnLabel->setText(WidgetText(LangText("BatchEditColumn")));
    ActionLabel->setText(WidgetText(LangText("BatchEditAction")));
    ReplaceLabel->setText(WidgetText(LangText("BatchEditReplaceWith")));
    WholeValue->setText(WidgetText(LangText("BatchEditWholeValue")));
    IgnoreCase->setText(WidgetText(LangText("BatchEditIgnoreCase")));
    PreviewLabel->setText(WidgetText(LangText("BatchEditPreview")));
    btChoose->setText(WidgetText(LangText("BatchEditChoose")));
    btOk->setText(WidgetText(LangText("ButtonOk")));
    btCancel->setText(WidgetText(LangText("ButtonCancel")));
    ColumnBox->clear();
    for (const auto& choice : d.Columns())
        ColumnBox->addItem(QString::fromStdString(choice.name), choice.column);
    // The first user column is the usual choice (a genre, a shelf); the names come first in the list.
    ColumnBox->setCurrentIndex(ColumnBox->count() > 3 ? 3 : 0);
    // The flag has to be down before the direct call below, which would otherwise return without
    // doing anything. That call is needed because the signals of the filling were ignored.
    filling = false;
    ColumnChanged();
}

void TBatchEditForm::ColumnChanged() {
    if (!dialog || filling) return;
    filling = true;
    // Set before anything else, since Actions and ColumnType both read change.column.
    dialog->change.column = ColumnBox->currentData().toInt();
    // Entry numbers belong to the dictionary of the former column. Gather does not overwrite them
    // for a dictionary column, so they have to be dropped here.
    dialog->change.value.clear();
    ActionBox->clear();
    for (const TBatchAction action : dialog->Actions())
        ActionBox->addItem(WidgetText(LangText(BatchActionKey(action))), int(action));
    ValueEdit->clear();
    ValueBox->clear();
    const int32_t t = dialog->ColumnType();
    // Carriers are added in the order of the base, as Gather works from the index in the list;
    // yes/no items carry their stored value as item data instead.
    if (t == ctCarrier) {
        for (const std::string& carrier : dialog->Base().carriers)
            ValueBox->addItem(QString::fromStdString(carrier));
    } else if (t == ctBool) {
        ValueBox->addItem(WidgetText(LangText("FieldChecked")), QStringLiteral("1"));
        ValueBox->addItem(WidgetText(LangText("FieldNonChecked")), QStringLiteral("0"));
    }
    filling = false;
    Refresh();
}

// Needs a dialog, which the callers check. For a dictionary column with an action other than
// Replace the value is left alone: ValueEdit then shows only readable text, and the entry numbers
// were put into the change by btChooseClick.
void TBatchEditForm::Gather() {
    TBatchChange& c = dialog->change;
    c.action = TBatchAction(ActionBox->currentData().toInt());
    const int32_t t = dialog->ColumnType();
    // The carrier's place in the list, from 1, and the number share one cell: the second carrier
    // with number 5 gives 2 * 64 + 5 = 133.
    if (t == ctCarrier && c.action == TBatchAction::Set)
        c.value = std::to_string((ValueBox->currentIndex() + 1) * 64 + CarrierNumber->value());
    else if (t == ctBool)
        c.value = ValueBox->currentData().toString().toStdString();
    else if (!IsDictColumn(t) || c.action == TBatchAction::Replace)
        c.value = ValueEdit->text().toStdString();
    // Taken over whatever the action is; only Replace reads these three.
    c.replaceWith = ReplaceEdit->text().toStdString();
    c.wholeValue = WholeValue->isChecked();
    c.ignoreCase = IgnoreCase->isChecked();
}

// Gathers first, because the visibility rules and the preview below read the change and not the
// widgets. The preview goes through all chosen records each time, so every keystroke costs more
// the more records there are.
void TBatchEditForm::Refresh() {
    if (!dialog || filling) return;
    Gather();
    const TBatchAction action = dialog->change.action;
    const int32_t t = dialog->ColumnType();
    const bool dictionary = IsDictColumn(t);
    const bool needsValue = action != TBatchAction::Clear;
    const bool listValue = t == ctCarrier || t == ctBool;
    ValueLabel->setText(
        WidgetText(LangText(action == TBatchAction::Replace ? "BatchEditFind" : "BatchEditValue")));
    ValueLabel->setVisible(needsValue);
    ValueEdit->setVisible(needsValue && !listValue);
    // What is typed here would not reach the change for a dictionary column, so entries can only
    // come from the Choose button.
    ValueEdit->setReadOnly(dictionary);
    ValueBox->setVisible(needsValue && listValue);
    CarrierNumber->setVisible(needsValue && t == ctCarrier);
    btChoose->setVisible(needsValue && dictionary);
    const bool replace = action == TBatchAction::Replace;
    for (QWidget* w : std::initializer_list<QWidget*>{ReplaceLabel, ReplaceEdit, WholeValue, IgnoreCase})
        w->setVisible(replace);
    if (dictionary && needsValue) {
        // setText sends textChanged, which would call Refresh again from within itself.
        filling = true;
        ValueEdit->setText(QString::fromStdString(
            DictValueText(dialog->Base(), DictOfColumn(t), dialog->change.value, false)));
        filling = false;
    }

    const TBatchPreview preview = dialog->Preview(LangText("FieldChecked"), LangText("FieldNonChecked"));
    QString count = WidgetText(LangText("BatchEditCount", {}, {}, {}, std::to_string(preview.count)));
    if (replace)
        count += QStringLiteral("   ") + WidgetText(LangText("BatchEditReplacements", {}, {}, {},
                                                             std::to_string(preview.replacements)));
    CountLabel->setText(count);
    QStringList lines;
    for (const std::string& line : preview.firstTen) lines << QString::fromStdString(line);
    PreviewText->setPlainText(lines.join(QLatin1Char('\n')));
}

void TBatchEditForm::btChooseClick() {
    if (!dialog) return;
    const int32_t t = dialog->ColumnType();
    if (!IsDictColumn(t)) return;
    // Adding or removing works with a single entry number, so several may be picked only for Set
    // on a multiple choice column.
    const bool multiple = IsMultiChoice(t) && dialog->change.action == TBatchAction::Set;
    const auto chosen =
        ui.ChooseEntries(dialog->Base(), DictOfColumn(t), multiple, EntryNumbers(dialog->change.value));
    // Without a choice the former value stays as it was.
    if (!chosen) return;
    dialog->change.value = JoinEntryNumbers(*chosen);
    filling = true;
    ValueEdit->setText(
        QString::fromStdString(DictValueText(dialog->Base(), DictOfColumn(t), dialog->change.value, false)));
    filling = false;
    Refresh();
}

// Gathers once more, so that Accept judges what the widgets hold now. When it refuses, it has
// already shown the reason, and the form stays open for a correction.
void TBatchEditForm::btOkClick() {
    if (!dialog) return;
    Gather();
    if (dialog->Accept(ui)) accept();
}

// The change in d keeps the last gathered input even after Cancel, so the caller must go by the
// result. The pointer is cleared because d belongs to the caller and may be gone before the form
// is.
bool TBatchEditForm::Run(TBatchEditDialog& d) {
    Prepare(d);
    const bool ok = exec() == QDialog::Accepted;
    dialog = nullptr;
    return ok;
}

} // namespace orvisto
