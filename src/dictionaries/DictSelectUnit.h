#pragma once
// TDictSelectForm: the small window of the dictionary import that picks one of the source base's
// dictionaries from a drop-down list. It is made for one import and released with it.

#include "dictionaries/DictImport.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

namespace orvisto {

class TDictSelectForm : public QDialog, public TDictChoice {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 218;
    static constexpr int kClientHeight = 87;

    explicit TDictSelectForm(QWidget* parent = nullptr);

    // Shows the window modally over names, the first one selected.
    std::optional<int> ChooseSourceDictionary(const std::vector<std::string>& names) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyTexts();

    QComboBox* cbDicts;
    QPushButton* btOk;
    QPushButton* btCancel;
};

} // namespace orvisto
