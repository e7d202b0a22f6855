/*
 * Asks for one name from a drop-down list in a modal window and returns its position, or nullopt.
 * ChooseSourceDictionary fills the list and blocks in exec; showEvent then sets the texts and
 * works out the size before the window appears. The texts must come before the size, because the
 * caption and the button texts help to decide the width.
 */
#include "dictionaries/DictSelectUnit.h"

#include "settings/Skins.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace orvisto {

TDictSelectForm::TDictSelectForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("DictSelectForm"));
    setModal(true);
    cbDicts = new QComboBox(this);
    cbDicts->setObjectName(QStringLiteral("cbDicts"));
    cbDicts->setEditable(false);
    btOk = new QPushButton(this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = new QPushButton(this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btOk->setDefault(true);
    // With auto-default on, Enter would press Cancel while that button has the focus; this leaves
    // Enter to OK.
    btCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(cbDicts);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TDictSelectForm::ApplyTexts() {
    setWindowTitle(WidgetText(LangText("DictSelectDict")));
    btOk->setText(ButtonText("ButtonOk"));
    btCancel->setText(ButtonText("ButtonCancel"));
    auto glyph = [](int k) { return QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(k)))); };
    btOk->setIcon(glyph(kButtonOk));
    btCancel->setIcon(glyph(kButtonCancel));
}

std::optional<int> TDictSelectForm::ChooseSourceDictionary(const std::vector<std::string>& names) {
    cbDicts->clear();
    for (const std::string& name : names) cbDicts->addItem(WidgetText(name));
    cbDicts->setCurrentIndex(names.empty() ? -1 : 0);
    // Escape and the title bar's close button count as cancel. An empty list has index -1, so even
    // OK gives nullopt then.
    if (exec() != QDialog::Accepted || cbDicts->currentIndex() < 0) return std::nullopt;
    return cbDicts->currentIndex();
}

void TDictSelectForm::showEvent(QShowEvent* event) {
    ApplyTexts();
    // Its own small size, centred on the screen; wider when the caption would be cut (window
    // managers draw it in bold, beside an icon and three buttons) or a name would not fit.
    QFont captionFont = font();
    captionFont.setBold(true);
    const int captionWidth = QFontMetrics(captionFont).horizontalAdvance(windowTitle()) + 160;
    // The largest need wins: a caption 100 pixels wide asks for 260, which beats kClientWidth's
    // 218 unless the size hint is larger still.
    const QSize size(std::max({kClientWidth, sizeHint().width(), captionWidth}),
                     std::max(kClientHeight, sizeHint().height()));
    setFixedSize(size);
    // availableGeometry leaves out the taskbar. Without a primary screen the position is left to
    // Qt.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    cbDicts->setFocus();
    QDialog::showEvent(event);
}

} // namespace orvisto
