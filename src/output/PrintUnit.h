#pragma once
// TRepForm: the print dialog. It reads the check boxes and the font from the user, has the core build
// the report of the records the list shows, and shows it in the print preview, from which the user
// prints or writes a PDF file. ShowReportPreview is the report form's preview, also used by the
// summary, info and log views.

#include "output/Report.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTextDocument;
class QToolButton;

namespace orvisto {

class TRecordList;
class TUserInterface;

// Shows the report form's preview of document under form's header, modally; the document is laid out
// for the printer (pass a copy when it is shown elsewhere).
void ShowReportPreview(QWidget* parent, QTextDocument& document, const TReportForm& form);

class TRepForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 11;

    explicit TRepForm(TUserInterface& ui, QWidget* parent = nullptr);

    // The list whose shown records are printed; set before each showing.
    void SetList(const TRecordList* recordList) { list = recordList; }
    // The font family of the last report (the design font at first).
    const QString& FontName() const { return fontName; }

public slots:
    void additClick();
    void btPrintClick();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void StoreCheckBoxes();

    TUserInterface& ui;
    const TRecordList* list = nullptr;
    QString fontName;

    QCheckBox* WithDescription;
    QCheckBox* EmptySplitter;
    QCheckBox* SingleLine;
    QToolButton* addit;
    QLabel* SizeLabel;
    QComboBox* SizeSel;
    QLabel* FontLabel;
    QComboBox* FontSel;
    QPushButton* btPrint;
    QPushButton* btCancel;
};

} // namespace orvisto
