/*
 * Shows one record in a modal dialog and passes the user's input to a TRecordEditor, which holds
 * the data and does the saving. Run() lends that editor to the form for one exec(), and
 * ShowEditor() fills the widgets from it. Table cells, owner and pictures write to the editor as
 * they change, while names, carrier and description stay in their widgets until Gather() copies
 * them. Gather() therefore has to run before the editor saves or compares. The two delegates paint
 * and edit cells straight from the editor's lists, not from the table items. Outside Run() the
 * editor pointer is null, and delayed calls check it.
 */
#include "records/RecordEditUnit.h"

#include "records/RecordEditor.h"
#include "records/RecordPictures.h"
#include "settings/FormPlacement.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace orvisto {

namespace {

// showEvent() reads the placement and hideEvent() writes it under this one name, so changing it
// would drop the placements users already have.
constexpr char kPlacementSection[] = "RecordEditorFormMetrics";

// Returns the same pointer with its own type, so a widget can be created, named and stored in one
// expression. The name is what findChild() and style sheets go by.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Decodes UTF-8, the reverse of the toStdString() calls in Gather() and CommitValue(), so text
// that is not edited comes back the same.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QLabel* CaptionPanel(QWidget* parent, const char* name) {
    auto* label = named(new QLabel(parent), name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    // The table below lines up with this width too: FitColumns() takes its names column from
    // CaptionCarrier.
    label->setMinimumWidth(150);
    label->setContentsMargins(4, 2, 4, 2);
    return label;
}

} // namespace

// The value cells: an editor that suits the column's type, and the cells painted as the list is.
class TFieldDelegate : public QStyledItemDelegate {
public:
    // The form is the delegate's Qt parent as well as its reference, so the delegate goes when the
    // form goes and the reference does not dangle.
    explicit TFieldDelegate(TRecordEdit& form) : QStyledItemDelegate(&form), form(form) {}

    // Ctrl+Enter in a cell editor hands the cell's text back and is OK, as everywhere in the window;
    // a plain Enter only commits the cell.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & Qt::ControlModifier)) {
                // Order matters: commitData makes the view call setModelData(), so the value is in
                // the TRecordEditor before the cell editor is closed and before OK runs.
                emit commitData(widget);
                emit closeEditor(widget, QAbstractItemDelegate::NoHint);
                // Queued, so OK runs only after this key event has been dealt with. Saving may
                // close the window, which should not happen while the cell editor is still
                // handling its own key.
                QMetaObject::invokeMethod(
                    &form, [form = &form] { form->btOkClick(); }, Qt::QueuedConnection);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        TRecordEditor* e = form.editor;
        const int j = index.row();
        // Column 0 holds captions, and an empty table still has one blank row with no field behind
        // it. Neither gets an editor.
        if (!e || index.column() != 1 || j < 0 || size_t(j) >= e->FieldValues.size()) return nullptr;
        switch (e->EditorOf(j)) {
        // A dictionary value is picked in a chooser, which ValueCellActivated() opens, so there is
        // no editing in place.
        case TCellEditor::Dictionary:
            return nullptr;
        case TCellEditor::YesNo: {
            auto* box = new QComboBox(parent);
            // The order is fixed: setEditorData() selects index 0 for a stored "1" and index 1 for
            // anything else.
            box->addItem(WidgetText(LangText("FieldChecked")));
            box->addItem(WidgetText(LangText("FieldNonChecked")));
            return box;
        }
        default: {
            auto* line = new QLineEdit(parent);
            line->setFrame(false);
            if (e->EditorOf(j) == TCellEditor::Digits)
                line->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
            const std::string mask = e->InputMask(j);
            // Set here, before setEditorData() puts the value in, so the text is fitted to the
            // mask from the start.
            if (!mask.empty()) line->setInputMask(Q(mask));
            return line;
        }
        }
    }
    // Loads the stored value from FieldValues, not the text of the table item, because the item
    // shows CellText(), which may be worded differently. For a yes/no field, "1" selects the first
    // entry; an empty string or any other value selects the second.
    void setEditorData(QWidget* widget, const QModelIndex& index) const override {
        TRecordEditor* e = form.editor;
        if (!e || size_t(index.row()) >= e->FieldValues.size()) return;
        if (auto* box = qobject_cast<QComboBox*>(widget))
            box->setCurrentIndex(e->FieldValues[size_t(index.row())].second == "1" ? 0 : 1);
        else if (auto* line = qobject_cast<QLineEdit*>(widget))
            line->setText(Q(e->FieldValues[size_t(index.row())].second));
    }
    // A yes/no box hands over the wording the user sees, not the "1" that setEditorData() compares
    // with, so CommitCell() receives translated text.
    void setModelData(QWidget* widget, QAbstractItemModel*, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(widget))
            form.CommitValue(index.row(), box->currentText());
        else if (auto* line = qobject_cast<QLineEdit*>(widget))
            form.CommitValue(index.row(), line->text());
    }
    // Paints the whole cell without calling the base class, so the colours come from the setup and
    // no style highlight or focus frame is added. Column 0 is tested first, so a caption keeps its
    // header colours whatever the selection.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const TSetup& s = Setup();
        const bool selected = option.state & QStyle::State_Selected;
        QColor back = ResolveColor(s.TableBackGround), fore = ResolveColor(s.TableFont);
        QFont font = option.font;
        if (index.column() == 0) {
            back = ResolveColor(s.TableHeaderBackGround);
            fore = ResolveColor(s.TableHeaderFont);
            font.setBold(true);
        } else if (selected) {
            back = ResolveColor(s.TableSelectedBackGround);
            fore = ResolveColor(s.TableSelectedFont);
            font.setBold(true);
        }
        painter->save();
        painter->fillRect(option.rect, back);
        const QString text = index.data().toString();
        if (!text.isEmpty()) {
            painter->setFont(font);
            painter->setPen(fore);
            // The text has 2 pixels of margin on each side, hence the 4 in the elided width: a
            // cell 100 pixels wide leaves 96 for text, and longer text ends in an ellipsis.
            painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(font).elidedText(text, Qt::ElideRight, option.rect.width() - 4));
        }
        painter->restore();
    }

private:
    TRecordEdit& form;
};

// The picture cells: white with a black frame, the picture stretched inside.
class TPictureDelegate : public QStyledItemDelegate {
public:
    explicit TPictureDelegate(TRecordEdit& form) : QStyledItemDelegate(&form), form(form) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect,
                          selected ? ResolveColor(Setup().TableSelectedBackGround) : QColor(Qt::white));
        painter->setPen(Qt::black);
        // A one-pixel pen draws a rectangle's right and bottom edges just outside its size, so one
        // pixel is taken off to keep the frame within the cell.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        // A cell of 150 by 100 leaves 142 by 92 for the picture. In a very small cell the result
        // can be empty, and then nothing is loaded or drawn.
        const QRect inner = option.rect.adjusted(4, 4, -4, -4);
        if (inner.width() > 0 && inner.height() > 0) {
            const QPixmap& picture = form.ScaledPicture(index.row(), inner.size());
            if (!picture.isNull()) painter->drawPixmap(inner.topLeft(), picture);
        }
        painter->restore();
    }

private:
    TRecordEdit& form;
};

// Builds the widgets and connections once. Nothing here depends on a record: captions, icons and
// colours are set by ApplyTexts() and contents by ShowEditor() on every Run(), so one form can
// serve many records.
TRecordEdit::TRecordEdit(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RecordEdit"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(700, 560);

    CaptionName1 = CaptionPanel(this, "CaptionName1");
    CaptionName2 = CaptionPanel(this, "CaptionName2");
    CaptionCarrier = CaptionPanel(this, "CaptionCarrier");
    FirstName = named(new QLineEdit(this), "FirstName");
    SecondName = named(new QLineEdit(this), "SecondName");
    CarrierNumber = named(new QLineEdit(this), "CarrierNumber");
    // The user changes the number only with the two arrow buttons, which leave the counting to the
    // editor.
    CarrierNumber->setReadOnly(true);
    CarrierNumber->setFixedWidth(36);
    CarrierNumber->setAlignment(Qt::AlignCenter);
    CarrierUp = named(new QToolButton(this), "CarrierUp");
    CarrierDown = named(new QToolButton(this), "CarrierDown");
    CarrierUp->setArrowType(Qt::UpArrow);
    CarrierDown->setArrowType(Qt::DownArrow);
    CarrierList = named(new QComboBox(this), "CarrierList");
    CarrierList->setEditable(false);

    fieldsGrid = named(new QTableWidget(this), "FieldsGrid");
    fieldsGrid->setColumnCount(2);
    fieldsGrid->horizontalHeader()->hide();
    fieldsGrid->verticalHeader()->hide();
    fieldsGrid->verticalHeader()->setDefaultSectionSize(19);
    fieldsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double click is left out on purpose. It arrives through cellDoubleClicked, because a yes/no
    // cell toggles and a dictionary cell opens its chooser instead of editing in place.
    fieldsGrid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    fieldsGrid->setItemDelegate(new TFieldDelegate(*this));
    fieldsGrid->installEventFilter(this);
    // Tab moves on to the next control, as in the other windows; the arrows move between cells.
    fieldsGrid->setTabKeyNavigation(false);

    CDInfoBox = named(new QGroupBox(this), "CDInfoBox");
    Description = named(new QPlainTextEdit(CDInfoBox), "Description");
    Description->setTabChangesFocus(true);
    (new QVBoxLayout(CDInfoBox))->addWidget(Description);

    OwnerBox = named(new QGroupBox(this), "OwnerBox");
    OwnerChecker = named(new QCheckBox(OwnerBox), "OwnerChecker");
    OwnerNameTitle = named(new QLabel(OwnerBox), "OwnerNameTitle");
    OwnerName = named(new QLineEdit(OwnerBox), "OwnerName");
    OwnerName->setReadOnly(true);
    OwnerButton = named(new QToolButton(OwnerBox), "OwnerButton");
    OwnerButton->setText(QStringLiteral("..."));
    auto* ownerLayout = new QHBoxLayout(OwnerBox);
    ownerLayout->addWidget(OwnerChecker);
    ownerLayout->addSpacing(12);
    ownerLayout->addWidget(OwnerNameTitle);
    ownerLayout->addWidget(OwnerName, 1);
    ownerLayout->addWidget(OwnerButton);

    ImagesBox = named(new QGroupBox(this), "ImagesBox");
    AddImage = named(new QPushButton(ImagesBox), "AddImage");
    DeleteImage = named(new QPushButton(ImagesBox), "DeleteImage");
    imgGrid = named(new QTableWidget(ImagesBox), "ImgGrid");
    imgGrid->setColumnCount(1);
    imgGrid->horizontalHeader()->hide();
    imgGrid->verticalHeader()->hide();
    imgGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    imgGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    imgGrid->setTabKeyNavigation(false);
    imgGrid->setItemDelegate(new TPictureDelegate(*this));
    imgGrid->setMinimumWidth(150);
    auto* imageButtons = new QHBoxLayout;
    imageButtons->addWidget(AddImage);
    imageButtons->addWidget(DeleteImage);
    auto* imageLayout = new QVBoxLayout(ImagesBox);
    imageLayout->addLayout(imageButtons);
    imageLayout->addWidget(imgGrid, 1);
    // Image files dropped from a file manager, and images pasted with Ctrl+V.
    imgGrid->setAcceptDrops(true);
    imgGrid->viewport()->setAcceptDrops(true);
    // An item view receives drags on its viewport but key presses on the view itself, so the
    // filter has to sit on both for dropping and pasting to work.
    imgGrid->viewport()->installEventFilter(this);
    imgGrid->installEventFilter(this);
    Description->installEventFilter(this);

    btOk = named(new QPushButton(this), "btOk");
    btCancel = named(new QPushButton(this), "btCancel");
    // Push buttons in a QDialog are auto-default unless told otherwise, and a plain Enter in a
    // name field would then press one of them. That is why all four have it switched off.
    btOk->setAutoDefault(false);
    btCancel->setAutoDefault(false);
    for (QPushButton* b : {AddImage, DeleteImage}) b->setAutoDefault(false);

    auto* names = new QGridLayout;
    names->addWidget(CaptionName1, 0, 0);
    // The name fields span columns 1 to 4, which the carrier row shares out among number, arrows
    // and list. Only column 4 stretches, so the number and the arrows keep their size.
    names->addWidget(FirstName, 0, 1, 1, 4);
    names->addWidget(CaptionName2, 1, 0);
    names->addWidget(SecondName, 1, 1, 1, 4);
    names->addWidget(CaptionCarrier, 2, 0);
    names->addWidget(CarrierNumber, 2, 1);
    auto* spin = new QVBoxLayout;
    spin->setSpacing(0);
    CarrierUp->setFixedSize(16, 11);
    CarrierDown->setFixedSize(16, 11);
    spin->addWidget(CarrierUp);
    spin->addWidget(CarrierDown);
    names->addLayout(spin, 2, 2);
    names->addWidget(CarrierList, 2, 3, 1, 2);
    names->setColumnStretch(4, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(names);
    left->addWidget(fieldsGrid, 3);
    left->addWidget(CDInfoBox, 2);
    left->addWidget(OwnerBox);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* right = new QVBoxLayout;
    right->addWidget(ImagesBox, 1);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 1);

    connect(btOk, &QPushButton::clicked, this, &TRecordEdit::btOkClick);
    // Ctrl+Enter is OK from every field; the focus moves to OK first, so an open cell editor hands
    // its text back as it does for a click.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            btOk->setFocus(Qt::ShortcutFocusReason);
            btOkClick();
        });
    }
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(AddImage, &QPushButton::clicked, this, &TRecordEdit::AddImageClick);
    connect(DeleteImage, &QPushButton::clicked, this, &TRecordEdit::DeleteImageClick);
    connect(CarrierUp, &QToolButton::clicked, this, [this] {
        // The number makes a round trip: the shown text goes to the editor, the editor steps it,
        // and the result is shown again. Without the first step the editor would count from the
        // value it last held.
        editor->carrierNumber = CarrierNumber->text().toStdString();
        editor->CarrierUp();
        CarrierNumber->setText(Q(editor->carrierNumber));
    });
    connect(CarrierDown, &QToolButton::clicked, this, [this] {
        editor->carrierNumber = CarrierNumber->text().toStdString();
        editor->CarrierDown();
        CarrierNumber->setText(Q(editor->carrierNumber));
    });
    connect(fieldsGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == 1) ValueCellActivated(row);
    });
    // toggled also fires when ShowOwner() sets the box from code. ownerGuard marks that case, so
    // showing a record is not taken for a user's change. After a real click ShowOwner() runs
    // again, because the editor has the last word on the owner's state and name.
    connect(OwnerChecker, &QCheckBox::toggled, this, [this](bool checked) {
        OwnerNameTitle->setEnabled(checked);
        OwnerName->setEnabled(checked);
        OwnerButton->setEnabled(checked);
        if (ownerGuard || !editor) return;
        editor->SetOwnerChecked(checked);
        ShowOwner();
    });
    connect(OwnerButton, &QToolButton::clicked, this, [this] {
        editor->ChooseOwner();
        ShowOwner();
    });
}

// Runs at every opening, so a language or colour scheme changed since the last time is picked up
// without rebuilding the window.
void TRecordEdit::ApplyTexts() {
    btOk->setText(ButtonText("ButtonOk"));
    btCancel->setText(ButtonText("ButtonCancel"));
    CDInfoBox->setTitle(WidgetText(" " + LangText("CDInfoBoxName") + " "));
    OwnerChecker->setText(WidgetText(" " + LangText("OwnerCheckerName") + " "));
    ImagesBox->setTitle(WidgetText(" " + LangText("ImagesBoxName") + " "));
    OwnerNameTitle->setText(WidgetText(LangText("OwnerNameTitle")));
    if (editor) setWindowTitle(WidgetText(editor->Caption()));
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    btCancel->setIcon(glyph(kButtonCancel));
    AddImage->setIcon(glyph(kButtonAdd));
    DeleteImage->setIcon(glyph(kButtonDelete));
    AddImage->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
    DeleteImage->setIconSize(QSize(kButtonPictureSize, kButtonPictureSize));
    const QColor background = ResolveColor(Setup().TableBackGround);
    for (QWidget* w : std::initializer_list<QWidget*>{FirstName, SecondName, CarrierNumber, CarrierList,
                                                      fieldsGrid, OwnerName}) {
        QPalette p = w->palette();
        // Base is the palette role input widgets use for their background. Only that role is
        // replaced; the rest of each palette stays as it was.
        p.setColor(QPalette::Base, background);
        w->setPalette(p);
    }
}

// Blocks until the window closes and returns true only if it was accepted, which btOkClick() does
// after a successful Save(). The caller keeps ownership of e, which must live until this returns.
bool TRecordEdit::Run(TRecordEditor& e) {
    editor = &e;
    // Cached pictures are keyed by path and size only, so a file changed since the last record
    // would otherwise appear in its old form.
    scaled.clear();
    ShowEditor();
    const bool saved = exec() == QDialog::Accepted;
    // Timers and queued calls may still fire after the window has closed. They test this pointer
    // and then do nothing.
    editor = nullptr;
    return saved;
}

// Fills every widget from the editor, so it may run only while one is set. Anything typed but not
// yet gathered is overwritten.
void TRecordEdit::ShowEditor() {
    ApplyTexts();
    CaptionName1->setText(WidgetText(editor->ColumnName(0)));
    CaptionName2->setText(WidgetText(editor->ColumnName(1)));
    CaptionCarrier->setText(WidgetText(editor->ColumnName(2)));
    FirstName->setText(Q(editor->firstName));
    SecondName->setText(Q(editor->secondName));
    CarrierNumber->setText(Q(editor->carrierNumber));
    CarrierList->clear();
    for (const std::string& item : editor->CarrierItems()) CarrierList->addItem(WidgetText(item));
    // Has to follow the refill, since clearing and adding items changes the current index.
    CarrierList->setCurrentIndex(editor->carrierIndex);
    Description->setPlainText(Q(editor->description));
    Description->moveCursor(QTextCursor::Start);
    Description->ensureCursorVisible();
    ShowFields();
    ShowOwner();
    ShowPictures();
    if (fieldsGrid->rowCount() > 0) fieldsGrid->setCurrentCell(0, 1);
    FirstName->setFocus();
}

void TRecordEdit::ShowFields() {
    const auto& fields = editor->FieldValues;
    // A record without extra fields still gets one row. With zero fields, row 0 fails the "real"
    // test below, so it stays blank and can be neither selected nor edited.
    fieldsGrid->setRowCount(std::max<int>(1, int(fields.size())));
    for (int j = 0; j < fieldsGrid->rowCount(); ++j) {
        for (int c = 0; c < 2; ++c) {
            QTableWidgetItem* item = fieldsGrid->item(j, c);
            // Items are made once and reused when the next record is shown. The table owns them
            // and deletes those in rows that setRowCount() removes.
            if (!item) fieldsGrid->setItem(j, c, item = new QTableWidgetItem);
            const bool real = size_t(j) < fields.size();
            item->setText(!real    ? QString()
                          : c == 0 ? WidgetText(fields[size_t(j)].first)
                                   : WidgetText(editor->CellText(j)));
            // Captions are enabled but not selectable. Dictionary values can be selected but not
            // edited, so a key press or F2 does not start an editor in them.
            Qt::ItemFlags flags = Qt::ItemIsEnabled;
            if (c == 1 && real) {
                flags |= Qt::ItemIsSelectable;
                const TCellEditor kind = editor->EditorOf(j);
                if (kind != TCellEditor::Dictionary) flags |= Qt::ItemIsEditable;
            }
            item->setFlags(flags);
        }
    }
    FitColumns();
}

// Brings the owner controls in line with the editor. The enabled states are set here as well as in
// the toggled handler, because toggled does not fire when the box already has the right state.
void TRecordEdit::ShowOwner() {
    ownerGuard = true;
    OwnerChecker->setChecked(editor->ownerChecked);
    ownerGuard = false;
    OwnerName->setText(Q(editor->OwnerName()));
    OwnerNameTitle->setEnabled(editor->ownerChecked);
    OwnerName->setEnabled(editor->ownerChecked);
    OwnerButton->setEnabled(editor->ownerChecked);
}

void TRecordEdit::ShowPictures() {
    const auto& pictures = editor->ShownPictures;
    // Leaves 2 pixels of the viewport free and never goes below 20, so the heights worked out from
    // it stay positive even before the window has its real size.
    const int column = std::max(20, imgGrid->viewport()->width() - 2);
    imgGrid->setColumnWidth(0, column);
    if (pictures.empty()) {
        // The one low row is only a placeholder: ScaledPicture() finds no picture for it and
        // returns an empty pixmap.
        imgGrid->setRowCount(1);
        imgGrid->setRowHeight(0, 12);
    } else {
        imgGrid->setRowCount(int(pictures.size()));
        for (int r = 0; r < int(pictures.size()); ++r) {
            const TShownPicture& p = pictures[size_t(r)];
            // Every picture keeps its proportions at the column's width.
            imgGrid->setRowHeight(r,
                                  std::max(12, int(int64_t(column - 4) * p.height / std::max(1, p.width))));
        }
    }
    DeleteImage->setEnabled(editor->DeletePictureEnabled());
    // The delegate takes pictures from ShownPictures, not from the table's items, so the view does
    // not notice a change by itself and has to be told to repaint.
    imgGrid->viewport()->update();
}

// Returns the picture of a row stretched to exactly this size, reading the file only the first
// time. The reference points into the cache, so use it at once and do not keep it beyond the next
// change there.
const QPixmap& TRecordEdit::ScaledPicture(int row, const QSize& size) {
    // Gives the function something lasting to refer to when there is no editor or no such row.
    static const QPixmap none;
    if (!editor || row < 0 || size_t(row) >= editor->ShownPictures.size()) return none;
    const QString path = Q(editor->ShownPictures[size_t(row)].path);
    // Path and size together, for example "a.jpg|142x101", so a resized column asks for a new
    // scaling while the same size is served from the cache.
    const QString key = path + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height());
    auto it = scaled.find(key);
    if (it == scaled.end()) {
        const QImage image = ReadPicture(path.toStdString());
        // A file that cannot be read is stored as an empty pixmap, so it is not tried again at
        // every repaint. The proportions may be ignored in scaling because ShowPictures() has
        // already chosen the row height to suit them.
        it = scaled.insert(key, image.isNull() ? QPixmap()
                                               : QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio,
                                                                                 Qt::SmoothTransformation)));
    }
    return *it;
}

void TRecordEdit::FitColumns() {
    // The names' column as wide as the caption panels, the values take the rest.
    const int names = std::max(60, CaptionCarrier->width() - 3);
    fieldsGrid->setColumnWidth(0, names);
    fieldsGrid->setColumnWidth(1, std::max(60, fieldsGrid->viewport()->width() - names));
}

void TRecordEdit::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Resize events also come without a record, and ShowPictures() needs the editor. Row heights
    // follow the column width, so they are worked out again here.
    if (editor) {
        FitColumns();
        ShowPictures();
    }
}

void TRecordEdit::showEvent(QShowEvent* event) {
    if (const auto placement = ReadFormPlacement(kPlacementSection, kMinimumWidth, kMinimumHeight))
        setGeometry(*placement);
    QDialog::showEvent(event);
    // The layout has its final widths only once showing is done, so columns and pictures are
    // fitted on the next turn of the event loop. The window may have closed by then, hence the
    // test. onShown runs last and finds everything in place.
    QTimer::singleShot(0, this, [this] {
        if (!editor) return;
        FitColumns();
        ShowPictures();
        if (onShown) onShown(*this);
    });
}

// Hiding happens after OK as well as after cancelling, so the placement is kept either way.
void TRecordEdit::hideEvent(QHideEvent* event) {
    WriteFormPlacement(kPlacementSection, geometry());
    QDialog::hideEvent(event);
}

// Copies only the widgets that do not report changes themselves. Cells, owner and pictures are
// already in the editor through CommitValue(), the owner handlers and the picture methods.
void TRecordEdit::Gather() {
    editor->firstName = FirstName->text().toStdString();
    editor->secondName = SecondName->text().toStdString();
    editor->carrierNumber = CarrierNumber->text().toStdString();
    // An empty list has the current index -1, which becomes 0 here.
    editor->carrierIndex = std::max(0, CarrierList->currentIndex());
    editor->description = Description->toPlainText().toStdString();
}

// Acts on a value cell according to its kind. A key of 0 means a double click, which toggles a
// yes/no value; any other key is handed to the editor to decide the value.
void TRecordEdit::ValueCellActivated(int j, char32_t key) {
    if (!editor || j < 0 || size_t(j) >= editor->FieldValues.size()) return;
    switch (editor->EditorOf(j)) {
    case TCellEditor::Dictionary:
        // The chooser is the editor's own, so it first gets what has been typed in the other
        // fields.
        Gather();
        editor->ChooseDictionary(j);
        break;
    case TCellEditor::YesNo:
        if (key == 0)
            editor->ToggleYesNo(j);
        else
            editor->YesNoKey(j, key);
        break;
    default:
        if (QTableWidgetItem* item = fieldsGrid->item(j, 1)) fieldsGrid->editItem(item);
        // Editing has only just begun here, so there is no new value to show yet. CommitValue()
        // refreshes the cell later.
        return;
    }
    if (QTableWidgetItem* item = fieldsGrid->item(j, 1)) item->setText(WidgetText(editor->CellText(j)));
}

void TRecordEdit::CommitValue(int j, const QString& text) {
    if (!editor) return;
    editor->CommitCell(j, text.toStdString());
    // The cell shows the stored form once the editor has gone.
    QTimer::singleShot(0, this, [this, j] {
        // By now the window may have closed, for example when Ctrl+Enter committed the cell and
        // saved.
        if (!editor) return;
        if (QTableWidgetItem* item = fieldsGrid->item(j, 1)) item->setText(WidgetText(editor->CellText(j)));
    });
}

// Returns the paths of local files in their given order. Web addresses are left out, so a mixed
// drop yields just its files; null data or data without URLs gives an empty list, which callers
// take as "not a file drop".
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    return files;
}

void TRecordEdit::AddDroppedPictures(const std::vector<std::string>& files) {
    if (!editor || files.empty()) return;
    // Redraws only if at least one file was taken. The cache is emptied because a new picture may
    // come under a path already in it.
    if (editor->AddPictures(files) > 0) {
        scaled.clear();
        ShowPictures();
    }
}

void TRecordEdit::PastePicture() {
    if (!editor) return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Files copied in a file manager come as their names; an image as the image itself.
    if (!LocalFiles(data).empty()) {
        AddDroppedPictures(LocalFiles(data));
    } else if (data && data->hasImage() &&
               editor->AddPastedPicture(qvariant_cast<QImage>(data->imageData()))) {
        scaled.clear();
        ShowPictures();
    }
}

// Returns true if the caller may close the window without saving. Gathering comes first, or
// HasChanges() would miss text that is still only in the widgets.
bool TRecordEdit::AskToCloseWithChanges() {
    if (!editor) return true;
    Gather();
    if (!editor->HasChanges()) return true;
    QMessageBox box(QMessageBox::Question, windowTitle(), WidgetText(LangText("MessageRecordChanged")),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("ChangedQuestion"));
    // A hasty Enter then keeps the window open and loses nothing.
    box.setDefaultButton(QMessageBox::Cancel);
    for (const auto& [button, key] :
         {std::pair{QMessageBox::Yes, "ButtonYes"}, std::pair{QMessageBox::No, "ButtonNo"},
          std::pair{QMessageBox::Cancel, "ButtonCancel"}})
        if (const QString text = ButtonText(key); !text.isEmpty()) box.button(button)->setText(text);
    switch (box.exec()) {
    case QMessageBox::Yes:
        btOkClick();
        return false; // OK closes the window when the record could be saved
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TRecordEdit::keyPressEvent(QKeyEvent* event) {
    // Caught before QDialog, which would reject at once without asking. Escape in an open cell
    // editor is used up by its delegate and only ends that edit.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (AskToCloseWithChanges()) reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Sees events before the watched widget does. Returning true uses the event up; everything not
// handled here goes on to the widget.
bool TRecordEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The description takes Ctrl+Enter for itself before any shortcut sees it.
        if (watched == Description && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            btOk->setFocus(Qt::ShortcutFocusReason);
            btOkClick();
            return true;
        }
        if (watched == imgGrid && key->matches(QKeySequence::Paste)) {
            PastePicture();
            return true;
        }
    }
    if (watched == imgGrid->viewport()) {
        // A move must be accepted like the entry, or the view's own handling could refuse the
        // drop. Both event classes derive from QDropEvent, so one cast serves.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            if (!LocalFiles(drag->mimeData()).empty()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> files = LocalFiles(drop->mimeData());
            if (!files.empty()) {
                drop->acceptProposedAction();
                AddDroppedPictures(files);
                return true;
            }
        }
    }
    // Keys reach the grid itself only while no cell editor is open.
    if (watched == fieldsGrid && event->type() == QEvent::KeyPress && editor) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int j = fieldsGrid->currentRow();
        const QString text = key->text();
        // Keys without text, such as the arrows, and control characters below 32, such as Enter
        // with 13, go on to the table, so moving around still works.
        if (j >= 0 && size_t(j) < editor->FieldValues.size() && !text.isEmpty() &&
            text.at(0).unicode() >= 32) {
            const TCellEditor kind = editor->EditorOf(j);
            // A key in a yes/no cell sets the value at once; any key in a dictionary cell opens the chooser.
            if (kind == TCellEditor::YesNo || kind == TCellEditor::Dictionary) {
                // Converting to UCS-4 joins a surrogate pair into one character. The key is not 0
                // here, so a yes/no cell takes the typed key instead of toggling as for a double
                // click.
                ValueCellActivated(j, text.toUcs4().value(0));
                return true;
            }
            // A letter is swallowed so that it does not open an editor that would refuse it. A
            // digit such as 7 passes on and starts the edit.
            if (kind == TCellEditor::Digits && !text.at(0).isDigit()) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The common end of the button, the shortcuts, the cell editors and the question about changes. If
// Save() returns false the window stays open with the input as it was.
void TRecordEdit::btOkClick() {
    if (!editor) return;
    // A cell still being edited has handed its text back when it lost the focus to this button.
    Gather();
    if (editor->Save()) accept();
}

void TRecordEdit::AddImageClick() {
    if (!editor) return;
    if (editor->ChooseAndAddPicture()) {
        scaled.clear();
        ShowPictures();
    }
}

void TRecordEdit::DeleteImageClick() {
    if (!editor) return;
    editor->RemovePicture(imgGrid->currentRow());
    // Rows below the removed one move up, so heights and the delete button are set afresh. The
    // cache can stay, as its entries go by path and not by row.
    ShowPictures();
}

} // namespace orvisto
