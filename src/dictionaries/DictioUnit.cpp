/*
 * Shows the dictionary editor's rows in a grid and turns clicks, keys and cell edits into calls to
 * the editor. The editor's rows are the master copy: Refill copies them into the grid's items, and
 * the delegate paints straight from them. An edit runs from StartEdit through the line editor to
 * CellCommitted, which stores the text at once and refills the grid on a later turn of the event
 * loop; the editing flag blocks a second edit meanwhile. EditEntries and ChooseEntries set the
 * editor's fields first, then Prepare activates it and runs the window until it closes.
 */
#include "dictionaries/DictioUnit.h"

#include "dictionaries/ColorSelUnit.h"
#include "dictionaries/DictImport.h"
#include "dictionaries/DictSelectUnit.h"
#include "platform/Clock.h"
#include "platform/UserInterface.h"
#include "settings/FormPlacement.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvisto {

namespace {

// showEvent reads the window's place from this section and hideEvent writes it there, so both must
// use the same name.
constexpr char kPlacementSection[] = "DictioFormMetrics";

// Hands the widget back with its own type, so that creating, naming and assigning it fit in one
// expression.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Characters below 32 are drawn as blanks.
QString Printable(const std::string& text) {
    // A line break inside an entry would otherwise make drawText start a second line within the
    // cell.
    QString s = QString::fromStdString(text);
    for (QChar& c : s)
        if (c.unicode() < 32) c = QLatin1Char(' ');
    return s;
}

} // namespace

// Paints the cells as the dictionary editor's rules say and hands edited texts to the form.
class TDictCellDelegate : public QStyledItemDelegate {
public:
    explicit TDictCellDelegate(TDictioForm& form) : QStyledItemDelegate(&form), form(form) {}

    // Reads the editor's rows, not the grid's items, so a mark that was just clicked needs only a
    // repaint and no Refill. Colours are settled in layers, each over the one before: the table's,
    // the heading's for column 0, the selection's, and last a contact's own pair. Each way out
    // must restore the painter that was saved at the start.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const TSetup& s = Setup();
        const auto& rows = form.editor.Rows();
        const int r = index.row(), c = index.column();
        const bool selected = option.state & QStyle::State_Selected;
        QRect rect = option.rect;
        painter->save();
        QColor back = ResolveColor(s.TableBackGround), fore = ResolveColor(s.TableFont);
        QFont font = option.font;
        if (c == 0)
            back = ResolveColor(s.TableHeaderBackGround), fore = ResolveColor(s.TableHeaderFont),
            font.setBold(true);
        if (selected && c > 0)
            back = ResolveColor(s.TableSelectedBackGround), fore = ResolveColor(s.TableSelectedFont),
            font.setBold(true);
        // The grid's row count follows the editor's only at Refill, so a grid row past the
        // editor's last one gets a background and no lookup.
        if (r < 0 || size_t(r) >= rows.size()) {
            painter->fillRect(rect, back);
            painter->restore();
            return;
        }
        const TDictRow& row = rows[size_t(r)];
        QString text;
        if (c == 0) {
            painter->fillRect(rect, back);
            if (row.marked) {
                const QImage mark = MarkPicture(TMark::Row);
                painter->fillRect(QRect(rect.left() + 2, rect.top() + 2, mark.width(), mark.height()),
                                  MarkBackground(TMark::Row));
                painter->drawImage(rect.left() + 2, rect.top() + 2, mark);
            }
            painter->restore();
            return;
        }
        if (form.editor.Contacts() && (c == kContactDebtColourCol || c == kContactOwnerColourCol)) {
            const TColourPair pair = ParseColourPair(row.cells[size_t(c)]);
            // A side that is -1 keeps the colour settled above: "255;-1" changes the text colour
            // alone. The pair also wins over the selection colours, which leaves bold type as the
            // sign of a selected cell.
            if (pair.back != -1) back = ResolveColor(pair.back);
            if (pair.font != -1) fore = ResolveColor(pair.font);
            text = WidgetText(LangText(pair == TColourPair{}        ? "ContactSimpleDefault"
                                       : c == kContactDebtColourCol ? "ContactSimpleDebt"
                                                                    : "ContactSimpleOwner"));
        } else if (c <= form.editor.DataColumns()) {
            text = Printable(row.cells[size_t(c)]);
        }
        painter->fillRect(rect, back);
        painter->setFont(font);
        painter->setPen(fore);
        // Shortened from the end to the cell less 4 pixels; the "…" tells a cut text from a short one.
        text = QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, rect.width() - 4));
        // The margins of 2 pixels on the left and right are the 4 taken off above: in a cell 100
        // pixels wide the text is shortened to 96.
        painter->drawText(rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop, text);
        painter->restore();
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const auto& rows = form.editor.Rows();
            // The cast turns a negative row into a huge number, so this one comparison covers both
            // ends of the range.
            if (size_t(index.row()) < rows.size() && index.column() >= 1 &&
                index.column() <= form.editor.DataColumns())
                line->setText(
                    QString::fromStdString(rows[size_t(index.row())].cells[size_t(index.column())]));
        }
    }

    // The model is left alone. The text goes to the form, where the editor may refuse it, and
    // reaches the grid's item only through Refill.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            form.CellCommitted(index.row(), index.column(), line->text());
    }

    // Notes a plain Enter before the base class handles the key and has the text committed.
    // CellCommitted reads the flag to tell Enter, which moves on to the next column, from other
    // ways of ending an edit.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                key->modifiers() == Qt::NoModifier)
                form.enterPressed = true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TDictioForm& form;
};

// Builds the widgets without texts or rows: ApplyTexts brings the texts at each showing and Refill
// the rows, so one form can be shown several times, for different dictionaries.
TDictioForm::TDictioForm(TUserInterface& ui, QWidget* parent) : QDialog(parent), ui(ui), editor(ui, Setup()) {
    setObjectName(QStringLiteral("DictioForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Room for the contacts' six columns until the user gives the window a size of their own.
    resize(kMinimumWidth + 200, kMinimumHeight + 120);

    grid = named(new QTableWidget(this), "DictGrid");
    grid->verticalHeader()->hide();
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Qt must not open a line editor by itself: an edit has to pass through StartEdit, whose
    // BeginEdit call sets Changed and gives a new row its number.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setItemDelegate(new TDictCellDelegate(*this));
    grid->verticalHeader()->setDefaultSectionSize(19);
    // The style's minimum would widen the 18-pixel mark column past the room the rules leave.
    grid->horizontalHeader()->setMinimumSectionSize(0);
    // A narrow column's title keeps its start and is cut at its end, like the cells.
    grid->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->installEventFilter(this);

    QSLabel = named(new QLabel(this), "QSLabel");
    QSEdit = named(new QLineEdit(this), "QSEdit");
    QSEdit->installEventFilter(this);
    btAdd = named(new QPushButton(this), "btAdd");
    btKill = named(new QPushButton(this), "btKill");
    btImport = named(new QPushButton(this), "btImport");
    btOk = named(new QPushButton(this), "btOk");
    btCancel = named(new QPushButton(this), "btCancel");
    // With auto-default on, QDialog would press a button on Enter, a key the grid needs for
    // confirming a choice in eventFilter.
    for (QPushButton* b : {btAdd, btKill, btImport, btOk, btCancel}) b->setAutoDefault(false);
    for (QPushButton* b : {btAdd, btKill, btImport}) b->setFixedWidth(32);

    auto* top = new QHBoxLayout;
    top->addWidget(btAdd);
    top->addWidget(btKill);
    top->addWidget(btImport);
    top->addSpacing(12);
    top->addWidget(QSLabel);
    top->addWidget(QSEdit, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btOk);
    bottom->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);

    popup = new QMenu(this);
    QAction* add = popup->addAction(QString(), this, &TDictioForm::btAddClick);
    add->setObjectName(QStringLiteral("DictAddRecord"));
    QAction* edit = popup->addAction(
        QString(), this, [this] { StartEdit(editor.Current(), std::max(1, grid->currentColumn())); });
    edit->setObjectName(QStringLiteral("DictEditRecord"));
    QAction* kill = popup->addAction(QString(), this, &TDictioForm::btKillClick);
    kill->setObjectName(QStringLiteral("DictKillRecord"));

    connect(btAdd, &QPushButton::clicked, this, &TDictioForm::btAddClick);
    connect(btKill, &QPushButton::clicked, this, &TDictioForm::btKillClick);
    connect(btImport, &QPushButton::clicked, this, &TDictioForm::btImportClick);
    connect(btOk, &QPushButton::clicked, this, &TDictioForm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &TDictioForm::btCancelClick);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { popup->popup(grid->viewport()->mapToGlobal(at)); });
    // A double click on the mark column edits the entry text: column 0 becomes 1.
    connect(grid, &QTableWidget::cellDoubleClicked, this,
            [this](int r, int c) { StartEdit(r, std::max(1, c)); });
    connect(grid, &QTableWidget::cellClicked, this, [this](int r, int c) {
        editor.ClearSearch();
        QSEdit->clear();
        // The editor's cursor is still on the row being left, because SetCurrent comes later. If
        // that row's text is blank and the click went to another row, Refill puts the grid's
        // cursor back and the blank cell is opened again. A click on the same row is let through.
        if (!editor.LeaveCell(editor.Current(), kDictTextCol) && editor.Current() != r) {
            Refill();
            StartEdit(editor.Current(), kDictTextCol);
            return;
        }
        editor.SetCurrent(r);
        if (editor.ChooseMode) {
            // A click in any column of the row counts as a click on its mark.
            editor.ClickMark(r);
            grid->viewport()->update();
        }
        (void)c;
    });
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == 0 && editor.Contacts()) {
            editor.ClickTitleMark();
            grid->viewport()->update();
        }
    });
    connect(QSEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The field shows what the editor took: typed characters go through its rules one by one.
        const QString previous = QString::fromStdString(editor.SearchText());
        // With "ab" already taken and "abc" in the field, only "c" is passed on. Pasted text goes
        // in one code point at a time, and a shortened text is passed on as a Backspace (8).
        if (text.startsWith(previous) && text.size() > previous.size()) {
            for (const char32_t ch : text.mid(previous.size()).toUcs4()) editor.QuickSearchKey(ch);
        } else if (text.size() < previous.size()) {
            editor.QuickSearchKey(8);
        }
        // setText does not emit textEdited, so writing the accepted text back cannot call this
        // handler again.
        QSEdit->setText(QString::fromStdString(editor.SearchText()));
        grid->setCurrentCell(editor.Current(), 1);
    });
    // Escape closes the line editor without a commit, so CellCommitted does not run. Without this
    // the flag would stay set and StartEdit would refuse every later edit.
    connect(static_cast<QAbstractItemDelegate*>(grid->itemDelegate()), &QAbstractItemDelegate::closeEditor,
            this, [this] { editing = false; });
}

TDictioForm::~TDictioForm() = default;

// Made at the first colour edit and then kept; as a child of this form it is deleted with it.
TColorForm& TDictioForm::ColorForm() {
    if (!colorForm) colorForm = new TColorForm(this);
    return *colorForm;
}

// The caller must have set the editor's fields before this. Activate has to come before Refill,
// which copies the rows it has filled. Clearing widthsApplied keeps resizeEvent from setting
// widths until the window has its layout.
int TDictioForm::Prepare(TBase& base) {
    editor.Activate(base);
    widthsApplied = false;
    Refill();
    return exec();
}

bool TDictioForm::EditEntries(TBase& base, int dictionary) {
    editor.DictNumber = dictionary;
    editor.ChooseMode = false;
    editor.MultiChoice = false;
    // Drops the numbers left by an earlier ChooseEntries on the same form.
    editor.ChoiceValue.clear();
    Prepare(base);
    return editor.Confirmed;
}

std::optional<std::vector<int>> TDictioForm::ChooseEntries(TBase& base, int dictionary, bool multiple,
                                                           const std::vector<int>& preselected,
                                                           const std::string& specialCaption) {
    editor.DictNumber = dictionary;
    editor.ChooseMode = true;
    editor.MultiChoice = multiple;
    // ChoiceValue carries the choice both ways: {3, 7} goes in as "3;7", and after OK the marked
    // numbers come back in the same form. A cancelled window gives nullopt, which the caller can
    // tell from an empty list.
    editor.ChoiceValue = JoinEntryNumbers(preselected);
    editor.SpecialCaption = specialCaption;
    Prepare(base);
    if (!editor.Confirmed) return std::nullopt;
    return EntryNumbers(editor.ChoiceValue);
}

void TDictioForm::ApplyTexts() {
    setWindowTitle(WidgetText(editor.Caption()));
    btOk->setText(ButtonText("ButtonOk"));
    btCancel->setText(ButtonText("ButtonCancel"));
    btAdd->setToolTip(WidgetText(LangText("DictBtAddHint") + "  Ins"));
    btKill->setToolTip(WidgetText(LangText("DictBtKillHint") + "  Del"));
    btImport->setToolTip(WidgetText(LangText("DictBtImportHint")));
    grid->setToolTip(WidgetText(LangText("DictHint")));
    QSLabel->setText(WidgetText(LangText("DictQuickSearch")));
    const auto actions = popup->actions();
    // The positions follow the order of the addAction calls in the constructor: add, edit, delete.
    // The text after the tab is only displayed as a shortcut; the keys themselves are handled in
    // eventFilter.
    actions[0]->setText(WidgetText(LangText("DictAddRecord")) + QStringLiteral("\tIns"));
    actions[1]->setText(WidgetText(LangText("DictEditRecord")) + QStringLiteral("\tF2"));
    actions[2]->setText(WidgetText(LangText("DictKillRecord")));
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    btCancel->setIcon(glyph(kButtonCancel));
    btAdd->setIcon(glyph(kButtonAdd));
    btKill->setIcon(glyph(kButtonDelete));
    btImport->setIcon(glyph(kButtonImport));
    QPalette p = grid->palette();
    // The cells paint their own background; this colours the part of the grid that no cell covers.
    p.setColor(QPalette::Base, ResolveColor(Setup().TableBackGround));
    grid->setPalette(p);
}

// Brings the whole grid in line with the editor: columns, rows, item texts, cursor and the delete
// button. Existing items are reused, and setRowCount drops the surplus ones. The cursor travels
// from the editor to the grid here; handlers that act on the grid's cursor first send it the other
// way with SetCurrent.
void TDictioForm::Refill() {
    filling = true;
    const auto& rows = editor.Rows();
    const int columns = editor.DataColumns() + 1;
    grid->setColumnCount(columns);
    grid->setRowCount(int(rows.size()));
    if (editor.Contacts()) {
        grid->horizontalHeader()->show();
        const char* titles[] = {"",
                                "ContactHeaderName",
                                "ContactHeaderPhone",
                                "ContactHeaderMail",
                                "ContactHeaderComment",
                                "ContactHeaderDebtColor",
                                "ContactHeaderOwnerColor"};
        QStringList labels;
        for (int c = 0; c < columns; ++c) labels << (c == 0 ? QString() : WidgetText(LangText(titles[c])));
        grid->setHorizontalHeaderLabels(labels);
    } else {
        grid->horizontalHeader()->hide();
    }
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < columns; ++c) {
            QTableWidgetItem* item = grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                grid->setItem(r, c, item);
            }
            // The ">" is never painted, because the delegate draws the mark picture from
            // row.marked.
            item->setText(c == 0 ? QString(rows[size_t(r)].marked ? QStringLiteral(">") : QString())
                                 : QString::fromStdString(rows[size_t(r)].cells[size_t(c)]));
            // editItem opens a line editor only on an editable item, so each column except the
            // marks needs that flag.
            item->setFlags(c == 0 ? Qt::ItemIsEnabled
                                  : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        }
    }
    // Without a current cell currentColumn is -1, and on the marks it is 0; both become the text
    // column.
    grid->setCurrentCell(editor.Current(), std::max(1, grid->currentColumn()));
    UpdateButtons();
    grid->viewport()->update();
    filling = false;
}

void TDictioForm::UpdateButtons() {
    btKill->setEnabled(editor.DeleteEnabled());
}

void TDictioForm::ApplyWidths() {
    // The grid's own width less its frame and a scroll bar's room, as the column rules count it.
    const int width = grid->width();
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    if (editor.Contacts()) {
        // The contacts' widths are kept as percentages in the base's own ini; without one the
        // columns stay as they are.
        if (TBase* b = editor.Base(); b && b->ini) {
            const auto widths = ContactColumnWidths(width, *b->ini);
            for (int c = 0; c < kContactColumns; ++c) grid->setColumnWidth(c, widths[size_t(c)]);
        }
    } else {
        // The entry column fills what the mark column and a vertical scroll bar leave, so the list
        // never scrolls sideways and hides the marks.
        grid->setColumnWidth(0, 18);
        // A viewport 400 pixels wide gives the entry column 382; below 58 pixels the lower limit
        // of 40 takes over.
        grid->setColumnWidth(1, std::max(40, grid->viewport()->width() - 18));
    }
    grid->horizontalHeader()->setStretchLastSection(!editor.Contacts());
}

// Runs for OK and for cancel, so dragged column widths are kept even when the edits are dropped. A
// plain dictionary has nothing to save, as its one column is worked out from the window.
void TDictioForm::SaveWidths() {
    if (!editor.Contacts()) return;
    TBase* b = editor.Base();
    if (!b || !b->ini) return;
    std::array<int, kContactColumns> widths{};
    for (int c = 0; c < kContactColumns && c < grid->columnCount(); ++c)
        widths[size_t(c)] = grid->columnWidth(c);
    SaveContactColumnWidths(widths, *b->ini);
}

void TDictioForm::showEvent(QShowEvent* event) {
    // Done before the base class shows the window, so that it appears in its saved place. Without
    // a saved placement the current geometry stays.
    if (const auto placement = ReadFormPlacement(kPlacementSection, kMinimumWidth, kMinimumHeight))
        setGeometry(*placement);
    ApplyTexts();
    QSEdit->clear();
    QDialog::showEvent(event);
    ApplyWidths();
    grid->setFocus();
    // Once the layout has given the grid its width.
    QTimer::singleShot(0, this, [this] {
        ApplyWidths();
        // Set only after this second pass, so that resize events from the first layout do not
        // reach ApplyWidths. onShown comes last and finds the widths set and the focus requested
        // for the grid.
        widthsApplied = true;
        // The window is active now: the grid keeps the focus the keys are typed into.
        activateWindow();
        grid->setFocus(Qt::ActiveWindowFocusReason);
        if (onShown) onShown(*this);
    });
}

// Hiding is common to OK and cancel, so the window's place is saved either way.
void TDictioForm::hideEvent(QHideEvent* event) {
    WriteFormPlacement(kPlacementSection, geometry());
    QDialog::hideEvent(event);
}

void TDictioForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Contacts are left out because ApplyWidths would put the stored percentages back over columns
    // the user has just dragged.
    if (widthsApplied && !editor.Contacts()) ApplyWidths();
}

void TDictioForm::StartEdit(int row, int column) {
    if (editing || row < 0 || row >= grid->rowCount()) return;
    const TDictEditor::TEditStart start = editor.BeginEdit(row, column);
    const int r = editor.Current();
    if (start.colourWindow) {
        const TSetup& s = Setup();
        const bool debt = start.column == kContactDebtColourCol;
        const TColourPair given = ParseColourPair(editor.Rows()[size_t(r)].cells[size_t(start.column)]);
        const auto chosen = ColorForm().Choose(LangText(debt ? "ContactSimpleDebt" : "ContactSimpleOwner"),
                                               given, debt ? s.TableDebtorFont : s.TableOwnerFont,
                                               debt ? s.TableDebtorBackGround : s.TableOwnerBackGround);
        // A cancelled colour window stores nothing, but Refill still runs, since BeginEdit may
        // already have changed the editor's state.
        if (chosen) editor.SetColourPair(r, start.column, *chosen);
        Refill();
        return;
    }
    grid->setCurrentCell(r, start.column);
    if (QTableWidgetItem* item = grid->item(r, start.column)) {
        // Both flags are set before editItem, so they hold by the time the line editor gets its
        // first event. Clearing enterPressed keeps an Enter from an earlier edit from counting
        // here.
        editing = true;
        enterPressed = false;
        grid->editItem(item);
    }
}

// Called by the delegate while the line editor still exists. The text is stored at once, but
// touching the grid's items has to wait, hence the timer. The row is taken from Current() after
// the commit, not from the argument.
void TDictioForm::CellCommitted(int row, int column, const QString& text) {
    editing = false;
    // Reading and clearing in one step lets one Enter move on only once.
    const bool enter = std::exchange(enterPressed, false);
    // A click on Cancel takes the focus from the line editor, which commits its text. Passing this
    // on lets CommitText refuse a blank text without showing the message to someone who is leaving
    // anyway.
    const bool cancelFocused = btCancel->hasFocus();
    const bool stored = editor.CommitText(row, column, text.toStdString(), cancelFocused);
    const int r = editor.Current();
    // The grid is refilled after the editor has gone.
    QTimer::singleShot(0, this, [this, stored, enter, r, column] {
        Refill();
        if (!stored) {
            QTimer::singleShot(50, this, [this, r] { StartEdit(r, kDictTextCol); });
            return;
        }
        if (enter) EditorClosedWithEnter(r, column);
    });
}

void TDictioForm::EditorClosedWithEnter(int row, int column) {
    // Enter moves on to the next column; a colour column or the last one ends editing.
    const int next = column + 1;
    // In a plain dictionary Enter in column 1 stops here, as 2 is past the only data column. For
    // contacts it goes from 1 to 2, 3 and 4, and then stops before the colour column 5.
    if (next > editor.DataColumns()) return;
    if (editor.Contacts() && (next == kContactDebtColourCol || next == kContactOwnerColourCol)) return;
    QTimer::singleShot(50, this, [this, row, next] { StartEdit(row, next); });
}

// Sees the grid's keys before the grid does; returning true keeps a key from it. While a cell is
// being edited the keys are left alone.
bool TDictioForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid && event->type() == QEvent::KeyPress && !editing) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys move the grid's cursor without telling the editor, so the editor is brought
        // up to date before any key acts on its current row.
        editor.SetCurrent(grid->currentRow());
        switch (key->key()) {
        case Qt::Key_Insert:
            btAddClick();
            return true;
        case Qt::Key_Delete:
            btKillClick();
            return true;
        case Qt::Key_F2:
            StartEdit(editor.Current(), std::max(1, grid->currentColumn()));
            return true;
        case Qt::Key_Space:
            if (editor.SpaceKey()) {
                QSEdit->clear();
                Refill();
                return true;
            }
            // When SpaceKey has refused and a search is running, the Space falls through to the
            // quick search below and is taken as a typed blank.
            if (editor.SearchText().empty()) {
                editor.ClickMark(editor.Current());
                Refill();
                return true;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (editor.EnterKey()) {
                QSEdit->clear();
                btOkClick();
                return true;
            }
            break;
        default:
            break;
        }
        const QString text = key->text();
        // Combinations with Ctrl or Alt stay with Qt. Of the control characters only Backspace (8)
        // is taken; Enter (13) and Escape (27) go on, so Escape can still close the window.
        if (!text.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const char32_t ch = text.toUcs4().value(0);
            if (ch >= 32 || ch == 8) {
                editor.QuickSearchKey(ch == 127 ? 8 : ch);
                QSEdit->setText(QString::fromStdString(editor.SearchText()));
                grid->setCurrentCell(editor.Current(), 1);
                return true;
            }
        }
    }
    // Leaving the search field ends the search, so letters typed in the grid afterwards start a
    // new one instead of adding to the old text.
    if (watched == QSEdit && event->type() == QEvent::FocusOut) {
        editor.ClearSearch();
        QSEdit->clear();
    }
    return QDialog::eventFilter(watched, event);
}

void TDictioForm::btAddClick() {
    if (editing) return;
    QSEdit->clear();
    editor.SetCurrent(grid->currentRow());
    const int row = editor.Add();
    // StartEdit refuses a row the grid does not have yet, so the new row must be filled in first.
    Refill();
    StartEdit(row, kDictTextCol);
}

void TDictioForm::btKillClick() {
    if (editing) return;
    QSEdit->clear();
    // Delete works on the editor's cursor row, so the grid's cursor is handed over first.
    editor.SetCurrent(grid->currentRow());
    if (editor.Delete()) Refill();
}

void TDictioForm::btImportClick() {
    if (editing) return;
    QSEdit->clear();
    editor.SetCurrent(grid->currentRow());
    // The choice window lives as long as this one import.
    TDictSelectForm choice(this);
    // The count is not needed here: ImportEntries shows its own messages, and Refill does no harm
    // after a cancelled import.
    ImportEntries(editor, ui, choice, SystemClock());
    Refill();
}

void TDictioForm::btOkClick() {
    if (editing) grid->setCurrentItem(grid->currentItem()); // commits an open editor first
    QSEdit->clear();
    // A refusal means the cursor is on a blank row: the window stays open and that row's text is
    // opened for editing.
    if (!editor.Ok()) {
        Refill();
        StartEdit(editor.Current(), kDictTextCol);
        return;
    }
    SaveWidths();
    accept();
}

void TDictioForm::btCancelClick() {
    reject();
}

// Overrides QDialog's reject, so Escape and the title bar's close button take the same path as the
// Cancel button: the search ends, the widths are saved and the window closes.
void TDictioForm::reject() {
    editor.Cancel();
    SaveWidths();
    QDialog::reject();
}

} // namespace orvisto
