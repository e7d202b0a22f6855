#pragma once
// TPictureViewForm: one picture of a record at the largest size the screen allows (never enlarged),
// with an OK button below it.

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QWidget;

namespace orvisto {

class TPictureViewForm : public QDialog {
    Q_OBJECT

public:
    explicit TPictureViewForm(QWidget* parent = nullptr);

    // Set by the caller before showing.
    std::string FileName;
    std::string RecordName;

    // Shows the picture modally.
    void ShowPicture(const std::string& fileName, const std::string& recordName);
    // FormActivate: texts, the picture and the window's size and place.
    void FormActivate();
    QSize PictureArea() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* kartinka;
    QWidget* ButPan;
    QPushButton* btOk;
};

} // namespace orvisto
