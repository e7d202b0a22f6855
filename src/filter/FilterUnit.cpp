/*
 * Shows a filter's conditions in a modal two-column grid and sends each edit back to the
 * TFilterDialog it was given. The model translates between view rows and the dialog's rows, the
 * delegate builds the in-place editors, and the form catches keys before the grid or an editor
 * handles them. Edits reach the dialog as soon as they are committed, so OK has only an editor
 * that is still open to flush. Base and dialog are borrowed: Prepare must set them before the grid
 * has rows, and Run drops them when the window closes.
 */
#include "filter/FilterUnit.h"

#include "platform/UserInterface.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace orvisto {

// The visible grid's rows are the hidden grid's rows 1 and below; its header is row 0.
class TFilterModel : public QAbstractTableModel {
public:
    TFilterModel(TSetup& setup, QObject* parent) : QAbstractTableModel(parent), setup(setup) {}
    // Both pointers are swapped inside a model reset, so the view drops its old indexes and asks
    // for the row count again. Null for both is allowed and leaves an empty grid, which is how Run
    // detaches the model.
    void Reset(TBase* b, TFilterDialog* d) {
        beginResetModel();
        base = b;
        dialog = d;
        endResetModel();
    }
    // Takes a row of the hidden grid, where 0 is the header, so hidden row 1 is view row 0.
    // Passing a view row here would repaint the line above the changed one.
    void Changed(int row) { emit dataChanged(index(row - 1, 0), index(row - 1, 1)); }
    void ChangedAll() { emit dataChanged(index(0, 0), index(rowCount() - 1, 1)); }

    // A table has no children, so a valid parent must give 0 rows. The header row is taken off: 5
    // hidden rows show as 4.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !dialog ? 0 : dialog->RowCount() - 1;
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        // The view may still ask for data while the model is detached, and every branch below
        // reads the dialog.
        if (!dialog || !base) return {};
        const int row = index.row() + 1;
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? WidgetText(dialog->Filter[size_t(row)][0])
                                       : WidgetText(dialog->DisplayText(*base, row));
        // The editor's text and the painted text come from different calls, because a stored
        // condition can be laid out for a mask in the editor and read differently in the cell.
        case Qt::EditRole:
            return index.column() == 0 ? QVariant() : WidgetText(dialog->EditText(*base, row));
        case Qt::ToolTipRole:
            return index.column() == 1 ? WidgetText(dialog->Hint(row, setup)) : QVariant();
        default:
            return {};
        }
    }
    // Both a normal commit and the flush in btOkClick end here. The dialog turns the text into the
    // row type's stored form, and the repaint then shows that form instead of the raw typing.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!dialog || role != Qt::EditRole || index.column() != 1) return false;
        dialog->SetEditText(index.row() + 1, value.toString().toStdString());
        Changed(index.row() + 1);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (dialog && index.column() == 1) {
            const TFilterEditor e = dialog->RowEditor(index.row() + 1);
            // Dictionary rows stay selectable but not editable, so a double click opens no
            // in-place editor and is left to the form, which opens the chooser.
            if (e != TFilterEditor::Dictionary && e != TFilterEditor::None) f |= Qt::ItemIsEditable;
        }
        return f;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !dialog || dialog->Filter.empty())
            return {};
        return WidgetText(dialog->Filter[0][size_t(section)]);
    }

    TSetup& setup;
    TBase* base = nullptr;
    TFilterDialog* dialog = nullptr;
};

namespace {

// The in-place editors: a line with the row's mask, or the yes/no pick list.
class TFilterDelegate : public QStyledItemDelegate {
public:
    // The key filter is the form itself. It is installed on each line editor, so typed characters
    // go through TFilterForm::eventFilter first.
    TFilterDelegate(TFilterModel& model, QObject* keyFilter, QObject* parent)
        : QStyledItemDelegate(parent), model(model), keyFilter(keyFilter) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const int row = index.row() + 1;
        // The pick list gets no key filter and no row property: it offers fixed choices, so there
        // is no free typing to check.
        if (model.dialog->RowEditor(row) == TFilterEditor::YesNo) {
            auto* box = new QComboBox(parent);
            box->setObjectName(QStringLiteral("FilterPickList"));
            for (const std::string& item : model.dialog->PickList()) box->addItem(WidgetText(item));
            return box;
        }
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("FilterEdit"));
        // The form's event filter sees only the widget, not the model index, so the hidden row
        // number travels with the editor.
        edit->setProperty("filterRow", row);
        const std::string mask = model.dialog->EditMask(row);
        if (!mask.empty()) edit->setInputMask(QString::fromStdString(mask));
        edit->installEventFilter(keyFilter);
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // findText gives -1 for a text not in the list. The clamp turns that into entry 0, the
            // empty line, which stands for no condition.
            box->setCurrentIndex(std::max(0, box->findText(text)));
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(text);
        }
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The selected cell is drawn in bold, as the list draws its current row.
        if (option->state & QStyle::State_Selected) option->font.setBold(true);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            m->setData(index, box->currentText(), Qt::EditRole);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // The mask's places as laid out, blanks where nothing was typed.
            QString text = edit->inputMask().isEmpty() ? edit->text() : edit->displayText();
            if (!edit->inputMask().isEmpty()) text.replace(QLatin1Char('_'), QLatin1Char(' '));
            m->setData(index, text, Qt::EditRole);
        }
    }

private:
    TFilterModel& model;
    QObject* keyFilter;
};

} // namespace

// Builds the widgets once, without texts, colours or rows. Prepare supplies those at each showing,
// so the same form can serve several dialogs in turn.
TFilterForm::TFilterForm(TSetup& setup, TUserInterface& ui, QWidget* parent)
    : QDialog(parent), setup(setup), ui(ui) {
    setObjectName(QStringLiteral("FilterForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    model = new TFilterModel(setup, this);

    RXFilter = new QTableView(this);
    RXFilter->setObjectName(QStringLiteral("RXFilter"));
    RXFilter->setModel(model);
    // A view does not take ownership of its delegate, so the grid is given as the parent to delete
    // it.
    RXFilter->setItemDelegate(new TFilterDelegate(*model, this, RXFilter));
    RXFilter->verticalHeader()->hide();
    // PlaceWindow counts on this same height of 24 per row, so both numbers have to change
    // together.
    RXFilter->verticalHeader()->setDefaultSectionSize(24);
    RXFilter->horizontalHeader()->setStretchLastSection(true);
    // Both headers bold, whichever cell is current.
    RXFilter->horizontalHeader()->setHighlightSections(false);
    QFont headerFont = RXFilter->horizontalHeader()->font();
    headerFont.setBold(true);
    RXFilter->horizontalHeader()->setFont(headerFont);
    RXFilter->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    RXFilter->setSelectionMode(QAbstractItemView::SingleSelection);
    RXFilter->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // The form must see the keys before the view does: the view's own handling could start an
    // editor or move the selection first.
    RXFilter->installEventFilter(this);
    connect(RXFilter, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() == 1 && dialog && dialog->RowEditor(index.row() + 1) == TFilterEditor::Dictionary)
            OpenChooser(index.row() + 1);
    });

    WildCards = new QCheckBox(this);
    WildCards->setObjectName(QStringLiteral("WildCards"));
    SubString = new QCheckBox(this);
    SubString->setObjectName(QStringLiteral("SubString"));
    // The setting is written at once and is not undone by Cancel. The second box is shown only
    // while wildcards are off.
    connect(WildCards, &QCheckBox::toggled, this, [this](bool checked) {
        TFilterDialog::WildCardsClick(this->setup, checked);
        SubString->setVisible(TFilterDialog::SubStringVisible(checked));
    });
    connect(SubString, &QCheckBox::toggled, this,
            [this](bool checked) { TFilterDialog::SubStringClick(this->setup, checked); });

    btOk = new QPushButton(this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btClear = new QPushButton(this);
    btClear->setObjectName(QStringLiteral("btClear"));
    // An auto-default button becomes the default while it has the focus. Switching that off keeps
    // btOk as the dialog's default button.
    for (QPushButton* b : {btCancel, btClear}) b->setAutoDefault(false);
    connect(btOk, &QPushButton::clicked, this, &TFilterForm::btOkClick);
    // Ctrl+Enter is OK from the grid and from a cell being edited (whose text counts).
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &TFilterForm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btClear, &QPushButton::clicked, this, &TFilterForm::btClearClick);

    auto* checks = new QVBoxLayout;
    checks->addWidget(WildCards);
    checks->addWidget(SubString);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(checks);
    bottom->addStretch(1);
    bottom->addWidget(btClear);
    bottom->addWidget(btOk);
    bottom->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RXFilter, 1);
    layout->addLayout(bottom);
    resize(427, 177 + 40);
}

TFilterForm::~TFilterForm() = default;

// Runs at every showing, so changes of language, glyphs or table colours are picked up. The
// caption reads the base's name, so base has to be set before the call.
void TFilterForm::ApplyTexts() {
    setWindowTitle(WidgetText(LangText("FilterFormCaption", base ? base->name : std::string())));
    btOk->setText(WidgetText(LangText("ButtonOk")));
    btCancel->setText(WidgetText(LangText("ButtonCancel")));
    btClear->setText(WidgetText(LangText("FilterFormClearButton")));
    SubString->setText(WidgetText(LangText("FilterFormSubString")));
    WildCards->setText(WidgetText(LangText("FilterFormUseWild")));
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    btCancel->setIcon(glyph(kButtonCancel));
    btClear->setIcon(glyph(kButtonClear));
    QPalette palette = RXFilter->palette();
    palette.setColor(QPalette::Base, ResolveColor(setup.TableBackGround));
    palette.setColor(QPalette::Text, ResolveColor(setup.TableFont));
    palette.setColor(QPalette::Highlight, ResolveColor(setup.TableSelectedBackGround));
    palette.setColor(QPalette::HighlightedText, ResolveColor(setup.TableSelectedFont));
    RXFilter->setPalette(palette);
}

void TFilterForm::PlaceWindow() {
    // The grid grows with the rows up to the screen's height; the window is centred across and
    // placed a little above the middle.
    const int rows = dialog ? dialog->RowCount() : 1;
    // RowCount includes the header row, which is counted here as one more line. Ten columns give
    // 11 rows, h = 275 and an area of 279, while three columns give h = 100 and fall back to 166.
    const int h = rows * (24 + 1);
    int area = h >= 162 ? h + 4 : 166;
    QScreen* where = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = where ? where->availableGeometry() : QRect(0, 0, 1024, 768);
    const int extra = 60; // the check boxes and buttons below the grid
    // On an available height of 768 the limit is 704. A grid of 60 rows would want 1504, so area
    // becomes 768 - 64 - 60 - 11 = 633 and the window ends at 633 + 60 + 11 = 704.
    if (area + extra > screenRect.height() - 64) area = screenRect.height() - 64 - extra - 11;
    RXFilter->setMinimumHeight(std::min(area, 166));
    // Wide enough for the check boxes' and buttons' texts of the language in use.
    layout()->activate();
    // The present width takes part in the maximum, so a window widened earlier is not narrowed by
    // the next showing.
    resize(std::max({width(), 427, layout()->minimumSize().width()}), area + extra + 11);
    const int left = screenRect.left() + (screenRect.width() - frameGeometry().width()) / 2;
    // Taking 64 off before halving lifts the window 32 pixels above the centre. The max below
    // keeps its top edge on the screen when it is tall.
    const int top = screenRect.top() + (screenRect.height() - frameGeometry().height() - 64) / 2;
    move(left, std::max(screenRect.top(), top));
    const int w = RXFilter->viewport()->width() > 0 ? RXFilter->width() : width() - 24;
    RXFilter->setColumnWidth(0, int(0.33 * w));
}

// The pointers come first because the model, the caption and the row count all depend on them.
// PlaceWindow comes after the texts because it measures the widths they need.
void TFilterForm::Prepare(TBase& b, TFilterDialog& d) {
    base = &b;
    dialog = &d;
    model->Reset(base, dialog);
    ApplyTexts();
    WildCards->setChecked(setup.UseWildCards);
    SubString->setChecked(setup.AsSubString);
    // toggled fires only when the state really changes, so the visibility is also set here for the
    // case where the box already had the right state.
    SubString->setVisible(TFilterDialog::SubStringVisible(WildCards->isChecked()));
    PlaceWindow();
    // Starts on the first row's condition cell, so typing or Enter acts on a condition straight
    // away.
    if (model->rowCount() > 0) RXFilter->setCurrentIndex(model->index(0, 1));
}

bool TFilterForm::Run(TBase& b, TFilterDialog& d) {
    Prepare(b, d);
    const bool ok = exec() == QDialog::Accepted;
    // The form outlives this call, but the base and dialog belong to the caller. Detaching the
    // model before clearing the pointers leaves a grid without rows, so nothing reads them after
    // the return.
    model->Reset(nullptr, nullptr);
    base = nullptr;
    dialog = nullptr;
    return ok;
}

void TFilterForm::OpenChooser(int row) {
    if (!dialog || !base) return;
    if (dialog->ChooseEntries(*base, row, ui)) model->Changed(row);
}

void TFilterForm::btOkClick() {
    // An edit still open counts as typed.
    if (QWidget* editor = QApplication::focusWidget();
        editor && RXFilter->isAncestorOf(editor) && editor->parentWidget() == RXFilter->viewport())
        RXFilter->itemDelegate()->setModelData(editor, model, RXFilter->currentIndex());
    accept();
}

void TFilterForm::btClearClick() {
    if (!dialog) return;
    dialog->Clear();
    model->ChangedAll();
}

void TFilterForm::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Covers a Ctrl+Enter that arrives as a plain key event instead of through the shortcuts.
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        btOkClick();
        return;
    }
    // An Enter that a cell editor passed on after committing its text closes nothing.
    QWidget* focus = QApplication::focusWidget();
    // QDialog would answer this Enter by clicking the default button, which would close the window
    // after every committed cell.
    if (enter && focus && focus->parentWidget() == RXFilter->viewport()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Watches two kinds of object, the grid and the line editors. Returning true swallows the key;
// false lets the watched widget handle it as usual.
bool TFilterForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !dialog) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == RXFilter && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & Qt::ControlModifier)) {
        const QModelIndex current = RXFilter->currentIndex();
        if (current.isValid() && current.column() == 1) {
            // Enter does what a double click does: the chooser for a dictionary row, the in-place
            // editor for others. It is swallowed so that it does not go on to the OK button.
            if (dialog->RowEditor(current.row() + 1) == TFilterEditor::Dictionary)
                OpenChooser(current.row() + 1);
            else
                RXFilter->edit(current);
            return true;
        }
    }
    const QString text = key->text();
    // Arrows, Tab, Backspace and the like carry no printable text and keep their normal meaning.
    if (text.isEmpty() || !text.at(0).isPrint()) return QDialog::eventFilter(watched, event);
    // Converted to a whole code point, so a character made of two UTF-16 units is checked as one.
    const char32_t typed = text.toUcs4().value(0);
    if (watched == RXFilter) {
        const QModelIndex current = RXFilter->currentIndex();
        if (!current.isValid() || current.column() != 1) return false;
        const int row = current.row() + 1;
        const TFilterEditor editor = dialog->RowEditor(row);
        // Rows with a line editor let the key through, and the grid's any-key trigger opens the
        // editor. Only yes/no and dictionary rows act on a key without one.
        if (editor != TFilterEditor::YesNo && editor != TFilterEditor::Dictionary) return false;
        switch (dialog->AcceptKey(row, typed)) {
        case TFilterKey::Stored:
            model->Changed(row);
            return true;
        case TFilterKey::OpenChooser:
            OpenChooser(row);
            return true;
        // Swallowed, so the grid neither opens an editor nor jumps to a row because of a refused
        // character.
        case TFilterKey::Reject:
            return true;
        case TFilterKey::Accept:
            return false;
        }
        return false;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
        const int row = edit->property("filterRow").toInt();
        // Only a refused character is held back. Every other answer lets the line edit insert the
        // key, still subject to its mask.
        return dialog->AcceptKey(row, typed) == TFilterKey::Reject;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orvisto
