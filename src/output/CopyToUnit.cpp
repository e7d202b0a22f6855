/*
 * Shows a column mapping as a modal form and writes the user's choices back into it. The
 * constructor builds the fixed widgets once; Prepare fills in the texts and makes one row, a label
 * and a drop-down list, per source column. Run prepares the form, shows it and drops the rows
 * again, so one form can serve several mappings in turn. On OK the selected indexes go into the
 * mapping's Chosen, and its Accept decides whether the form closes.
 */
#include "output/CopyToUnit.h"

#include "output/CopyRecords.h"
#include "settings/Skins.h"
#include "storage/BaseModel.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvisto {

TCopyToForm::TCopyToForm(TUserInterface& ui, QWidget* parent) : QDialog(parent), ui(ui) {
    setObjectName(QStringLiteral("CopyToForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    SName = new QLabel(this);
    SName->setObjectName(QStringLiteral("SName"));
    dName = new QLabel(this);
    dName->setObjectName(QStringLiteral("dName"));
    QFont bold = SName->font();
    bold.setBold(true);
    SName->setFont(bold);
    dName->setFont(bold);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scBoxArea"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    scBox = new QWidget;
    scBox->setObjectName(QStringLiteral("scBox"));
    new QGridLayout(scBox);
    scroll->setWidget(scBox);
    scroll->setMinimumHeight(160);

    btOk = new QPushButton(this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = new QPushButton(this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btOk->setDefault(true);
    // Keeps Cancel from becoming the default button when it gets the focus.
    btCancel->setAutoDefault(false);

    // The source's name, the target's with its sentence, then the instruction over the lists.
    auto* names = new QVBoxLayout;
    names->addWidget(SName);
    names->addWidget(Label1);
    names->addWidget(dName);
    names->addWidget(Label2);
    Label1->setWordWrap(true);
    Label2->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(names);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    resize(300, 360);

    // OK does not lead straight to accept: btOkClick has to be able to keep the form open.
    connect(btOk, &QPushButton::clicked, this, &TCopyToForm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Deleting a widget also takes it out of its parent and the grid. Clearing both vectors leaves no
// dangling pointers, so a second call does nothing.
void TCopyToForm::FreeColumns() {
    for (QComboBox* box : ColumnChoice) delete box;
    for (QLabel* label : columnLabels) delete label;
    ColumnChoice.clear();
    columnLabels.clear();
}

// Keeps only a pointer to d, which must stay alive while the form can still be clicked.
void TCopyToForm::Prepare(TCopyToDialog& d) {
    dialog = &d;
    FreeColumns();
    setWindowTitle(WidgetText(d.Caption()));
    Label1->setText(WidgetText(d.TargetLabel()));
    Label2->setText(WidgetText(LangText("CopyToTableLabel")));
    SName->setText(QString::fromStdString(d.source.name));
    dName->setText(QString::fromStdString(d.target.name));
    btOk->setText(WidgetText(LangText("ButtonOk")));
    btCancel->setText(WidgetText(LangText("ButtonCancel")));
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    btCancel->setIcon(glyph(kButtonCancel));

    auto* grid = static_cast<QGridLayout*>(scBox->layout());
    for (size_t i = 0; i < d.Candidates.size(); ++i) {
        auto* label = new QLabel(scBox);
        const QString name = QString::fromStdString(d.SourceColumnName(int(i)));
        label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, 96));
        label->setToolTip(name);
        auto* box = new QComboBox(scBox);
        box->setObjectName(QStringLiteral("ColumnChoice%1").arg(i));
        box->setFixedWidth(129);
        // Entries go in unsorted and none is skipped, so an index in the box is also an index in
        // Candidates[i]. With candidates -1, 4, 7, index 2 means target column 7.
        for (const int candidate : d.Candidates[i]) {
            const QString text = QString::fromStdString(d.CandidateText(candidate));
            box->addItem(text);
            box->setItemData(box->count() - 1, text, Qt::ToolTipRole);
        }
        box->setCurrentIndex(d.Chosen[i]);
        // The box keeps its width; its list opens as wide as its longest name, and the chosen name
        // shows whole in the box's tip.
        box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 8);
        // The selection was made before the connection below exists, so the first tip is set by
        // hand.
        box->setToolTip(box->currentText());
        connect(box, &QComboBox::currentTextChanged, box, &QComboBox::setToolTip);
        grid->addWidget(label, int(i), 0);
        grid->addWidget(box, int(i), 1);
        columnLabels.push_back(label);
        ColumnChoice.push_back(box);
    }
    grid->setRowStretch(int(d.Candidates.size()), 1);
}

bool TCopyToForm::Run(TCopyToDialog& d) {
    Prepare(d);
    const bool ok = exec() == QDialog::Accepted;
    FreeColumns();
    dialog = nullptr;
    return ok;
}

// Box i belongs to source column i. An empty list gives -1, nothing chosen. The choices are stored
// before Accept and stay in Chosen even if it refuses them and the user then cancels.
void TCopyToForm::btOkClick() {
    if (!dialog) return;
    for (size_t i = 0; i < ColumnChoice.size(); ++i) dialog->Chosen[i] = ColumnChoice[i]->currentIndex();
    if (dialog->Accept(ui)) accept();
}

} // namespace orvisto
