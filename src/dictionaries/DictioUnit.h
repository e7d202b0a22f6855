#pragma once
// TDictioForm: the modal dictionary editor over TDictEditor, for plain editing of a dictionary or
// the contacts and for choosing entries of a cell. The grid shows the editor's rows; every event
// goes to the editor, and the grid is filled again from it afterwards.

#include "dictionaries/DictEditor.h"

#include <QDialog>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace orvisto {

class TBase;
class TColorForm;
class TUserInterface;

class TDictioForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 512;
    static constexpr int kMinimumHeight = 326;

    TDictioForm(TUserInterface& ui, QWidget* parent = nullptr);
    ~TDictioForm() override;

    // Plain editing of dictionary k (0: the contacts) of base: true when closed with OK.
    bool EditEntries(TBase& base, int dictionary);
    // Choosing: the marked entry numbers after OK, nullopt after Cancel.
    std::optional<std::vector<int>> ChooseEntries(TBase& base, int dictionary, bool multiple,
                                                  const std::vector<int>& preselected,
                                                  const std::string& specialCaption = {});

    TDictEditor& Editor() { return editor; }
    TColorForm& ColorForm();
    QTableWidget& Grid() { return *grid; }
    int HelpContext() const { return editor.HelpContext(); }
    // Called once the window shows, before the user acts (tests drive the window from here).
    std::function<void(TDictioForm&)> onShown;

    // The grid row of a data row and back (the contacts' titles are the header).
    void Refill();
    void StartEdit(int row, int column);

public slots:
    void btAddClick();
    void btKillClick();
    void btImportClick();
    void btOkClick();
    void btCancelClick();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TDictCellDelegate;
    int Prepare(TBase& base);
    void ApplyTexts();
    void ApplyWidths();
    void SaveWidths();
    void CellCommitted(int row, int column, const QString& text);
    void EditorClosedWithEnter(int row, int column);
    void UpdateButtons();

    TUserInterface& ui;
    TDictEditor editor;
    TColorForm* colorForm = nullptr;
    QLabel* QSLabel;
    QLineEdit* QSEdit;
    QTableWidget* grid;
    QPushButton* btAdd;
    QPushButton* btKill;
    QPushButton* btImport;
    QPushButton* btOk;
    QPushButton* btCancel;
    QMenu* popup;
    bool filling = false;
    bool editing = false;
    bool enterPressed = false;
    bool widthsApplied = false;
};

} // namespace orvisto
