#include "lending/DolgReminderUnit.h"

#include "lending/Overdue.h"
#include "settings/FormPlacement.h"
#include "settings/LanguageTexts.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "window/QtUserInterface.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvisto {

namespace {
constexpr char kPlacementSection[] = "DebrReminderFormMetrics";

// Characters below code 32 are shown as blanks.
QString CellText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    for (QChar& ch : shown)
        if (ch.unicode() < 32) ch = QLatin1Char(' ');
    return shown;
}
} // namespace

TDolgReminder::TDolgReminder(TUserInterface& ui, const TClock& clock, QWidget* parent)
    : QDialog(parent), ui(ui), clock(clock) {
    setObjectName(QStringLiteral("DolgReminder"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setProperty("HelpContext", kHelpContext);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(640, 300);

    Grid = new QTableWidget(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumnCount(6);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setHighlightSections(false);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setIconSize(QSize(kMarkHeight, kMarkHeight));
    Grid->setWordWrap(false);
    Grid->setTextElideMode(Qt::ElideRight);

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
    // The title row's mark cell toggles every line.
    connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section != 0 || !this->reminder) return;
        this->reminder->ToggleAll();
        ShowMarks();
    });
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
    QStringList titles{QString()};
    for (int c = 1; c <= 5; ++c) titles << WidgetText(TOverdueReminder::ColumnTitle(c));
    Grid->setHorizontalHeaderLabels(titles);
    QPalette palette = Grid->palette();
    palette.setColor(QPalette::Base, ResolveColor(Setup().TableBackGround));
    Grid->setPalette(palette);

    r.Activate();
    FillGrid();
    FitColumns();
}

void TDolgReminder::Run(TOverdueReminder& r) {
    if (const auto placement = ReadFormPlacement(kPlacementSection, kMinimumWidth, kMinimumHeight))
        setGeometry(*placement);
    Prepare(r);
    exec();
    reminder = nullptr;
}

void TDolgReminder::hideEvent(QHideEvent* event) {
    WriteFormPlacement(kPlacementSection, geometry());
    QDialog::hideEvent(event);
}

void TDolgReminder::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FitColumns();
}

void TDolgReminder::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitColumns();
}

void TDolgReminder::FitColumns() {
    // The rule's 29 pixels leave room for the frame and a vertical scroll bar.
    const std::vector<int> widths = TOverdueReminder::ColumnWidths(Grid->width());
    for (int c = 0; c < 6; ++c) Grid->setColumnWidth(c, widths[size_t(c)]);
}

void TDolgReminder::FillGrid() {
    if (!reminder) return;
    const auto& lines = reminder->Lines;
    Grid->setRowCount(int(lines.size()));
    for (int r = 0; r < int(lines.size()); ++r) {
        const TReminderLine& line = lines[size_t(r)];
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
        auto* item = new QTableWidgetItem;
        if (reminder->Lines[size_t(r)].marked) {
            item->setText(QStringLiteral(">"));
            item->setIcon(mark);
            if (back.alpha() > 0) item->setBackground(back);
        }
        Grid->setItem(r, 0, item);
    }
    btEmail->setEnabled(reminder->MailEnabled());
}

void TDolgReminder::CellClicked(int row, int column) {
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
    ShowMarks();
    raise();
    activateWindow();
}

} // namespace orvisto
