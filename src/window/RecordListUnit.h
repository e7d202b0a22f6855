#pragma once
// The record list of the main window (MainTable): a QTableView over the core's TRecordList. The model
// hands out texts only for the cells a view asks for, the delegate and the header paint every cell
// by the core's painting rules (TCellPaint), and the view reports presses, releases, moves, double
// clicks and typed characters with the grid cell under the pointer, so the main window can apply
// the list's mouse, hint and quick-search rules.
//
// Grid coordinates follow the core: row 0 is the header, data rows start at 1; columns 0 and 1 are
// the mark and state columns. Model row m is grid row m + 1.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <string_view>

namespace orvisto {

class TRecordList;
struct TCellPaint;

class TRecordListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TRecordListModel(TRecordList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Around a change of the list's shape (ShowBase, ShowNoBase).
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    // Repaint requests for cells whose painting changed without a change of shape.
    void RowChanged(int gridRow);
    void ColumnChanged(int gridCol);

    TRecordList& List() const { return list; }

private:
    TRecordList& list;
};

class TRecordListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    TRecordListDelegate(TRecordList& list, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TRecordList& list;
};

// The header row (grid row 0), painted like the fixed cells of the grid, with the sort arrow.
class TRecordHeader : public QHeaderView {
    Q_OBJECT

public:
    TRecordHeader(TRecordList& list, QWidget* parent = nullptr);

signals:
    // Positions are in the coordinates of the table (the header's parent view).
    void pressed(QPoint at, Qt::MouseButton button);
    void released(Qt::MouseButton button, int gridCol, QPoint at);
    void moved(QPoint at, int gridCol);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QPoint ToTable(QPoint viewportPos) const;
    TRecordList& list;
};

class TMainTable : public QTableView {
    Q_OBJECT

public:
    TMainTable(TRecordList& list, QWidget* parent = nullptr);

    TRecordListModel& Model() const { return *listModel; }
    TRecordHeader& Header() const { return *header; }
    // The grid cell at a point of the table's coordinates: (-1, -1) outside the cells.
    void CellAt(QPoint tablePos, int& gridCol, int& gridRow) const;
    // The rectangle of a grid cell in the viewport's coordinates (the header's for row 0).
    QRect CellRect(int gridCol, int gridRow) const;
    int RowHeight() const { return rowHeight; }
    void SetRowHeight(int height);

signals:
    void pressed(QPoint at, Qt::MouseButton button);
    // A release over grid cell (c, r) (below 0: outside the cells) at a point of the table.
    void released(Qt::MouseButton button, int gridCol, int gridRow, QPoint at);
    void moved(QPoint at, int gridCol, int gridRow);
    void doubleClickedAnywhere();
    // A character typed while the list has the focus (one code point; backspace is 8).
    void keyTyped(char32_t key);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QPoint ToTable(QPoint viewportPos) const;

    TRecordList& list;
    TRecordListModel* listModel;
    TRecordHeader* header;
    int rowHeight = 19;
    // The cell under the last press, for its release.
    int pressCol = -1;
    int pressRow = -1;
    Qt::MouseButton pressButton = Qt::NoButton;
};

} // namespace orvisto
