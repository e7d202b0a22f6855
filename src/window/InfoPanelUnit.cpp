/*
 * Shows a finished TInfoLayout in a one-column picture grid and a read-only memo, and reports
 * double clicks and splitter moves through callbacks. Show copies the layout, which the delegate
 * and the callbacks then read, and fills the widgets; Relayout changes just the column width and
 * row heights. The delegate asks Picture for a pixmap of the size it is about to paint, and
 * Picture reads the file when the cache holds none.
 */
#include "window/InfoPanelUnit.h"

#include "records/RecordPictures.h"
#include <QEvent>
#include <QHeaderView>
#include <QImageReader>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvisto {

// A picture cell: white with a black frame, the picture inside it.
class TInfoPictureDelegate : public QStyledItemDelegate {
public:
    explicit TInfoPictureDelegate(TInfoPanelView& view) : QStyledItemDelegate(&view), view(view) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int k = index.row();
        const QRect r = option.rect;
        if (k < 0 || size_t(k) >= view.layout.pictures.size() || r.isEmpty()) return;
        const TInfoPicture& p = view.layout.pictures[size_t(k)];
        painter->save();
        painter->fillRect(r, Qt::white);
        painter->setPen(Qt::black);
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        // QRect::right() is the last pixel inside, while PaintedPictureRight works with one past
        // it, hence the + 1 here and the - 1 below. A 400 wide picture in a cell of 200 gives 198
        // and is painted from 2 to 197, the same 196 pixels its row height was computed from.
        const int right = PaintedPictureRight(r.left(), r.right() + 1, p.width);
        const QRect target(QPoint(r.left() + 2, r.top() + 2), QPoint(right - 1, r.bottom() - 2));
        if (target.width() > 0 && target.height() > 0) {
            const QPixmap& picture = view.Picture(k, target.size());
            if (!picture.isNull()) painter->drawPixmap(target.topLeft(), picture);
        }
        painter->restore();
    }

private:
    TInfoPanelView& view;
};

TInfoPanelView::TInfoPanelView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InfoPanel"));
    RxSplit2 = new QSplitter(Qt::Vertical, this);
    RxSplit2->setObjectName(QStringLiteral("RxSplit2"));
    RxSplit2->setChildrenCollapsible(true);
    gridImages = new QTableWidget(RxSplit2);
    gridImages->setObjectName(QStringLiteral("GridImages"));
    gridImages->setColumnCount(1);
    gridImages->horizontalHeader()->hide();
    gridImages->verticalHeader()->hide();
    gridImages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridImages->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not take ownership of its delegate; this one is a child of the panel and is
    // deleted with it.
    gridImages->setItemDelegate(new TInfoPictureDelegate(*this));
    gridImages->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    info = new QPlainTextEdit(RxSplit2);
    info->setObjectName(QStringLiteral("Info"));
    info->setReadOnly(true);
    // Mouse events of a scrolling text widget arrive at its viewport, so a filter on the memo
    // itself would miss the double click.
    info->viewport()->installEventFilter(this);
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(0, 0, 0, 0);
    layoutBox->addWidget(RxSplit2);
    connect(gridImages, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (onPictureDoubleClick && !layout.pictures.empty()) onPictureDoubleClick(row);
    });
    connect(RxSplit2, &QSplitter::splitterMoved, this, [this] {
        // With one part hidden the grid's height is no choice of the user's, so it is not
        // reported.
        if (onSplitterMoved && !layout.pictures.empty() && !layout.lines.empty())
            onSplitterMoved(gridImages->height());
    });
}

int TInfoPanelView::SplitterHeight() const {
    return RxSplit2->handleWidth();
}

void TInfoPanelView::Show(const TInfoLayout& shown) {
    layout = shown;
    // The cached pictures go with the old layout, so a picture file changed under the same name is
    // read again at the next Show.
    cache.clear();
    info->setPlainText(QString());
    if (!layout.lines.empty()) {
        QStringList lines;
        for (const std::string& line : layout.lines) lines << QString::fromStdString(line);
        info->setPlainText(lines.join(QLatin1Char('\n')));
        info->moveCursor(QTextCursor::Start);
        info->ensureCursorVisible();
    }
    gridImages->setVisible(!layout.pictures.empty());
    info->setVisible(layout.showLines);
    Relayout(layout);
    const int total = std::max(0, height());
    if (!layout.pictures.empty() && layout.showLines)
        RxSplit2->setSizes({layout.gridHeight, std::max(0, total - layout.gridHeight)});
    // Hidden and shown again, so every row is painted afresh.
    gridImages->viewport()->update();
}

// The pictures stay those of the last Show; shown must therefore be a layout of the same record.
// Show passes its own layout here, which is harmless as the assignments then copy it onto itself.
void TInfoPanelView::Relayout(const TInfoLayout& shown) {
    layout.columnWidth = shown.columnWidth;
    layout.rowHeights = shown.rowHeights;
    gridImages->setRowCount(int(layout.pictures.size()));
    gridImages->setColumnWidth(0, layout.columnWidth);
    for (int r = 0; r < int(layout.rowHeights.size()); ++r)
        gridImages->setRowHeight(r, std::max(1, layout.rowHeights[size_t(r)]));
}

// The result refers into the cache, so it is to be used before the next call of Picture or Show,
// which may move or drop it. A file that could not be read is cached as an empty pixmap and is not
// tried again at each repaint.
const QPixmap& TInfoPanelView::Picture(int row, const QSize& size) {
    static const QPixmap none;
    if (row < 0 || size_t(row) >= layout.pictures.size()) return none;
    const QString path = QString::fromStdString(layout.pictures[size_t(row)].path);
    const QString key = path + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height());
    auto it = cache.find(key);
    if (it == cache.end()) {
        ++decodes;
        const QImage image = ReadPicture(path.toStdString());
        // A file that went or cannot be read any more paints nothing.
        it = cache.insert(key, image.isNull() ? QPixmap()
                                              : QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio,
                                                                                Qt::SmoothTransformation)));
    }
    return *it;
}

bool TInfoPanelView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == info->viewport() && event->type() == QEvent::MouseButtonDblClick && onInfoDoubleClick) {
        onInfoDoubleClick();
        // Handled here, so the memo does not also select the word under the pointer.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvisto
