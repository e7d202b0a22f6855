/*
 * Shows a TRecordList as a Qt table and reports mouse and typing back as signals. Model, delegate
 * and header read texts and cell painting from the list whenever Qt asks, so the list must outlive
 * them. Grid rows count the titles as row 0, which makes model row r the grid row r + 1; columns
 * have the same number in both. Mouse handlers let Qt react first and then emit positions in table
 * coordinates, so a listener can treat header and body alike.
 */
#include "window/RecordListUnit.h"

#include "list/RecordList.h"
#include "settings/QtCellPaint.h"
#include "settings/Settings.h"
#include "settings/Skins.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace orvisto {

// ---- Model ------------------------------------------------------------------------------------------

TRecordListModel::TRecordListModel(TRecordList& list, QObject* parent)
    : QAbstractTableModel(parent), list(list) {}

int TRecordListModel::rowCount(const QModelIndex& parent) const {
    // Qt asks for the children of a cell through a valid parent; a flat table has none. A hidden
    // list shows as an empty table.
    if (parent.isValid() || !list.Visible()) return 0;
    // RowCount includes the title row: 5 gives 4 records, and 0 is held at 0 instead of becoming
    // -1.
    return std::max(0, list.RowCount() - 1);
}

int TRecordListModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !list.Visible()) return 0;
    return list.ColumnCount();
}

QVariant TRecordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return QString::fromStdString(list.CellText(index.column(), index.row() + 1));
}

QVariant TRecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromStdString(list.CellText(section, 0));
}

Qt::ItemFlags TRecordListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Announces new contents of one record: grid row 3 refreshes model row 2. The title row and rows
// out of range are ignored. Only dataChanged is sent, so this does not tell the view about added
// or removed rows.
void TRecordListModel::RowChanged(int gridRow) {
    if (gridRow < 1 || gridRow > rowCount() || columnCount() == 0) return;
    emit dataChanged(index(gridRow - 1, 0), index(gridRow - 1, columnCount() - 1));
}

void TRecordListModel::ColumnChanged(int gridCol) {
    if (gridCol < 0 || gridCol >= columnCount() || rowCount() == 0) return;
    emit dataChanged(index(0, gridCol), index(rowCount() - 1, gridCol));
}

// ---- Delegate ---------------------------------------------------------------------------------------

TRecordListDelegate::TRecordListDelegate(TRecordList& list, QObject* parent)
    : QStyledItemDelegate(parent), list(list) {}

void TRecordListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The list decides how a selected cell looks. The base class's paint is not called, so the
    // style adds no highlight or focus frame of its own.
    const bool selected = option.state & QStyle::State_Selected;
    PaintListCell(*painter, option.rect, list.CellPaint(index.column(), index.row() + 1, selected),
                  option.font);
}

QSize TRecordListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return QSize(list.ColumnWidth(index.column()), kDefaultRowHeight);
}

// ---- Header -----------------------------------------------------------------------------------------

TRecordHeader::TRecordHeader(TRecordList& list, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), list(list) {
    setObjectName(QStringLiteral("MainTableHeader"));
    // Clicks are the list's own (marking, sorting); the header only paints and resizes.
    setSectionsClickable(false);
    // With a fixed order the logical index of a section is also its place in the row, so it can be
    // handed to the list as the column number.
    setSectionsMovable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultSectionSize(kDefaultColWidth);
    setMinimumSectionSize(6);
    // Without tracking, Qt sends move events only while a button is held, and moved would stay
    // silent during plain hovering.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

QPoint TRecordHeader::ToTable(QPoint viewportPos) const {
    // Positions are given relative to the table that holds the header, so they compare directly
    // with those of TMainTable; without a parent they stay in header coordinates.
    const QWidget* table = parentWidget();
    return table ? viewport()->mapTo(table, viewportPos) : viewportPos;
}

void TRecordHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    PaintListCell(*painter, rect, list.CellPaint(logicalIndex, 0, false), font());
}

void TRecordHeader::mousePressEvent(QMouseEvent* event) {
    QHeaderView::mousePressEvent(event);
    emit pressed(ToTable(event->position().toPoint()), event->button());
}

void TRecordHeader::mouseReleaseEvent(QMouseEvent* event) {
    // The header finishes a resize first; the list then decides whether this was a click.
    QHeaderView::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    // The section is -1 when the release falls beyond the last column.
    emit released(event->button(), logicalIndexAt(at.x()), ToTable(at));
}

void TRecordHeader::mouseMoveEvent(QMouseEvent* event) {
    QHeaderView::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    emit moved(ToTable(at), logicalIndexAt(at.x()));
}

bool TRecordHeader::viewportEvent(QEvent* event) {
    // Hints over the list are the main window's (they depend on the settings), not the model's.
    if (event->type() == QEvent::ToolTip) return true;
    return QHeaderView::viewportEvent(event);
}

// ---- View -------------------------------------------------------------------------------------------

TMainTable::TMainTable(TRecordList& list, QWidget* parent) : QTableView(parent), list(list) {
    setObjectName(QStringLiteral("MainTable"));
    listModel = new TRecordListModel(list, this);
    header = new TRecordHeader(list, this);
    setHorizontalHeader(header);
    setModel(listModel);
    setItemDelegate(new TRecordListDelegate(list, this));

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Allows the smallest height that SetRowHeight can set, 1 pixel.
    verticalHeader()->setMinimumSectionSize(1);
    setShowGrid(false); // the cells draw their own lines
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAutoScroll(true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Uses header, so it has to come after the header is created.
    SetRowHeight(kDefaultRowHeight);
}

void TMainTable::SetRowHeight(int height) {
    rowHeight = std::max(1, height);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    header->setFixedHeight(rowHeight);
}

QPoint TMainTable::ToTable(QPoint viewportPos) const {
    return viewport()->mapTo(this, viewportPos);
}

// Turns a point of the table into a grid cell: row 0 for the titles, model row + 1 for records,
// and -1 in both outputs when no cell is hit, as beside the last column or below the last row. The
// header is tested first and ends the search even when no section is hit.
void TMainTable::CellAt(QPoint tablePos, int& gridCol, int& gridRow) const {
    gridCol = -1;
    gridRow = -1;
    if (header->isVisible() && header->geometry().contains(tablePos)) {
        const int c = header->logicalIndexAt(header->viewport()->mapFrom(this, tablePos).x());
        if (c >= 0) {
            gridCol = c;
            gridRow = 0;
        }
        return;
    }
    if (!viewport()->geometry().contains(tablePos)) return;
    const QPoint at = viewport()->mapFrom(this, tablePos);
    const int c = columnAt(at.x());
    const int row = rowAt(at.y());
    if (c < 0 || row < 0) return;
    gridCol = c;
    gridRow = row + 1;
}

// The title cell is measured in the header's coordinates, a record cell in those of the viewport,
// so a caller must map the result from the matching widget.
QRect TMainTable::CellRect(int gridCol, int gridRow) const {
    if (gridRow == 0) {
        return QRect(header->sectionViewportPosition(gridCol), 0, header->sectionSize(gridCol),
                     header->height());
    }
    return visualRect(listModel->index(gridRow - 1, gridCol));
}

void TMainTable::mousePressEvent(QMouseEvent* event) {
    const QPoint at = ToTable(event->position().toPoint());
    // The cell is taken before the view reacts: the press scrolls a row cut by the bottom edge into
    // view, and the release must act on the record that was under the press, not on the one that
    // scrolled under the pointer.
    CellAt(at, pressCol, pressRow);
    pressButton = event->button();
    QTableView::mousePressEvent(event);
    emit pressed(at, event->button());
}

void TMainTable::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    const QPoint at = ToTable(event->position().toPoint());
    int c = -1, r = -1;
    // The cell of the press is reported only if the same button is released and the press hit a
    // cell. After a drag, c and r therefore name the starting cell while at is where the button
    // came up.
    if (event->button() == pressButton && pressRow >= 0) {
        c = pressCol;
        r = pressRow;
    } else {
        // Usually reached by the second release of a double click, since Qt delivers the second
        // press as a double-click event and pressButton was cleared by the first release.
        CellAt(at, c, r);
    }
    // Forgets the press, so a later release without its own press cannot report an old record.
    pressButton = Qt::NoButton;
    pressRow = pressCol = -1;
    emit released(event->button(), c, r, at);
}

void TMainTable::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    const QPoint at = ToTable(event->position().toPoint());
    int c = -1, r = -1;
    CellAt(at, c, r);
    emit moved(at, c, r);
}

void TMainTable::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    // Sent for empty space below the records too, so the listener has to find out for itself
    // whether a cell was hit.
    if (event->button() == Qt::LeftButton) emit doubleClickedAnywhere();
}

void TMainTable::keyPressEvent(QKeyEvent* event) {
    // A typed character belongs to the quick search (control characters end it); keys without a
    // character (arrows, pages) move the list as usual.
    const QString text = event->text();
    // Shift is left out on purpose of the test, so capitals count as typing, while shortcuts with
    // Ctrl, Alt or Meta stay with the view.
    const bool commandKey = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!text.isEmpty() && !commandKey) {
        // Converting to code points keeps a character stored as two UTF-16 units whole. If a key
        // gives several code points, only the first is sent.
        const QList<uint> codes = text.toUcs4();
        if (!codes.isEmpty()) {
            event->accept();
            // Returning here skips the base class, whose own keyboard search would otherwise also
            // move the row. Backspace, Enter and Escape carry control characters and so take this
            // way too.
            emit keyTyped(char32_t(codes.front()));
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool TMainTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) return true;
    return QTableView::viewportEvent(event);
}

} // namespace orvisto
