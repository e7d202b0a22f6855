/*
 * Builds the exporter's fixed-size dialog and keeps it in step with the session. Signals from the
 * controls write into the session's options or call its event methods; the session answers through
 * onChanged, and ShowState copies its state back into the widgets. While that copying runs, the
 * showing flag keeps the text and sort signals it causes from reaching the session again. Setup
 * fills the controls from the options first, connects the signals next and shows the state last.
 */
#include "tabulor/TabulorUnit.h"

#include "tabulor/TabulorTexts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>

namespace orvisto::tabulor {

namespace {

template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString Text(const TFixedText& fixed) {
    return QString::fromStdString(TabText(fixed));
}

} // namespace

TMainForm::TMainForm(TTabulorPort& port, QWidget* parent) : QDialog(parent), session(port) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Tabulor v.2.01"));
    setFixedSize(250, 207);

    Label1 = Named(new QLabel(Text(kTabBaseFileLabel), this), "Label1");
    Label1->setGeometry(8, 6, 234, 16);
    FilNam = Named(new QLineEdit(this), "FilNam");
    FilNam->setGeometry(8, 24, 208, 23);
    FilNamBrowse = Named(new QToolButton(this), "FilNamBrowse");
    FilNamBrowse->setText(QStringLiteral("…"));
    FilNamBrowse->setGeometry(219, 24, 23, 23);

    AddGroup =
        Named(new QGroupBox(QLatin1Char(' ') + Text(kTabAddGroup) + QLatin1Char(' '), this), "AddGroup");
    AddGroup->setGeometry(8, 54, 234, 82);
    addButtons = new QButtonGroup(this);
    // The position here is also the button's id and is cast to and from TAddInfo, so the order has
    // to match that enum's values.
    const TFixedText items[3] = {kTabAddNone, kTabAddSingle, kTabAddVertical};
    for (int i = 0; i < 3; ++i) {
        AddGroupItems[i] = new QRadioButton(Text(items[i]), AddGroup);
        AddGroupItems[i]->setObjectName(QStringLiteral("AddGroupItem%1").arg(i));
        AddGroupItems[i]->setGeometry(10, 20 + 19 * i, 214, 19);
        addButtons->addButton(AddGroupItems[i], i);
    }
    GrayLines = Named(new QCheckBox(Text(kTabCellFilling), this), "GrayLines");
    GrayLines->setGeometry(10, 142, 110, 20);
    CellBorders = Named(new QCheckBox(Text(kTabBorders), this), "CellBorders");
    CellBorders->setGeometry(130, 142, 110, 20);

    btExport = Named(new QPushButton(Text(kTabExport), this), "btExport");
    btExport->setGeometry(8, 172, 110, 27);
    btExport->setDefault(true);
    btExport->setAutoDefault(true);
    btExit = Named(new QPushButton(Text(kTabExit), this), "btExit");
    btExit->setGeometry(132, 172, 110, 27);
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Exit would
    // answer Enter while it has the focus.
    btExit->setAutoDefault(false);

    // The panel covers the upper controls once the base is checked.
    pan = Named(new QWidget(this), "pan");
    // Reaches down to 166: past the check boxes, which end at 162, and short of the buttons at
    // 172, which stay usable.
    pan->setGeometry(0, 0, 250, 166);
    // A plain child widget paints no background by default, so the covered controls would show
    // through.
    pan->setAutoFillBackground(true);
    Label2 = Named(new QLabel(Text(kTabSortBy), pan), "Label2");
    Label2->setGeometry(8, 50, 234, 16);
    ComboSort = Named(new QComboBox(pan), "ComboSort");
    ComboSort->setGeometry(8, 70, 234, 24);

    // The selection's initial state comes from the session's options.
    AddGroupItems[int(session.options.addInfo)]->setChecked(true);
    GrayLines->setChecked(session.options.grayLines);
    CellBorders->setChecked(session.options.cellBorders);

    connect(FilNam, &QLineEdit::textChanged, this, &TMainForm::FilNamChange);
    connect(FilNamBrowse, &QToolButton::clicked, this, [this] { session.BrowseClick(); });
    connect(addButtons, &QButtonGroup::idClicked, this,
            [this](int id) { session.options.addInfo = TAddInfo(id); });
    connect(GrayLines, &QCheckBox::toggled, this, [this](bool on) { session.options.grayLines = on; });
    connect(CellBorders, &QCheckBox::toggled, this, [this](bool on) { session.options.cellBorders = on; });
    connect(ComboSort, &QComboBox::currentIndexChanged, this, [this](int item) {
        // ShowState refills the box, and clearing it reports -1; either would overwrite the chosen
        // sort column.
        if (!showing && item >= 0) session.SetSortItem(item);
    });
    connect(btExport, &QPushButton::clicked, this, &TMainForm::btExportClick);
    connect(btExit, &QPushButton::clicked, this, &TMainForm::btExitClick);
    session.onChanged = [this] { ShowState(); };

    FormCreate();
}

TMainForm::~TMainForm() {
    // The session is a member and outlives this body, so a late notification must not reach a
    // half-destroyed window.
    session.onChanged = nullptr;
    // Override cursors are stacked for the whole application, so one left behind would outlast the
    // window.
    if (waitCursor) QApplication::restoreOverrideCursor();
}

void TMainForm::FormCreate() {
    pan->hide();
    // The middle of the 250 by 207 window is (124, 103); with a screen centre of (959, 519) it
    // moves to (835, 416).
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ShowState();
}

void TMainForm::FilNamChange(const QString& text) {
    if (showing) return;
    session.FilNamChange(text.toStdString());
}

void TMainForm::btExportClick() {
    session.btExportClick();
}

void TMainForm::btExitClick() {
    close();
}

void TMainForm::ShowState() {
    showing = true;
    const QString name = QString::fromStdString(session.FileNameText());
    // Setting the text moves the caret to the end, so it is left alone when it already matches and
    // typing in the middle stays undisturbed.
    if (FilNam->text() != name) FilNam->setText(name);
    btExport->setEnabled(session.ExportEnabled());
    btExport->setVisible(session.ButtonsShown());
    btExit->setVisible(session.ButtonsShown());
    // Runs once, at the change to checked: the panel is no longer hidden afterwards, so later
    // calls keep the list and the user's choice.
    if (session.Checked() && pan->isHidden()) {
        ComboSort->clear();
        for (const std::string& item : session.SortItems()) ComboSort->addItem(QString::fromStdString(item));
        ComboSort->setCurrentIndex(session.options.sortColumn);
        pan->show();
        pan->raise();
    }
    ComboSort->setEnabled(session.SortEnabled());
    // Each set needs exactly one restore, so the cursor is touched only when the busy state flips.
    if (session.Busy() != waitCursor) {
        waitCursor = session.Busy();
        if (waitCursor) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QApplication::restoreOverrideCursor();
        }
    }
    showing = false;
    if (session.Finished()) close();
}

} // namespace orvisto::tabulor
