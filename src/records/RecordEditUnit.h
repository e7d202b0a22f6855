#pragma once
// TRecordEdit: the modal record editor over TRecordEditor. It shows the editor's names, carrier,
// fields grid, description, owner and pictures, hands every edit to the editor and saves through it
// on OK.

#include <QDialog>
#include <QHash>
#include <QPixmap>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace orvisto {

class TRecordEditor;

class TRecordEdit : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 558;
    static constexpr int kMinimumHeight = 500;

    explicit TRecordEdit(QWidget* parent = nullptr);

    // Shows the window over a filled editor; true when a record was saved.
    bool Run(TRecordEditor& editor);
    TRecordEditor* Editor() const { return editor; }
    // Called once the window shows (tests drive it from here).
    std::function<void(TRecordEdit&)> onShown;

    QTableWidget& FieldsGrid() { return *fieldsGrid; }
    QTableWidget& ImgGrid() { return *imgGrid; }
    // The value cell of user column j was double-clicked, or a key typed in it (key 0: the button).
    void ValueCellActivated(int j, char32_t key = 0);
    void CommitValue(int j, const QString& text);
    // Files dropped on the picture list; Ctrl+V on it.
    void AddDroppedPictures(const std::vector<std::string>& files);
    void PastePicture();
    // Escape: true when the window may close (no changes, or the user lets them go); Yes saves.
    bool AskToCloseWithChanges();

public slots:
    void btOkClick();
    void AddImageClick();
    void DeleteImageClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TFieldDelegate;
    friend class TPictureDelegate;
    void ApplyTexts();
    void ShowEditor();
    void ShowFields();
    void ShowOwner();
    void ShowPictures();
    void Gather();
    void FitColumns();
    // The picture of a shown row scaled to its cell, decoded once per record.
    const QPixmap& ScaledPicture(int row, const QSize& size);

    TRecordEditor* editor = nullptr;
    QLabel* CaptionName1;
    QLabel* CaptionName2;
    QLabel* CaptionCarrier;
    QLineEdit* FirstName;
    QLineEdit* SecondName;
    QLineEdit* CarrierNumber;
    QToolButton* CarrierUp;
    QToolButton* CarrierDown;
    QComboBox* CarrierList;
    QTableWidget* fieldsGrid;
    QGroupBox* CDInfoBox;
    QPlainTextEdit* Description;
    QGroupBox* OwnerBox;
    QCheckBox* OwnerChecker;
    QLabel* OwnerNameTitle;
    QLineEdit* OwnerName;
    QToolButton* OwnerButton;
    QGroupBox* ImagesBox;
    QPushButton* AddImage;
    QPushButton* DeleteImage;
    QTableWidget* imgGrid;
    QPushButton* btOk;
    QPushButton* btCancel;
    bool ownerGuard = false;
    QHash<QString, QPixmap> scaled; // path + size -> picture
};

} // namespace orvisto
