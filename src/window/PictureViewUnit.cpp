/*
 * Shows one picture file in a modal dialog, scaled to a size worked out from the image, the screen
 * and the button strip. ShowPicture stores the file and record names, and FormActivate then builds
 * caption, picture and geometry from them, so the names must be set first. A double click on the
 * picture runs FormActivate again through the event filter.
 */
#include "window/PictureViewUnit.h"

#include "records/RecordPictures.h"
#include "settings/Skins.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"
#include "window/InfoPanel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace orvisto {

TPictureViewForm::TPictureViewForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PictureViewForm"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    kartinka = new QLabel(this);
    kartinka->setObjectName(QStringLiteral("kartinka"));
    kartinka->setAlignment(Qt::AlignCenter);
    kartinka->installEventFilter(this);
    ButPan = new QWidget(this);
    ButPan->setObjectName(QStringLiteral("ButPan"));
    // The fixed height takes effect before the dialog is ever shown, so FormActivate can count on
    // it in its size sums.
    ButPan->setFixedHeight(37);
    btOk = new QPushButton(ButPan);
    btOk->setObjectName(QStringLiteral("btOk"));
    auto* buttons = new QHBoxLayout(ButPan);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(kartinka, 1);
    layout->addWidget(ButPan);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
}

// Blocks in exec until the dialog is closed; the layout is done beforehand, so the window opens at
// its final size.
void TPictureViewForm::ShowPicture(const std::string& fileName, const std::string& recordName) {
    FileName = fileName;
    RecordName = recordName;
    FormActivate();
    exec();
}

QSize TPictureViewForm::PictureArea() const {
    return kartinka->size();
}

void TPictureViewForm::FormActivate() {
    btOk->setIcon(QIcon(QPixmap::fromImage(TransparentGlyph(ButtonPicture(kButtonOk)))));
    btOk->setText(ButtonText("ButtonOk"));
    const QString caption = WidgetText(LangText("PictureViewFormCaption", {}, RecordName));
    setWindowTitle(caption);
    setToolTip(caption + QLatin1Char('\n') + QString::fromStdString(FileName));

    const QImage image = ReadPicture(FileName);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    // An unreadable file gives a null image: the label stays blank at 200 x 100 and the client
    // area becomes 200 x 137.
    const QSize area =
        image.isNull() ? QSize(200, 100) : PictureViewArea(image.size(), screenSize, ButPan->height());
    kartinka->setPixmap(image.isNull() ? QPixmap()
                                       : QPixmap::fromImage(image.scaled(area, Qt::KeepAspectRatio,
                                                                         Qt::SmoothTransformation)));
    kartinka->setFixedSize(area);
    const QSize client(area.width(), area.height() + ButPan->height());
    resize(client);
    // Centred, then raised by 32 pixels: a 200 x 137 client on 1024 x 768 goes to (412, 284).
    move(screenSize.width() / 2 - client.width() / 2, screenSize.height() / 2 - client.height() / 2 - 32);
}

bool TPictureViewForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == kartinka && event->type() == QEvent::MouseButtonDblClick) {
        // Reads the file anew, so a picture changed on disk meanwhile appears, and the window is
        // sized and placed again.
        FormActivate();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orvisto
