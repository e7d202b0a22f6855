#pragma once
// TInfoPanelView: the info panel's widgets: the picture grid GridImages over the description memo
// Info, split by RxSplit2. It shows a TInfoLayout; each picture is decoded and scaled once per
// record and size, so repaints and scrolling do not read the file again.

#include "window/InfoPanel.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QSplitter;
class QTableWidget;

namespace orvisto {

class TInfoPanelView : public QWidget {
    Q_OBJECT

public:
    explicit TInfoPanelView(QWidget* parent = nullptr);

    void Show(const TInfoLayout& layout);
    // The panel got a new width: the rows follow.
    void Relayout(const TInfoLayout& layout);
    int SplitterHeight() const;

    QTableWidget& GridImages() { return *gridImages; }
    QPlainTextEdit& Info() { return *info; }
    // The scaled picture of a row, made on first use.
    const QPixmap& Picture(int row, const QSize& size);
    int DecodeCount() const { return decodes; }

    std::function<void()> onInfoDoubleClick;
    std::function<void(int row)> onPictureDoubleClick;
    std::function<void(int gridHeight)> onSplitterMoved;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TInfoPictureDelegate;
    TInfoLayout layout;
    QSplitter* RxSplit2;
    QTableWidget* gridImages;
    QPlainTextEdit* info;
    QHash<QString, QPixmap> cache;
    int decodes = 0;
};

} // namespace orvisto
