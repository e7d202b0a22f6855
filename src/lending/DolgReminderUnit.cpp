/*
 * Shows a reminder's lines in a table where they can be marked, sorted and mailed. The lines,
 * marks and sort order live in the TOverdueReminder; the form changes them through its methods and
 * then redraws, so the grid is only a copy whose row numbers equal line indexes. FillGrid renews
 * the texts and ends in ShowMarks, which renews the mark column and the mail button; a change of
 * marks needs ShowMarks alone. Run sets the reminder through Prepare and clears it after exec, so
 * handlers test it for null.
 */
#include "lending/DolgReminderUnit.h"

#include "lending/Overdue.h"
#include "settings/FormPlacement.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvisto {

namespace {
// Run reads and hideEvent writes under this one key; with another spelling, placements already
// saved would no longer be found.
constexpr char kPlacementSection[] = "DebrReminderFormMetrics";

// Characters below code 32 are shown as blanks.
QString CellText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    // Replaced one for one, so a line break or tab inside a title cannot disturb the single-line
    // cell.
    for (QChar& ch : shown)
        if (ch.unicode() < 32) ch = QLatin1Char(' ');
    return shown;
}
} // namespace

// Paints the cells as the dictionary editor does: the mark column as a fixed cell with the skin's
// mark, selected lines in the selection colours, texts shortened from the end to fit.
class TReminderCellDelegate : public QStyledItemDelegate {
public:
    // The form is also the parent: the table does not own its delegate, and this way the delegate
    // is deleted with the form it refers to.
    explicit TReminderCellDelegate(TDolgReminder& form) : QStyledItemDelegate(&form), form(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const TSetup& s = Setup();
        const int r = index.row(), c = index.column();
        const QRect rect = option.rect;
        QColor back = ResolveColor(s.TableBackGround), fore = ResolveColor(s.TableFont);
        QFont font = option.font;
        // The mark column is tested first, so it keeps its header colour in a selected line too.
        if (c == 0) {
            back = ResolveColor(s.TableHeaderBackGround);
        } else if (option.state & QStyle::State_Selected) {
            back = ResolveColor(s.TableSelectedBackGround), fore = ResolveColor(s.TableSelectedFont);
            font.setBold(true);
        }
        // Paired with a restore on both ways out; a missing one would carry pen and font over to
        // the next cell.
        painter->save();
        painter->fillRect(rect, back);
        const auto* lines = form.reminder ? &form.reminder->Lines : nullptr;
        if (c == 0) {
            // The mark is read from the line itself, not from the cell's item. The bounds test
            // covers a repaint while grid and lines differ in length.
            if (lines && r >= 0 && size_t(r) < lines->size() && (*lines)[size_t(r)].marked) {
                const QImage mark = MarkPicture(TMark::Row);
                const QPoint at(rect.left() + (rect.width() - mark.width()) / 2,
                                rect.top() + (rect.height() - mark.height()) / 2);
                // A fully transparent colour means the mark has no background of its own.
                if (const QColor markBack = MarkBackground(TMark::Row); markBack.alpha() > 0)
                    painter->fillRect(QRect(at, mark.size()), markBack);
                painter->drawImage(at, mark);
            }
            painter->restore();
            return;
        }
        QString text = index.data(Qt::DisplayRole).toString();
        painter->setFont(font);
        painter->setPen(fore);
        const QFontMetrics metrics(font);
        // The 4 pixels are the 2 left free on each side when the text is drawn, so a column of 100
        // has 96 for text.
        if (metrics.horizontalAdvance(text) > rect.width() - 4)
            text = metrics.elidedText(text, Qt::ElideRight, rect.width() - 4);
        // Days are a number: right-aligned, so their digits line up.
        const Qt::Alignment align = (c == 4 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        painter->drawText(rect.adjusted(2, 0, -2, 0), int(align), text);
        painter->restore();
    }

private:
    TDolgReminder& form;
};

TDolgReminder::TDolgReminder(TUserInterface& ui, const TClock& clock, QWidget* parent)
    : QDialog(parent), ui(ui), clock(clock) {
    setObjectName(QStringLiteral("DolgReminder"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Wide enough at first for an address in the last column.
    resize(780, 320);

    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumnCount(6);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setHighlightSections(false);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // No scrolling sideways is offered, because FitColumns shares out the grid's width among the
    // columns.
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setIconSize(QSize(kMarkHeight, kMarkHeight));
    Grid->setWordWrap(false);
    Grid->setTextElideMode(Qt::ElideRight);
    Grid->setShowGrid(true);
    Grid->setItemDelegate(new TReminderCellDelegate(*this));
    // Key presses go to the grid while it has the focus, so Space has to be caught there before
    // the table uses it.
    Grid->installEventFilter(this);
    Grid->verticalHeader()->setDefaultSectionSize(Grid->fontMetrics().height() + 6);
    Grid->horizontalHeader()->setSectionsClickable(true);
    // Must follow the call that sets the mode for all sections, which would undo it, and
    // setColumnCount, without which there is no section 0.
    Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    btOk = new QPushButton(this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btEmail = new QPushButton(this);
    btEmail->setObjectName(QStringLiteral("btEmail"));
    btOk->setDefault(true);
    btEmail->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btEmail);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btEmail, &QPushButton::clicked, this, &TDolgReminder::btEmailClick);
    connect(Grid, &QTableWidget::cellClicked, this, &TDolgReminder::CellClicked);
    connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TDolgReminder::HeaderClicked);
}

void TDolgReminder::HeaderClicked(int section) {
    if (!reminder) return;
    // The title row's mark cell toggles every line; the other titles sort by their column.
    if (section == 0) {
        // The order of the lines stays the same, so only the marks are drawn again.
        reminder->ToggleAll();
        ShowMarks();
        return;
    }
    // The reminder sorts its own lines and the table's sorting stays off; otherwise rows would no
    // longer match line indexes, and ToggleMark would hit the wrong line.
    reminder->SortBy(section);
    FillGrid();
    Grid->horizontalHeader()->setSortIndicatorShown(true);
    // Column and direction are asked from the reminder after sorting, as it decides which way a
    // click sorts.
    Grid->horizontalHeader()->setSortIndicator(
        reminder->SortColumn(), reminder->SortBack() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool TDolgReminder::eventFilter(QObject* watched, QEvent* event) {
    // Space toggles the mark of the current line, as a click in its mark cell does.
    if (watched == Grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && reminder &&
        Grid->currentRow() >= 0) {
        reminder->ToggleMark(Grid->currentRow());
        ShowMarks();
        // Reports the key as handled, so the table does not also use Space for its selection.
        // Space with Ctrl or Shift still reaches the table.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TDolgReminder::Prepare(TOverdueReminder& r) {
    reminder = &r;
    setWindowTitle(WidgetText(LangText("DolgReminderFormCaption")));
    btOk->setText(WidgetText(LangText("ButtonOk")));
    btEmail->setText(WidgetText(LangText("DolgReminderBtnSendMail")));
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    btEmail->setIcon(glyph(kButtonSendMail));
    btOk->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
    btEmail->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
    // Column 0 holds the marks and has no title, so titles 1 to 5 line up with the texts set in
    // FillGrid.
    QStringList titles{QString()};
    for (int c = 1; c <= 5; ++c) titles << WidgetText(TOverdueReminder::ColumnTitle(c));
    Grid->setHorizontalHeaderLabels(titles);
    QPalette palette = Grid->palette();
    // Colours are fetched on each call, so a window used again follows settings changed in
    // between.
    palette.setColor(QPalette::Base, ResolveColor(Setup().TableBackGround));
    Grid->setPalette(palette);
    // The title row is a fixed row: the header colours and a bold face.
    QHeaderView& header = *Grid->horizontalHeader();
    QPalette fixedRow = header.palette();
    fixedRow.setColor(QPalette::Button, ResolveColor(Setup().TableHeaderBackGround));
    fixedRow.setColor(QPalette::ButtonText, ResolveColor(Setup().TableHeaderFont));
    header.setPalette(fixedRow);
    QFont bold = header.font();
    bold.setBold(true);
    header.setFont(bold);

    // Runs before the grid is filled, so the rows and the sort indicator show the state it leaves
    // behind.
    r.Activate();
    FillGrid();
    // Column 0 stands for unsorted; HeaderClicked never sorts by it.
    Grid->horizontalHeader()->setSortIndicatorShown(r.SortColumn() != 0);
    FitColumns();
}

void TDolgReminder::Run(TOverdueReminder& r) {
    // Without a stored placement the size set in the constructor stays.
    if (const auto placement = ReadFormPlacement(kPlacementSection, kMinimumWidth, kMinimumHeight))
        setGeometry(*placement);
    Prepare(r);
    exec();
    // The reminder is the caller's; from here on painting draws no marks and the handlers return
    // at once.
    reminder = nullptr;
}

void TDolgReminder::hideEvent(QHideEvent* event) {
    // Every way of closing a dialog hides it, so OK, Escape and the title bar's button all save
    // the placement.
    WriteFormPlacement(kPlacementSection, geometry());
    QDialog::hideEvent(event);
}

void TDolgReminder::resizeEvent(QResizeEvent* event) {
    // Qt holds back the resize event of a hidden window until it is shown, so the constructor's
    // resize does not get here before Grid exists.
    QDialog::resizeEvent(event);
    FitColumns();
}

void TDolgReminder::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Prepare fits the columns while the window is still hidden and the layout may not have given
    // Grid its width, so they are fitted again.
    FitColumns();
}

void TDolgReminder::FitColumns() {
    // The rule's 29 pixels leave room for the frame and a vertical scroll bar.
    const std::vector<int> widths = TOverdueReminder::ColumnWidths(Grid->width());
    // Relies on ColumnWidths giving at least six entries; the index is not checked.
    for (int c = 0; c < 6; ++c) Grid->setColumnWidth(c, widths[size_t(c)]);
}

void TDolgReminder::FillGrid() {
    if (!reminder) return;
    const auto& lines = reminder->Lines;
    Grid->setRowCount(int(lines.size()));
    for (int r = 0; r < int(lines.size()); ++r) {
        const TReminderLine& line = lines[size_t(r)];
        // The order is tied to the column numbers elsewhere: days must land in column 4, which the
        // delegate aligns right, and mail in column 5, which btEmailClick rewrites.
        const std::string* texts[] = {&line.baseName, &line.borrower, &line.item, &line.days, &line.mail};
        for (int c = 1; c <= 5; ++c) Grid->setItem(r, c, new QTableWidgetItem(CellText(*texts[c - 1])));
    }
    ShowMarks();
}

void TDolgReminder::ShowMarks() {
    if (!reminder) return;
    const QIcon mark(QPixmap::fromImage(MarkPicture(TMark::Row)));
    const QColor back = MarkBackground(TMark::Row);
    for (int r = 0; r < Grid->rowCount() && size_t(r) < reminder->Lines.size(); ++r) {
        // A fresh item replaces the old one, which the table deletes, so a cleared mark leaves no
        // text, icon or background behind.
        auto* item = new QTableWidgetItem;
        if (reminder->Lines[size_t(r)].marked) {
            item->setText(QStringLiteral(">"));
            item->setIcon(mark);
            if (back.alpha() > 0) item->setBackground(back);
        }
        Grid->setItem(r, 0, item);
    }
    // Each change of marks ends in this method, which keeps the button in step with them.
    btEmail->setEnabled(reminder->MailEnabled());
}

void TDolgReminder::CellClicked(int row, int column) {
    // A click in another column only selects the line.
    if (column != 0 || !reminder) return;
    reminder->ToggleMark(row);
    ShowMarks();
}

void TDolgReminder::btEmailClick() {
    if (!reminder) return;
    reminder->SendMails(ui, clock);
    // Addresses typed in for this run show in their lines.
    for (int r = 0; r < Grid->rowCount() && size_t(r) < reminder->Lines.size(); ++r)
        Grid->setItem(r, 5, new QTableWidgetItem(CellText(reminder->Lines[size_t(r)].mail)));
    // Sending may have changed marks or what can still be mailed, so both are read again.
    ShowMarks();
    // Another window may have come to the front while mails were sent, so the form brings itself
    // back.
    raise();
    activateWindow();
}

} // namespace orvisto
