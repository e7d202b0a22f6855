#pragma once
// The language editor's entry grid (MainTable): a QTableView over the editor's entries. The model
// hands the view each entry's master text and translation, the delegate and the header paint every
// cell by the core's rules (EntryCellPaint), and the delegate's in-place editor hands each keystroke
// to the editor at once, so the save button and the close question follow the typing.
//
// Model row i is entry i (grid row i + 1); the header is the grid's title row.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace orvisto::lexara {

class TLanguageEditor;
struct TEntryCellPaint;

class TEntryTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TEntryTableModel(TLanguageEditor& editor, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // After the entries were loaded.
    void Reload();

signals:
    // A translation was typed (MainTableSetEditText).
    void edited();

private:
    TLanguageEditor& editor;
};

// Paints a cell as the core describes it.
void PaintEntryCell(QPainter& painter, const QRect& rect, const TEntryCellPaint& paint, const QFont& font,
                    const QPalette& palette);

class TEntryCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TEntryCellDelegate(TLanguageEditor& editor, QObject* parent = nullptr);

    // NewCheck: empty translations are shown pink.
    void SetHighlightUntranslated(bool on) { highlight = on; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

private:
    TLanguageEditor& editor;
    bool highlight = true;
};

// The title row, painted like the grid's cells.
class TEntryTableHeader : public QHeaderView {
    Q_OBJECT

public:
    TEntryTableHeader(TLanguageEditor& editor, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TLanguageEditor& editor;
};

} // namespace orvisto::lexara
