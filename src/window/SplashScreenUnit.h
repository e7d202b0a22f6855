#pragma once
// TSplashScreen: the shaped picture window shown from program start until the bases are reopened,
// and again, modally, as the about box. Its outline is cut out of a picture: every pixel that does
// not have the colour of the picture's top-left pixel belongs to the window.

#include <QDialog>
#include <QImage>
#include <QRegion>

class QLabel;

namespace orvisto {

// The program's icon: the disc of the start-up picture (the square at its right end, cut round,
// everything outside the circle and of the background colour transparent). Null without the picture.
QImage ProgramIconImage();

class TSplashScreen : public QDialog {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 450;
    static constexpr int kClientHeight = 196;

    explicit TSplashScreen(QWidget* parent = nullptr);

    // True from program start; the about command sets it false for good.
    bool SplashStartup = true;

    // Shows the window in start-up mode and paints it at once (before the main window exists).
    void ShowStartup();
    // The about command: about mode, the version label, shown modally until a click.
    void ShowAbout();
    // Ends the start-up showing.
    void CloseStartup();
    // While a message box or prompt is up during start-up, the splash, which stays on top, steps
    // back so the box can be seen and reached; it comes back when the last box has closed.
    void StepBack();
    void StepForward();

    // The region of a picture, built row by row: every maximal run of pixels whose colour differs
    // from the top-left pixel's becomes a rectangle one pixel high.
    static QRegion RegionOf(const QImage& picture);
    // The shape of the current mode.
    QRegion ShapeRegion() const;
    QString VersionText() const;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ApplyShape();

    int steppedBack = 0;
    bool startupShowing = false;
    QImage startupPicture; // Image1
    QImage aboutMask;      // Image2
    QLabel* Image1;
    QLabel* VerNum;
    QLabel* Image3;
};

} // namespace orvisto
