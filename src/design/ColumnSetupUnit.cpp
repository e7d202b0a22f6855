/*
 * Builds the modal window and ties its widgets to a TColumnSetup that the caller owns and that
 * holds the order, the shown flags and the selection. Run attaches the state through Prepare,
 * waits in exec and detaches it again. A press of a move button changes the state first, and
 * Refill then rebuilds the list from it, so a list row number equals the display position from 0.
 * The filling flag keeps the signals raised by such a rebuild from being taken for the user's own
 * changes.
 */
#include "design/ColumnSetupUnit.h"

#include "settings/Skins.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvisto {

TColumnSetupForm::TColumnSetupForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ColumnSetupForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    TableHeader = new QLabel(this);
    TableHeader->setObjectName(QStringLiteral("TableHeader"));
    TableHeader->setWordWrap(true);
    Columns = new QListWidget(this);
    Columns->setObjectName(QStringLiteral("Columns"));
    btOk = new QPushButton(this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btUp = new QPushButton(this);
    btUp->setObjectName(QStringLiteral("btUp"));
    btDown = new QPushButton(this);
    btDown->setObjectName(QStringLiteral("btDown"));
    // Without auto-default, Enter pressed while one of these has the focus still goes to btOk, the
    // default button.
    for (QPushButton* b : {btCancel, btUp, btDown}) b->setAutoDefault(false);

    // The wrapped header above the grid in a box of its own, which gives it the height of its lines.
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(TableHeader);
    auto* grid = new QGridLayout;
    outer->addLayout(grid, 1);
    grid->addWidget(Columns, 1, 0, 4, 1);
    grid->addWidget(btUp, 1, 1);
    grid->addWidget(btDown, 2, 1);
    // Row 3 takes the spare height, so the two move buttons stay together at the top beside the
    // list.
    grid->setRowStretch(3, 1);
    grid->addWidget(btOk, 5, 0, Qt::AlignRight);
    grid->addWidget(btCancel, 5, 1);
    setFixedSize(380, 360);

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btUp, &QPushButton::clicked, this, [this] {
        layout->MoveUp();
        Refill();
    });
    connect(btDown, &QPushButton::clicked, this, [this] {
        layout->MoveDown();
        Refill();
    });
    // Clearing and refilling the list also moves the current row; the guard keeps those moves from
    // overwriting Selected before Refill has read it.
    connect(Columns, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling || !layout) return;
        layout->Select(row);
        UpdateButtons();
    });
    connect(Columns, &QListWidget::itemChanged, this, &TColumnSetupForm::ItemChanged);
}

void TColumnSetupForm::Refill() {
    filling = true;
    Columns->clear();
    for (int p = 0; p < layout->Count(); ++p) {
        auto* item = new QListWidgetItem(WidgetText(layout->ItemText(p)), Columns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(layout->ItemChecked(p) ? Qt::Checked : Qt::Unchecked);
    }
    Columns->setCurrentRow(layout->Selected);
    filling = false;
    UpdateButtons();
}

void TColumnSetupForm::UpdateButtons() {
    btUp->setEnabled(layout && layout->UpEnabled());
    btDown->setEnabled(layout && layout->DownEnabled());
}

void TColumnSetupForm::ItemChanged(QListWidgetItem* item) {
    if (filling || !layout) return;
    const int p = Columns->row(item);
    // A false result means the last shown column was about to be hidden; the rebuild puts its
    // check mark back.
    if (!layout->SetChecked(p, item->checkState() == Qt::Checked)) Refill();
}

// The window keeps a pointer to l after this returns, so l must live as long as the window is in
// use; Run drops the pointer after exec.
void TColumnSetupForm::Prepare(TColumnSetup& l) {
    layout = &l;
    setWindowTitle(WidgetText(LangText("ColumnConfigFormCaption")));
    TableHeader->setText(WidgetText(LangText("ColumnConfigTableHeader")));
    // Qualified because the member named layout hides QWidget::layout().
    QWidget::layout()->activate(); // the header's lines for this language
    btOk->setText(WidgetText(LangText("ButtonOk")));
    btCancel->setText(WidgetText(LangText("ButtonCancel")));
    btUp->setText(WidgetText(LangText("MoveUpBtn")));
    btDown->setText(WidgetText(LangText("MoveDownBtn")));
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    btCancel->setIcon(glyph(kButtonCancel));
    btUp->setIcon(glyph(kButtonMoveUp));
    btDown->setIcon(glyph(kButtonMoveDown));
    Refill();
}

bool TColumnSetupForm::Run(TColumnSetup& l) {
    Prepare(l);
    const bool ok = exec() == QDialog::Accepted;
    layout = nullptr;
    return ok;
}

} // namespace orvisto
