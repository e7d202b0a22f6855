#pragma once
// THtmlForm: the HTML export dialog. Its check boxes, the 21 style boxes and the colour panel keep
// their states for the whole run; OK asks for the page's name and has the core write the export of
// the records the list shows.

#include "output/HtmlExport.h"

#include <QColor>
#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace orvisto {

class TRecordList;
class TUserInterface;

class THtmlForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 12;
    static constexpr int kCollapsedHeight = 124;
    static constexpr int kExpandedHeight = 368;

    explicit THtmlForm(TUserInterface& ui, QWidget* parent = nullptr);

    void SetList(const TRecordList* recordList) { list = recordList; }
    // The options as the controls hold them.
    THtmlOptions Options() const;
    // Asks for the page's path (the save dialog); nullopt when cancelled. Replaceable, so a caller
    // can route the choice elsewhere.
    std::function<std::optional<std::string>()> ChoosePage;
    QColor PanelColour() const { return colour; }
    void SetPanelColour(const QColor& c);

public slots:
    void HtmlMoreClick();
    void ColorSelPanClick();
    void btOkClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormActivate();
    std::optional<std::string> RunSaveDialog();

    TUserInterface& ui;
    const TRecordList* list = nullptr;
    QColor colour{255, 0, 0};

    QCheckBox* cbImages;
    QCheckBox* cbDescr;
    QCheckBox* cbInline;
    QCheckBox* cbOpenAfterDone;
    QToolButton* HtmlMore;
    QWidget* StylePanel;
    QLabel* lbSubCapt;
    QLabel* lbColName;
    QLabel* lbColValue;
    std::array<QLabel*, 4> rowLabels{};
    QCheckBox* cbNNames;
    QCheckBox* cbNCarr;
    QCheckBox* cbNOther;
    QLabel* ColorSelPan;
    // [group][0 title / 1 value][bold, italic, underline]; the description has no title boxes.
    std::array<std::array<std::array<QCheckBox*, 3>, 2>, 4> styleBoxes{};
    QPushButton* btOk;
    QPushButton* btCancel;
};

} // namespace orvisto
