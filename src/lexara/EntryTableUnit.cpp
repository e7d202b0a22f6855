/*
 * Shows the language editor's entries as a two-column table that can be edited in place. The model
 * keeps no copy: it reads from and writes to the editor, which the delegate and the header also
 * consult for painting. A keystroke goes from the line edit through commitData to setData and the
 * editor; a changed text is announced by dataChanged and edited. The view then refreshes the open
 * line edit, which leaves equal text alone, so the round ends there.
 */
#include "lexara/EntryTableUnit.h"

#include "lexara/LanguageEditor.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>

#include <limits>

namespace orvisto::lexara {

namespace {

// Splits a number laid out as 0xRRGGBB: 0xFF8000 gives 255, 128, 0. Bits above these are ignored.
QColor Rgb(uint32_t rgb) {
    return QColor(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
}

QColor Background(TCellColour colour, const QPalette& palette) {
    switch (colour) {
    case TCellColour::Grid:
        return palette.color(QPalette::Base);
    case TCellColour::Pink:
        return Rgb(kPink);
    case TCellColour::FixedGrey:
        return Rgb(kFixedGrey);
    case TCellColour::ButtonFace:
        return palette.color(QPalette::Button);
    case TCellColour::Navy:
        return Rgb(kNavy);
    case TCellColour::LightYellow:
        return Rgb(kLightYellow);
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new colour is not handled.
    return palette.color(QPalette::Base);
}

QColor TextColour(TTextColour colour, const QPalette& palette) {
    switch (colour) {
    case TTextColour::GridFont:
        return palette.color(QPalette::Text);
    case TTextColour::Blue:
        return Rgb(kBlue);
    case TTextColour::White:
        return Qt::white;
    }
    return palette.color(QPalette::Text);
}

} // namespace

TEntryTableModel::TEntryTableModel(TLanguageEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), editor(editor) {}

int TEntryTableModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(editor.Entries().size());
}

int TEntryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant TEntryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= editor.Entries().size()) return {};
    // Display and editing get the same text; other roles are left to the view's defaults.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const TLangEntry& entry = editor.Entries()[size_t(index.row())];
    return QString::fromStdString(index.column() == 0 ? entry.MasterText : entry.NewText);
}

bool TEntryTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The flags also turn down an invalid index or a row past the end, so the entry accesses below
    // need no check of their own.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    // A copy, because the call below may change the entry. Comparing the stored texts, not the
    // typed value, keeps the signals for real changes.
    const std::string before = editor.Entries()[size_t(index.row())].NewText;
    editor.SetNewText(size_t(index.row()), value.toString().toStdString());
    if (editor.Entries()[size_t(index.row())].NewText != before) {
        emit dataChanged(index, index);
        emit edited();
    }
    return true;
}

QVariant TEntryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromUtf8(section == 0 ? texts::kMasterTitle : texts::kNewTitle);
}

Qt::ItemFlags TEntryTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || size_t(index.row()) >= editor.Entries().size()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // MainTableGetEditText: heading rows and the master column are never edited.
    if (index.column() == 1 && editor.EditorShown() && !editor.Entries()[size_t(index.row())].IsHeading())
        flags |= Qt::ItemIsEditable;
    return flags;
}

void TEntryTableModel::Reload() {
    beginResetModel();
    endResetModel();
}

// The core decides on colours, weight and text; this only draws them. A cell with paint unset is
// left untouched.
void PaintEntryCell(QPainter& painter, const QRect& rect, const TEntryCellPaint& paint, const QFont& font,
                    const QPalette& palette) {
    if (!paint.paint) return;
    // Pen and font are changed below and must not leak into the next cell the view paints with the
    // same painter.
    painter.save();
    painter.fillRect(rect, Background(paint.background, palette));
    // The black frame: each cell draws its right and bottom edge, the first column and row their
    // left and top edge through the view's frame.
    painter.setPen(Qt::black);
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    if (!paint.text.empty()) {
        QFont cellFont = font;
        cellFont.setBold(paint.bold);
        painter.setFont(cellFont);
        painter.setPen(TextColour(paint.textColour, palette));
        // Measured with the font that draws the text, bold included, since bold text runs wider.
        const QFontMetrics metrics(cellFont);
        const std::string fitted = FitEntryText(paint.text, rect.width(), [&metrics](std::string_view text) {
            return metrics.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
        });
        const QRect textRect(rect.left() + 2, rect.top() + 2, rect.width() - 4, rect.height() - 2);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         QString::fromStdString(fitted));
    }
    painter.restore();
}

TEntryCellDelegate::TEntryCellDelegate(TLanguageEditor& editor, QObject* parent)
    : QStyledItemDelegate(parent), editor(editor) {}

void TEntryCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    const TEntryCellPaint cell =
        EntryCellPaint(editor.Entries(), size_t(index.row()) + 1, index.column(), selected, highlight);
    PaintEntryCell(*painter, option.rect, cell, option.font, option.palette);
}

QWidget* TEntryCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex&) const {
    auto* line = new QLineEdit(parent);
    line->setObjectName(QStringLiteral("CellEditor"));
    line->setFrame(false);
    // A value has no length limit; the line edit's own limit would cut a long one.
    line->setMaxLength(std::numeric_limits<int>::max());
    // createEditor is const, but emitting commitData needs a non-const delegate.
    auto* self = const_cast<TEntryCellDelegate*>(this);
    // textEdited fires for the user's typing and not for setText, so filling the editor does not
    // commit back to the model.
    connect(line, &QLineEdit::textEdited, self, [self, line] { emit self->commitData(line); });
    return line;
}

void TEntryCellDelegate::setEditorData(QWidget* editorWidget, const QModelIndex& index) const {
    // Each keystroke reaches the model at once; setting the same text again would move the cursor.
    auto* line = qobject_cast<QLineEdit*>(editorWidget);
    const QString text = index.data(Qt::EditRole).toString();
    if (line && line->text() != text) line->setText(text);
}

TEntryTableHeader::TEntryTableHeader(TLanguageEditor& editor, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), editor(editor) {
    setSectionsClickable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setHighlightSections(false);
}

// Measured in bold so that a bold title fits; a font 14 pixels high gives a row of 20.
QSize TEntryTableHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    QFont bold = font();
    bold.setBold(true);
    size.setHeight(QFontMetrics(bold).height() + 6);
    return size;
}

void TEntryTableHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // Grid row 0 is the title row, painted with selection and highlighting off.
    const TEntryCellPaint cell = EntryCellPaint(editor.Entries(), 0, logicalIndex, false, false);
    PaintEntryCell(*painter, rect, cell, font(), palette());
}

} // namespace orvisto::lexara
