#pragma once
// TColorForm: the small window that picks a contact's font and background colours for the record
// list, on a sample text. Colours are the settings' colour values; -1 stands for the default.

#include "dictionaries/DictEditor.h"

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace orvisto {

class TColorForm : public QDialog {
    Q_OBJECT

public:
    explicit TColorForm(QWidget* parent = nullptr);

    // Shows the window modally; the chosen pair (each -1 when it equals its default) after OK.
    std::optional<TColourPair> Choose(const std::string& sample, TColourPair given, int32_t defaultFont,
                                      int32_t defaultBack);

    // The sample's current colours (colour values), for the buttons and tests.
    int32_t SampleFont() const { return font; }
    int32_t SampleBack() const { return back; }
    void SetSampleColours(int32_t fontValue, int32_t backValue);
    TColourPair Result() const { return ColourChoice(font, back, defaultFont, defaultBack); }

    // The system colour dialog; tests replace it so nothing modal opens.
    std::function<std::optional<int32_t>(int32_t current)> askColour;

public slots:
    void FontColorBtnClick();
    void BackColorBtnClick();
    void DefaultColorBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyTexts();

    QLabel* Sample;
    QPushButton* FontColorBtn;
    QPushButton* BackColorBtn;
    QPushButton* DefaultColorBtn;
    QPushButton* btOk;
    QPushButton* btCancel;
    int32_t font = -1, back = -1, defaultFont = -1, defaultBack = -1;
};

} // namespace orvisto
