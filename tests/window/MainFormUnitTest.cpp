/*
 * These tests drive the catalogue program's main window from outside, through its actions, mouse
 * and key events, and check what the user would see. The fixture lays out a temporary program
 * folder with a settings file, WriteBase writes small bases to a second folder, and Start builds,
 * shows and waits for the window. Dialogs are answered either by a scripted user whose answers are
 * queued before the command runs, or, with the window's own Qt port, by callbacks that handle the
 * real modal boxes. Settings, language, skin and program folder are process-wide, so TearDown
 * closes the window first and then puts them back for the next test.
 */
#include "window/MainFormUnit.h"
#include "lending/LendingWindows.h"

#include "design/PasswordUnit.h"
#include "dictionaries/DictioUnit.h"
#include "list/RecordList.h"
#include "platform/Clock.h"
#include "platform/DesignWindows.h"
#include "platform/EditorPort.h"
#include "platform/Paths.h"
#include "platform/ScriptedUserInterface.h"
#include "settings/Settings.h"
#include "settings/Skins.h"
#include "storage/BaseFormat.h"
#include "storage/BaseModel.h"
#include "storage/MyIniFiles.h"
#include "texts/LanguageTexts.h"
#include "texts/QtText.h"
#include "window/QtUserInterface.h"
#include "window/RecordListUnit.h"
#include "window/SplashScreenUnit.h"
#include "window/TemporaryMessagesUnit.h"

#include "ModalAnswer.h"
#include "SmallBase.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <functional>
#include <set>
#include <sys/stat.h>

using namespace orvisto;
using namespace orvisto::test;

namespace {

// Ages and loan dates in the test bases are counted back from this day, and the fixture's fixed
// clock starts from it as well, so the new mark and the status texts do not depend on the real
// date.
const QDate kToday(2025, 3, 14);

// ---- Bases ---------------------------------------------------------------------------------------------

// A record of a test base: its two name columns, its number, the contacts it is lent to and belongs
// to (0: none), how many days ago it was entered and its genre entry.
struct TSampleRecord {
    // These go to Col0 and Col1, which the tests read back as artist and album.
    std::string first, second;
    int digits = 0;
    // A value other than 0 also gives the record a loan date ten days before kToday; see
    // WriteBase.
    int debtor = 0;
    int owner = 0;
    // The default of 100 days keeps a record from counting as new. ABBA use 1, which makes their
    // entry date 13 March 2025.
    int enteredDaysAgo = 100;
    // Index into the three entries WriteBase gives a dictionary, counted from 1: 1 is "Рок", 2 is
    // "Поп", 3 is "Джаз". The find bar test relies on Bowie and ABBA both having 3.
    int genre = 1;
};

// Six records; by the first name column they are ABBA, Beatles, Blur, Bob Marley, Bowie, Queen.
// Beatles are lent to contact 1 (yellow background when lent), Bowie belong to contact 2 (pale green
// background when owned), ABBA were entered yesterday (new).
const std::vector<TSampleRecord> kRecords = {
    {"Queen", "Innuendo", 10, 0, 0, 100, 1}, {"Beatles", "Abbey Road", 9, 1, 0, 100, 2},
    {"Bowie", "Low", 30, 0, 2, 100, 3},      {"ABBA", "Arrival", 5, 0, 0, 1, 3},
    {"Blur", "Parklife", 20, 0, 0, 100, 1},  {"Bob Marley", "Exodus", 15, 0, 0, 100, 2},
};
// WriteBase stores these two colours with the contacts, and the painting test looks for them again
// in the pixels of the Beatles and Bowie rows.
constexpr int32_t kLentBack = RgbColour(255, 255, 0);
constexpr int32_t kOwnedBack = RgbColour(200, 255, 200);

// Columns: first name, second name, carrier, genre (dictionary 1), digits.
void WriteBase(const std::string& path, const std::string& name,
               const std::vector<TSampleRecord>& records = kRecords, int dictionaries = 1) {
    ::unlink(path.c_str());
    // The unlink above matters when a path is used twice, as in the loop over closing positions:
    // keys of the earlier base must not survive into the new one.
    TIniFile ini(path, false);
    // The signature below is computed from this same day, so CreateDate and Signature have to be
    // changed together. 400 days back is also earlier than the oldest sample record, entered 100
    // days ago.
    const int createDay = DayNumber(kToday) - 400;
    ini.WriteString("Common", "BaseName", name);
    // Records are keyed from 1, so the last key equals the number of records: RecordKey(6) for the
    // six standard ones.
    ini.WriteString("Common", "LastID", RecordKey(int(records.size())));
    ini.WriteInteger("Common", "MinorVersion", 201);
    ini.WriteInteger("Common", "CreateDate", createDay);
    ini.WriteBool("Common", "Password", false);
    ini.WriteBool("Common", "ReadOnly", false);
    ini.WriteString("Common", "Signature", MakeSignature(createDay, ""));
    // The two arrays run in parallel, and their length is repeated in "Cols" and in the loop
    // bound. A further column has to be added in all of these places and in the record loop below.
    const int types[] = {0, 1, 2, 31, 6};
    const char* names[] = {"Artist", "Album", "Carrier", "Genre", "Number"};
    ini.WriteInteger("Format", "Cols", 5);
    for (int i = 0; i < 5; ++i) {
        // Two countings meet here: the types are stored from Col0, the names and widths from Name1
        // and Width1. The genre, i = 3, is thus described by Col3, Name4 and Width4.
        ini.WriteInteger("Format", "Col" + std::to_string(i), types[i]);
        ini.WriteString("Columns", "Name" + std::to_string(i + 1), names[i]);
        ini.WriteInteger("Columns", "Width" + std::to_string(i + 1), 100);
    }
    ini.WriteInteger("Format", "Dicts", dictionaries);
    // Dictionary sections start at Dict1, because Dict0 holds the contacts. With dictionaries = 2
    // the names are "Жанры" and "Labels 2", and both get the same three entries.
    for (int d = 1; d <= dictionaries; ++d) {
        const std::string section = "Dict" + std::to_string(d);
        ini.WriteString(section, "Name", d == 1 ? "Жанры" : "Labels " + std::to_string(d));
        ini.WriteInteger(section, "Last", 3);
        ini.WriteString(section, "1", "Рок");
        ini.WriteString(section, "2", "Поп");
        ini.WriteString(section, "3", "Джаз");
    }
    // The contacts are stored like a dictionary but are not counted in "Dicts". Contact 1 carries
    // a colour for records lent to her, contact 2 one for records he owns, which is why the sample
    // records use exactly these two numbers.
    ini.WriteInteger("Dict0", "Last", 2);
    ini.WriteString("Dict0", "1", "Анна");
    ini.WriteInteger("Dict0", "1.bd", kLentBack);
    ini.WriteString("Dict0", "2", "Boris");
    ini.WriteInteger("Dict0", "2.bc", kOwnedBack);
    for (size_t r = 0; r < records.size(); ++r) {
        const TSampleRecord& rec = records[r];
        // The position in the vector plus one gives the key, so Beatles, at index 1, become record
        // 2.
        const std::string key = RecordKey(int(r) + 1);
        ini.WriteInteger(key, "Ent", DayNumber(kToday) - rec.enteredDaysAgo);
        ini.WriteInteger(key, "Hoz", rec.owner);
        ini.WriteInteger(key, "Giv", rec.debtor);
        // A record that is not lent gets 0 for its loan date. For Beatles the value is the day
        // number of 4 March 2025, which the status line test computes again for its expected text.
        ini.WriteInteger(key, "GDt", rec.debtor ? DayNumber(kToday) - 10 : 0);
        ini.WriteString(key, "Col0", rec.first);
        ini.WriteString(key, "Col1", rec.second);
        ini.WriteInteger(key, "Col2", 65);
        ini.WriteInteger(key, "Col3", rec.genre);
        ini.WriteInteger(key, "Col4", rec.digits);
    }
}

// ---- Events ----------------------------------------------------------------------------------------------

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 3000) {
    // Polls the condition while running the event loop, so timers, repaints and queued events can
    // bring about what is waited for.
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the time, so one that already holds returns true without
    // running an event. On a timeout the result is false and the caller decides whether that is
    // fatal.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

// QImage's comparison counts images of different formats as different. Both sides of a picture
// comparison go through here, so that just size and pixels decide.
QImage Rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// ---- Fixture ---------------------------------------------------------------------------------------------

struct MainFormTest : ::testing::Test {
    // Holds the copied program data and the settings file. The bases go to the separate data
    // folder, whose path the file dialog tests expect as the starting folder.
    TTempFolder program;
    TTempFolder data;
    TFixedClock clock{kToday};
    // The user the window talks to; a test that starts the window with its own Qt port answers the
    // real boxes through TModalAnswer instead.
    TScriptedUserInterface user;
    // Declared after the clock and the scripted user that it is given, so it is destroyed before
    // them even if TearDown did not reset it.
    std::unique_ptr<TMainForm> form;

    // The window reads its settings and language from the program folder, so the data are copied,
    // the folder announced and the settings written before a test calls Start. A test wanting
    // other settings writes the file again before that call.
    void SetUp() override {
        CopyProgramData(program.Path());
        SetProgramFolder(program.Path());
        WriteSettings("");
    }

    // Takes the window down first and then resets the process-wide state it used. The other way
    // round, the closing window would work with an empty program folder and default settings.
    void TearDown() override {
        // A test may have closed the window itself, or closed and reset it in a loop; then there
        // is nothing left to close here.
        if (form && !form->Exited()) {
            // Without this, close() would ask the exit question when a test had switched it on,
            // and no answer is waiting for it. The namespace has to be written out because inside
            // a fixture a plain Setup() finds the member that testing::Test declares to catch
            // misspelt SetUp methods.
            orvisto::Setup().ConfirmExiting = false;
            form->close();
        }
        // The window is destroyed before leftover modal widgets are closed and before the
        // language, skin and settings it used are reset.
        form.reset();
        while (QWidget* w = QApplication::activeModalWidget()) w->close();
        SetProgramFolder("");
        LoadLanguageFromBytes("");
        SkinBitmap() = QImage();
        // Tests write to this shared object directly, for example DoubleClickAction or Skin;
        // assigning a default one keeps such changes from reaching the next test.
        orvisto::Setup() = TSetup();
    }

    std::string SettingsFile() const { return program.File("Orvisto2.ini"); }
    // The test language, no exit question, and extra sections (or keys of "Interface").
    void WriteSettings(const std::string& extra, bool confirmExit = false) {
        // The extra text lands right after the keys of "Interface". It can therefore begin with
        // further keys of that section, like "SaveFilters=1", and go on with sections of its own.
        WriteFileBytes(SettingsFile(), std::string("[Confirmations]\nExiting=") + (confirmExit ? "1" : "0") +
                                           "\n[Interface]\nLanguage=english.lng\n" + extra);
    }
    std::string Base(const std::string& file, const std::string& name,
                     const std::vector<TSampleRecord>& records = kRecords, int dictionaries = 1) {
        // Writes the base without opening it and returns its full path, the form in which tests
        // hand it to Open, to the settings file or to a scripted file dialog.
        const std::string path = data.File(file);
        WriteBase(path, name, records, dictionaries);
        return path;
    }

    // Scripted gives the window the fixture's user, which answers from a queue and records what it
    // was asked. Qt gives it a null pointer, and the window then talks through real message boxes.
    enum class TPort { Scripted, Qt };
    // Builds the window, shows it and waits until it is on screen, because the pointer tests need
    // a window handle and the picture tests a laid-out window. Files and saved bases are not open
    // yet on return; tests wait for SplashClosed for that. A test that starts a second window
    // closes and resets the first one before.
    TMainForm& Start(const QStringList& files = {}, TSplashScreen* splash = nullptr,
                     TPort port = TPort::Scripted) {
        form = std::make_unique<TMainForm>(files, splash, clock, port == TPort::Scripted ? &user : nullptr);
        form->show();
        // This helper returns a value, so it cannot use an ASSERT, which needs a void function. A
        // window that is not exposed is reported and the test goes on.
        EXPECT_TRUE(WaitUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
        return *form;
    }
    // Opens a base as the open command does, after the dialog.
    int Open(const std::string& path) { return form->Catalogue().OpenBaseFile(path, false, false); }

    template <class T = QWidget> T* Control(const char* name) const {
        // Controls are found by their object names, so renaming one in the window breaks the tests
        // that use it. A missing control is reported by name but still returned as null, and a
        // caller that uses it at once would crash after the report.
        T* control = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QAction* Action(const char* name) const {
        // Goes through the window's own lookup and not findChild, so it covers the actions the
        // window registers, main menu and pop-up menu alike.
        QAction* action = form->Action(QString::fromLatin1(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    QTabBar* Tabs() const { return Control<QTabBar>("TabCtrl"); }
    TMainTable& Table() const { return form->MainTable(); }
    std::string ShownName() const { return Control<QLabel>("ShowBaseNamer")->text().toStdString(); }
    std::string CurrentKey() const {
        // The key stays with a record while its row changes, which lets a test recognise the
        // current record after sorting.
        return form->RecordList().ShownRecordKey(form->RecordList().CurrentBase(),
                                                 form->RecordList().CurrentRow());
    }
    std::string CurrentArtist() const {
        return form->RecordList().CellText(kFirstDataCol, form->RecordList().CurrentRow());
    }

    // Mouse actions on the list, at the middle of a grid cell.
    void ClickCell(int c, int r, Qt::MouseButton button = Qt::LeftButton) {
        // Grid rows count the header as row 0 and the records from 1. The header is a widget of
        // its own with its own viewport, so a click in row 0 has to be sent there; CellRect is
        // used in the coordinates of whichever viewport shows the cell.
        const QRect cell = Table().CellRect(c, r);
        QWidget* target = r == 0 ? Table().Header().viewport() : Table().viewport();
        QTest::mouseClick(target, button, {}, cell.center());
    }
    QImage ListImage() const { return Rgb(Table().viewport()->grab().toImage()); }
    // The colour of a cell's fill: just inside its top-left corner, left of the text and the icons.
    QColor CellFill(const QImage& image, int c, int r, int dx = 1) const {
        // The default dx of 1 suits text cells. Cells with an icon need a point to its right: the
        // row mark covers 14 pixels from left + 2, so its column is read at 16, and the lent mark
        // covers 24, so the state column is read at 26.
        const QRect cell = Table().CellRect(c, r);
        return image.pixelColor(cell.left() + dx, cell.top() + 1);
    }

    // Toolbar buttons, driven through the window as the platform delivers the mouse.
    QWidget* Button(int number) const { return Control(kToolButtons[size_t(number)].name); }
    // Mouse events are sent to the top-level window, so a point inside a button has to be mapped
    // to window coordinates. The default offset lies well inside the button, away from its edge.
    QPoint InWindow(int number, QPoint offset = {13, 13}) const {
        return Button(number)->mapTo(form.get(), offset);
    }
    int State(int number) const { return form->Toolbar().State(number); }
    // The platform tells widgets of enter and leave from the second move in a window on.
    void PointerIntoWindow() {
        // Called before the first move onto a button. That move is then the second one in the
        // window, and the button is told that the pointer entered it.
        QTest::mouseMove(form->windowHandle(), Control("MainPanel")->mapTo(form.get(), QPoint(200, 150)));
    }
};

// ---- Start-up ---------------------------------------------------------------------------------------------

TEST_F(MainFormTest, StartsInTheNoBaseStateAndClosesTheSplashAtOnceWhenNothingIsToBeOpened) {
    // The splash is shown before the window exists and is handed to it, as at a real start. The
    // window decides when it goes.
    TSplashScreen splash;
    splash.ShowStartup();
    ASSERT_TRUE(splash.isVisible());
    TMainForm& main = Start({}, &splash);

    EXPECT_TRUE(main.SplashClosed());
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Orvistocatalog 2.01 "));
    EXPECT_EQ(main.HelpFile(), program.Path() + "/orvisto2.hlp");
    // The event timer serves the deferred opening and has nothing queued here. The other timer
    // runs from the start with an interval of one minute.
    EXPECT_FALSE(main.EventTimer().isActive());
    EXPECT_TRUE(main.ASTimer().isActive());
    EXPECT_EQ(main.ASTimer().interval(), 60000);

    EXPECT_EQ(Tabs()->count(), 0);
    EXPECT_FALSE(Table().isVisible());
    EXPECT_FALSE(Control("HeaderPanel")->isVisible());
    for (int b = 0; b < kToolButtonCount; ++b) {
        // These four commands make sense without a base. The loop runs over the whole toolbar, so
        // a new button is expected to be disabled unless it is named here.
        const bool usable = b == tbNewBase || b == tbOpenBase || b == tbSetup || b == tbExit;
        EXPECT_EQ(State(b), usable ? tsNormal : tsDisabled) << kToolButtons[size_t(b)].name;
    }
    for (const char* name :
         {"MenuBaseSaveAs",    "MenuBasePrint",        "MenuBaseCreateHtml", "MenuBasePassword",
          "MenuBaseConfig",    "MenuBaseColumnConfig", "MenuBaseLog",        "MenuBaseCloseBase",
          "MenuAddNewRecord",  "MenuEditRecord",       "MenuDeleteRecord",   "MenuCloneRecord",
          "MenuDebtItem",      "MenuReturnItem",       "MenuSvodkaItem",     "MenuCreateMail",
          "MenuNumberingRecs", "MenuFilter",           "MenuContacts",       "MenuDicts",
          "MenuCopyRecordsTo"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    for (const char* name :
         {"MenuBaseNew", "MenuBaseOpen", "MenuBaseExit", "MenuProgramSetup", "MenuHelpAbout"})
        EXPECT_TRUE(Action(name)->isEnabled()) << name;

    // Every caption and hint comes from the language.
    EXPECT_EQ(Action("MenuBaseOpen")->text().toStdString(), LangText("MenuBaseOpen"));
    // An action's text key need not be its object name: this one uses "MenuSvodka", and the pop-up
    // menu's entries share the texts of the main menu.
    EXPECT_EQ(Action("MenuSvodkaItem")->text().toStdString(), LangText("MenuSvodka"));
    EXPECT_EQ(Action("PopEditRecord")->text().toStdString(), LangText("MenuEditRecord"));
    EXPECT_EQ(Control<QMenu>("MenuRecord")->title().toStdString(), LangText("MenuRecord"));
    EXPECT_EQ(Button(tbDict)->toolTip().toStdString(), LangText("DictButtonHint"));
    EXPECT_EQ(Control("CloseCurrentBase")->toolTip().toStdString(), LangText("CloseCurrentBaseHint"));
    EXPECT_EQ(Control<QLabel>("QSLabel")->text().toStdString(), LangText("DictQuickSearch"));
    // The comparisons above would also hold if LangText simply handed back its key, so this line
    // makes sure that a real text was found.
    EXPECT_NE(LangText("MenuBaseOpen"), "MenuBaseOpen") << "the English file was loaded";
}

TEST_F(MainFormTest, ReopensTheLastRunsBasesWithTheirFiltersHalfASecondAfterTheWindowIsShown) {
    // Three paths are listed in the settings and the middle one has no file. The test shows both
    // that it is skipped and that the filters of its neighbours do not move up.
    const std::string a = Base("a.ovb", "First");
    const std::string gone = data.File("gone.ovb");
    const std::string b = Base("b.ovb", "Second");
    // The vanished base held position 1; the third entry still reads the filter of its own position.
    WriteSettings("SaveFilters=1\n[OpenedBases]\nBases=3\nBase1=" + a + "\nBase2=" + gone + "\nBase3=" + b +
                  "\nOpened=0\n[Filters]\nFiltersCount=3\nFilter_0_count=5\nFilter_0_0=B*\n"
                  "Filter_2_count=5\nFilter_2_0=Qu*\nFilter_1_count=5\nFilter_1_0=never\n");
    TSplashScreen splash;
    splash.ShowStartup();
    TMainForm& main = Start({}, &splash);

    // After construction the work is merely queued. The timer is running and the queue holds the
    // one reopening step.
    EXPECT_TRUE(main.EventTimer().isActive());
    EXPECT_EQ(main.EventQueue().Queue(), (std::deque<uint8_t>{deReopenBases}));
    // Pending events run, the timer's half second has not passed: nothing is opened yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(Tabs()->count(), 0) << "the bases wait until the window is up";
    EXPECT_TRUE(splash.isVisible());

    // The splash closes when the deferred opening is finished, so this is the signal to look at
    // the tabs.
    ASSERT_TRUE(WaitUntil([&] { return main.SplashClosed(); }));
    ASSERT_EQ(Tabs()->count(), 2);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(Tabs()->tabText(0), QStringLiteral("First"));
    // "Opened=0" in the settings selects the first base, although the last one opened was the
    // second.
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    EXPECT_EQ(ShownName(), "First");
    // The filters are stored by position from 0: a.ovb reads Filter_0, and b.ovb, third in the
    // list, reads Filter_2. Had the positions closed up, b.ovb would have got the text "never".
    EXPECT_EQ(main.Catalogue().Bases[0]->filter.values[0], "B*");
    EXPECT_EQ(main.Catalogue().Bases[1]->filter.values[0], "Qu*");
    // RowCount includes the header row, so four matching records make it 5.
    EXPECT_EQ(main.RecordList().RowCount() - 1, 4) << "Beatles, Blur, Bob Marley, Bowie";
    // The list of bases to open is used up by the opening, and the timer stops once the queue is
    // empty.
    EXPECT_TRUE(orvisto::Setup().BasesToOpen.empty());
    EXPECT_FALSE(main.EventTimer().isActive());
}

TEST_F(MainFormTest, OpensCommandLineFilesAfterTheSavedBasesWithFullPaths) {
    const std::string saved = Base("saved.ovb", "Saved");
    Base("cmd.ovb", "From the shell");
    WriteSettings("[OpenedBases]\nBases=1\nBase1=" + saved + "\nOpened=0\n");
    const QString previous = QDir::currentPath();
    // The arguments are relative names, so the current folder is set to where the files are. It
    // belongs to the whole process and is put back below, after the opening has finished.
    QDir::setCurrent(QString::fromStdString(data.Path()));
    TSplashScreen splash;
    splash.ShowStartup();
    // The window's own message box, so the splash can be seen while it is up.
    std::string message;
    // The callback must be installed before Start, because the box for the missing file comes up
    // from the event loop and would otherwise wait for a user. An ASSERT in it leaves just the
    // callback, not the test.
    TModalAnswer answer([&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_NE(box, nullptr);
        message = box->text().toStdString();
        // The splash stays until the last file, but steps back while a box is up: it stays on top
        // and would hide the box.
        EXPECT_FALSE(splash.isVisible()) << "the box is under the splash";
        EXPECT_EQ(box->icon(), QMessageBox::Critical) << "a failure is no information";
        box->accept();
    });
    TMainForm& main = Start({QStringLiteral("cmd.ovb"), QStringLiteral("missing.ovb")}, &splash, TPort::Qt);
    // Start has shown the window, but the files are still waiting for the timer.
    EXPECT_FALSE(main.SplashClosed());
    ASSERT_TRUE(WaitUntil([&] { return main.SplashClosed(); }));
    QDir::setCurrent(previous);

    ASSERT_EQ(Tabs()->count(), 2);
    EXPECT_EQ(Tabs()->tabText(1), QStringLiteral("From the shell"));
    // The relative argument has become a full path, so the base does not depend on the current
    // folder later.
    EXPECT_EQ(main.Catalogue().Bases[1]->ini->FileName, data.File("cmd.ovb"));
    EXPECT_EQ(QString::fromStdString(message),
              WidgetText(LangText("MessageBaseNotFound", data.File("missing.ovb"))))
        << "a missing argument is reported";
    // The file from the command line is current although the settings name the saved base as the
    // opened one.
    EXPECT_EQ(Tabs()->currentIndex(), 1);
}

// The desktop entry's "New catalogue" starts the program with --new: the command waits until the
// bases of the last run and of the command line are open, and never runs inside the constructor.
TEST_F(MainFormTest, AStartUpCommandRunsOnceTheDeferredOpeningIsOver) {
    const std::string base = Base("cmd.ovb", "From the shell");
    TMainForm& main = Start({QString::fromStdString(base)});
    // Each run appends the number of tabs it found. The single value 1 at the end therefore proves
    // two things: the command ran once, and the base was open by then.
    std::vector<int> tabsWhenRun;
    main.AfterStartUp([&] { tabsWhenRun.push_back(Tabs()->count()); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(tabsWhenRun.empty()) << "the base is not open yet";
    ASSERT_TRUE(WaitUntil([&] { return !tabsWhenRun.empty(); }));
    EXPECT_EQ(tabsWhenRun, std::vector<int>{1});
    // Gives a second run time to happen; without the wait the size check could pass too early.
    QTest::qWait(50);
    EXPECT_EQ(tabsWhenRun.size(), 1u);

    // Later, or with nothing to open, it runs as soon as the message loop does.
    int runs = 0;
    // The counter is still 0 straight after the call: the command is queued for the event loop and
    // not run inside AfterStartUp.
    main.AfterStartUp([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(WaitUntil([&] { return runs == 1; }));
}

// ---- The loans calendar
// --------------------------------------------------------------------------------

TEST_F(MainFormTest, LoansCalendarIsWrittenFromTheCatalogueMenu) {
    TMainForm& main = Start();
    EXPECT_FALSE(Action("MenuBaseExportCalendar")->isEnabled()) << "no base open";
    EXPECT_EQ(Action("MenuBaseExportCalendar")->text().toStdString(), LangText("MenuBaseExportCalendar"));
    ASSERT_EQ(Open(Base("loans.ovb", "Loans")), 0);
    ASSERT_TRUE(Action("MenuBaseExportCalendar")->isEnabled());
    const std::string ics = data.File("loans.ics");
    // Scripted answers have to be queued before the trigger, since the command asks and finishes
    // within that call.
    user.AnswerFile(ics);
    Action("MenuBaseExportCalendar")->trigger();
    // The scripted user records a save dialog as title, folder and suggested name. The name comes
    // from the base's own file: loans.ovb gives loans.ics.
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::SaveFile).back(),
              LangText("CalendarSaveDialogTitle") + " | " + data.Path() + " | loans.ics");
    const std::string text = ReadFileBytes(ics);
    // Beatles are the one record lent.
    EXPECT_EQ(text.find("BEGIN:VTODO"), text.rfind("BEGIN:VTODO"));
    // The comparison above would also hold if there were no entry at all, both searches then
    // giving npos, so the lent record itself is looked for too.
    EXPECT_NE(text.find("Beatles - Abbey Road"), std::string::npos) << text;
    EXPECT_EQ(user.Messages().back(), LangText("CalendarExportDone", {}, {}, {}, "1"));
    EXPECT_EQ(main.Catalogue().Bases.size(), 1u);
}

// ---- Import and list export
// --------------------------------------------------------------------------------

TEST_F(MainFormTest, ListExportedAndImportedBackThroughTheCatalogueMenuAsOneUndoStep) {
    Start();
    EXPECT_FALSE(Action("MenuBaseExportList")->isEnabled()) << "no base open";
    EXPECT_EQ(Action("MenuBaseImport")->text().toStdString(), LangText("MenuBaseImport"));
    ASSERT_EQ(Open(Base("list.ovb", "List")), 0);
    // The reference stays usable through import and undo because the base remains open the whole
    // time.
    TBase& base = *form->Catalogue().Bases[0];
    const size_t records = base.base.size();
    ASSERT_TRUE(Action("MenuBaseExportList")->isEnabled());
    const std::string csv = data.File("list.csv");
    user.AnswerFile(csv);
    Action("MenuBaseExportList")->trigger();
    EXPECT_EQ(user.Messages().back(), LangText("MessageExportListDone", {}, {}, {}, std::to_string(records)));

    // Imported into the open base through the real dialog: every record once more.
    user.AnswerFile(csv);
    // The first callback picks the dialog to answer by its object name, the second one presses OK
    // with the settings the dialog offers.
    TModalAnswer answer([](QWidget& w) { return w.objectName() == QStringLiteral("ImportForm"); },
                        [](QWidget& w) {
                            auto* ok = w.findChild<QPushButton*>(QStringLiteral("btOk"));
                            ASSERT_NE(ok, nullptr);
                            QTest::mouseClick(ok, Qt::LeftButton);
                        });
    Action("MenuBaseImport")->trigger();
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(user.Messages().back(), LangText("MessageImportDone", {}, {}, {}, std::to_string(records)));
    // The import does not drop duplicates: the six records come in once more and make twelve. One
    // undo has to take them back to six, which shows that the import is one step and not one per
    // record.
    EXPECT_EQ(base.base.size(), 2 * records);
    ASSERT_TRUE(Action("MenuUndo")->isEnabled());
    EXPECT_EQ(Action("MenuUndo")->text().toStdString(),
              LangText("MenuUndo") + " " + LangText("UndoStepImport"));
    Action("MenuUndo")->trigger();
    EXPECT_EQ(base.base.size(), records);
}

// ---- Opening, tabs, closing
// --------------------------------------------------------------------------------

TEST_F(MainFormTest, OpenCommandShowsTheFileDialogAndOpensTheChosenBase) {
    const std::string path = Base("open.ovb", "Opened");
    TMainForm& main = Start();
    // An answer without a value stands for a cancelled dialog.
    user.AnswerFile(std::nullopt);
    Action("MenuBaseOpen")->trigger();
    EXPECT_TRUE(main.Catalogue().Bases.empty()) << "cancelled";

    user.AnswerFile(path);
    Action("MenuBaseOpen")->trigger();
    // Both openings are in the record, the cancelled one included. The folder part is empty in
    // both because no base was open when the dialog came.
    EXPECT_EQ(
        user.TextsOf(TInteraction::Kind::OpenFile),
        (std::vector<std::string>{LangText("OpenDialogTitle") + " | ", LangText("OpenDialogTitle") + " | "}))
        << "no base open: the dialog starts in the current folder";
    ASSERT_EQ(main.Catalogue().Bases.size(), 1u);
    EXPECT_TRUE(Table().isVisible());
    EXPECT_EQ(ShownName(), "Opened");
    EXPECT_EQ(Control("HeaderPanel")->toolTip().toStdString(), path);
    // Six records and the header row.
    EXPECT_EQ(main.RecordList().RowCount(), 7);
    EXPECT_EQ(CurrentArtist(), "ABBA") << "sorted by the first column";
    // The expected text is built from the language's own pattern by filling its markers: six
    // records, six shown, one lent. It stays right if the wording changes.
    std::string counts = ReplaceFirstMarker(" " + LangText("MessageBaseState"), "%ALL%", "6");
    counts = ReplaceFirstMarker(ReplaceFirstMarker(counts, "%SHOW%", "6"), "%DEBT%", "1");
    EXPECT_EQ(Control<QLabel>("StatusPanel2")->text().toStdString(), counts);
    EXPECT_TRUE(Action("MenuBaseCloseBase")->isEnabled());

    // With a base open the dialog starts in its folder; a missing file is reported by the opening.
    user.AnswerFile(data.File("missing.ovb"));
    Action("MenuBaseOpen")->trigger();
    // Now that a base is open, its folder has become the dialog's starting folder.
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::OpenFile).back(),
              LangText("OpenDialogTitle") + " | " + data.Path());
    EXPECT_EQ(user.Messages(),
              (std::vector<std::string>{LangText("MessageBaseNotFound", data.File("missing.ovb"))}));
    EXPECT_EQ(main.Catalogue().Bases.size(), 1u);
    // Answers left over would mean that a dialog the test counted on did not come.
    EXPECT_TRUE(user.AllAnswersUsed());
}

TEST_F(MainFormTest, SwitchingTabsShowsEachBaseAndKeepsTheRowItHad) {
    TMainForm& main = Start();
    // The base opened last becomes the current one, so "Two" is shown when the click below comes.
    Open(Base("one.ovb", "One"));
    Open(Base("two.ovb", "Two"));
    ASSERT_EQ(Tabs()->currentIndex(), 1);
    // Sorted by artist the rows are ABBA 1, Beatles 2, Blur 3, Bob Marley 4, Bowie 5 and Queen 6.
    // Many tests below use these numbers.
    ClickCell(kFirstDataCol, 4);
    EXPECT_EQ(CurrentArtist(), "Bob Marley");

    QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(0).center());
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    EXPECT_EQ(ShownName(), "One");
    EXPECT_EQ(main.RecordList().CurrentBase(), 0);
    // Leaving a base stores its current row in its filter, and coming back reads it from there.
    EXPECT_EQ(main.Catalogue().Bases[1]->filter.listRow, 4);

    QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(1).center());
    EXPECT_EQ(ShownName(), "Two");
    EXPECT_EQ(CurrentArtist(), "Bob Marley") << "the row the list had when it left the base";
    // The view's model has no header row, so grid row 4 is its row 3.
    EXPECT_EQ(Table().currentIndex().row(), 3);
}

TEST_F(MainFormTest, ClosingTheCurrentBaseInEveryPosition) {
    // One case is the tab to close, the names expected to remain, and the index expected to be
    // current afterwards.
    struct TCase {
        int closed;
        std::vector<std::string> left;
        int current;
    };
    // The tab before the closed one becomes current, or the first one if there is none before:
    // closing 0 gives 0, closing 1 gives 0, closing 2 gives 1.
    for (const TCase& c : {TCase{0, {"B", "C"}, 0}, TCase{1, {"A", "C"}, 0}, TCase{2, {"A", "B"}, 1}}) {
        SCOPED_TRACE(c.closed);
        TMainForm& main = Start();
        for (const char* n : {"A", "B", "C"}) Open(Base(std::string(n) + ".ovb", n));
        QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(c.closed).center());
        ASSERT_EQ(Tabs()->currentIndex(), c.closed);
        QTest::mouseClick(Control("CloseCurrentBase"), Qt::LeftButton);
        ASSERT_EQ(Tabs()->count(), 2);
        for (int t = 0; t < 2; ++t) EXPECT_EQ(Tabs()->tabText(t).toStdString(), c.left[size_t(t)]);
        EXPECT_EQ(Tabs()->currentIndex(), c.current);
        EXPECT_EQ(ShownName(), c.left[size_t(c.current)]);
        EXPECT_EQ(main.Catalogue().Bases[size_t(c.current)]->name, c.left[size_t(c.current)]);
        // Each case needs a window of its own. It is closed and destroyed here, so that the next
        // Start does not build a second one beside it.
        form->close();
        form.reset();
    }
}

TEST_F(MainFormTest, ClosingTheLastBaseReturnsToTheNoBaseState) {
    TMainForm& main = Start();
    Open(Base("only.ovb", "Only"));
    Action("MenuBaseCloseBase")->trigger();
    EXPECT_TRUE(main.Catalogue().Bases.empty());
    EXPECT_EQ(Tabs()->count(), 0);
    EXPECT_FALSE(Table().isVisible());
    EXPECT_EQ(State(tbAddRec), tsDisabled);
    EXPECT_EQ(State(tbOpenBase), tsNormal);
    EXPECT_FALSE(Action("MenuBaseCloseBase")->isEnabled());
    // The recent list remembers the closed base; its caption is the file name.
    ASSERT_EQ(main.Catalogue().RecentFiles.size(), 1u);
    // The menu is filled when it is about to be shown, so the signal is sent by hand before its
    // entries are read.
    QMenu* recent = Control<QMenu>("MenuBaseRecentList");
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions()[0]->text().toStdString(), data.File("only.ovb"));
    // The action from the menu has to work after the base is closed; it opens the file again by
    // its path.
    recent->actions()[0]->trigger();
    EXPECT_EQ(main.Catalogue().Bases.size(), 1u) << "a recent entry opens its base";
}

TEST_F(MainFormTest, RecentListCaptionsCutLongNamesToTheirLast61Characters) {
    // The name has 80 characters: 1 + 70 + 9. Its caption is "..." and the last 61, so 52 of the
    // x's and "/base.ovb" remain, 64 characters in total.
    const std::string longName = "/" + std::string(70, 'x') + "/base.ovb";
    WriteSettings("[RecentList]\nFiles=2\nFile1=" + longName + "\nFile2=/short.ovb\n");
    Start();
    QMenu* recent = Control<QMenu>("MenuBaseRecentList");
    // The recent list comes from the settings here, so its menu is usable before a base has been
    // opened.
    EXPECT_TRUE(recent->menuAction()->isEnabled());
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 2);
    EXPECT_EQ(recent->actions()[0]->text().toStdString(), "..." + longName.substr(longName.size() - 61));
    EXPECT_EQ(recent->actions()[1]->text(), QStringLiteral("/short.ovb"));
}

TEST_F(MainFormTest, SaveAsAsksForANameAndContinuesWithTheCopy) {
    TMainForm& main = Start();
    const std::string original = Base("orig.ovb", "Original");
    Open(original);
    const std::string copy = data.File("copy.ovb");
    const std::string taken = data.File("taken.ovb");
    WriteFileBytes(taken, "keep");
    // The user first picks a file that exists, declines to replace it, and picks another name.
    user.AnswerFile(taken);
    // The answers are used up in the order they are queued: the taken name, the refusal to replace
    // it, then the free name.
    user.AnswerYesNo(false);
    user.AnswerFile(copy);
    QTest::mouseClick(Button(tbSaveAs), Qt::LeftButton);
    EXPECT_TRUE(user.AllAnswersUsed());
    // There is a single request in the record although two names were given: choosing again after
    // a refusal belongs to the same dialog.
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::SaveFile),
              (std::vector<std::string>{LangText("SaveDialogTitle") + " | " + data.Path()}));
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::Question), (std::vector<std::string>{"replace " + taken}));
    ASSERT_EQ(main.Catalogue().Bases.size(), 1u);
    // The open base now belongs to the copy, and later changes go there. The original file stays
    // on disk, and the file that was not to be replaced keeps its content.
    EXPECT_EQ(main.Catalogue().Bases[0]->ini->FileName, copy);
    EXPECT_TRUE(FileExists(copy));
    EXPECT_TRUE(FileExists(original));
    EXPECT_EQ(ReadFileBytes(taken), "keep");

    // Cancelling changes nothing.
    user.AnswerFile(std::nullopt);
    Action("MenuBaseSaveAs")->trigger();
    EXPECT_EQ(main.Catalogue().Bases[0]->ini->FileName, copy);
}

// Save As onto a base that is open is refused at once: nobody is asked first whether to replace it.
TEST_F(MainFormTest, SaveAsOntoAnOpenBaseIsRefusedBeforeAnyQuestion) {
    TMainForm& main = Start();
    const std::string other = Base("other.ovb", "Other");
    Open(other);
    Open(Base("current.ovb", "Current"));
    // Just a file name is queued. Had the command asked about replacing the file, the question
    // would show up in the record checked below.
    user.AnswerFile(other);
    Action("MenuBaseSaveAs")->trigger();
    EXPECT_TRUE(user.TextsOf(TInteraction::Kind::Question).empty());
    EXPECT_EQ(user.Messages(), (std::vector<std::string>{LangText("MessageNoSavetoOpenedBase")}));
    EXPECT_EQ(user.MessageKinds(), (std::vector<TMessageKind>{TMessageKind::Warning}));
    ASSERT_EQ(main.Catalogue().Bases.size(), 2u);
    // The refusal leaves the current base with its own file, and neither base is closed.
    EXPECT_EQ(main.Catalogue().Bases[1]->ini->FileName, data.File("current.ovb"));
}

TEST_F(MainFormTest, PasswordCommandSetsTheBasesPasswordThroughThePasswordWindow) {
    TMainForm& main = Start();
    Open(Base("secret.ovb", "Secret"));
    // The answer stands for the whole password window: accepted, the new password, and no
    // read-only mode.
    user.AnswerNewPassword({true, "s3cret", false});
    Action("MenuBasePassword")->trigger();
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::NewPassword),
              (std::vector<std::string>{"Secret [no password yet]"}));
    TIniFile& ini = *main.Catalogue().Bases[0]->ini;
    // The defaults given to both reads are the opposite of what is expected, so a key that was not
    // written fails the test.
    EXPECT_TRUE(ini.ReadBool("Common", "Password", false));
    EXPECT_FALSE(ini.ReadBool("Common", "ReadOnly", true));
}

// ---- The toolbar
// -------------------------------------------------------------------------------------------

TEST_F(MainFormTest, ToolbarButtonsFollowThePointerAndRunTheirCommandOnRelease) {
    TMainForm& main = Start();
    QWindow* window = main.windowHandle();
    // These two lambdas compare what is on screen with what the skin holds for a state, so a
    // button that changed its state without repainting is noticed.
    auto picture = [&](int b) { return Rgb(Button(b)->grab().toImage()); };
    auto skinPicture = [&](int b, int s) { return Rgb(ToolbarPicture(b, s)); };
    ASSERT_EQ(picture(tbOpenBase), skinPicture(tbOpenBase, tsNormal));

    PointerIntoWindow();
    QTest::mouseMove(window, InWindow(tbOpenBase));
    EXPECT_EQ(State(tbOpenBase), tsHover);
    EXPECT_EQ(main.Toolbar().MouseInside(tbOpenBase), TToolbar::kInside);
    EXPECT_EQ(picture(tbOpenBase), skinPicture(tbOpenBase, tsHover));

    // The press alone changes the picture and starts nothing; the command belongs to the release.
    QTest::mousePress(window, Qt::LeftButton, {}, InWindow(tbOpenBase));
    EXPECT_EQ(State(tbOpenBase), tsPressed);
    EXPECT_EQ(picture(tbOpenBase), skinPicture(tbOpenBase, tsPressed));
    // Leaving with the button held keeps the pressed picture; the release outside still opens.
    const QPoint outside =
        main.findChild<QWidget*>(QStringLiteral("MainPanel"))->mapTo(&main, QPoint(300, 200));
    // Qt keeps sending the mouse to the widget that was pressed until the button is released, so
    // this one gets the move and the release although the pointer is elsewhere.
    QTest::mouseMove(window, outside);
    EXPECT_EQ(State(tbOpenBase), tsPressed);
    // Queued before the release, because the release runs the open command and its dialog at once.
    user.AnswerFile(std::nullopt);
    QTest::mouseRelease(window, Qt::LeftButton, {}, outside);
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::OpenFile).size(), 1u) << "the open dialog came";
    // The return to the normal picture may come through the event loop, so pending events run
    // before it is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(State(tbOpenBase), tsNormal);
    EXPECT_EQ(picture(tbOpenBase), skinPicture(tbOpenBase, tsNormal));
}

TEST_F(MainFormTest, DisabledButtonsIgnoreTheMouseAndOnlyTheLeftButtonCounts) {
    TMainForm& main = Start();
    QWindow* window = main.windowHandle();
    ASSERT_EQ(State(tbPrint), tsDisabled);
    // The pointer is brought into the window first, so the move to the disabled button would
    // really enter it. Otherwise an unchanged state would prove nothing.
    PointerIntoWindow();
    QTest::mouseMove(window, InWindow(tbPrint));
    EXPECT_EQ(State(tbPrint), tsDisabled);
    QTest::mouseClick(window, Qt::LeftButton, {}, InWindow(tbPrint));
    EXPECT_EQ(State(tbPrint), tsDisabled);
    EXPECT_EQ(Rgb(Button(tbPrint)->grab().toImage()), Rgb(ToolbarPicture(tbPrint, tsDisabled)));

    // A right click on a usable button runs nothing and keeps the hover picture.
    QTest::mouseMove(window, InWindow(tbOpenBase));
    QTest::mouseClick(window, Qt::RightButton, {}, InWindow(tbOpenBase));
    QCoreApplication::processEvents();
    // The record of the scripted user covers dialogs, questions and messages, so an empty one
    // shows that no command got as far as talking to the user.
    EXPECT_TRUE(user.Transcript().empty()) << "no dialog came";
    EXPECT_EQ(State(tbOpenBase), tsHover);
    // Moving on to the next button both ends the hover picture of the first and starts that of the
    // second.
    QTest::mouseMove(window, InWindow(tbSetup));
    EXPECT_EQ(State(tbOpenBase), tsNormal);
    EXPECT_EQ(State(tbSetup), tsHover);
}

TEST_F(MainFormTest, DictionaryButtonPopsUpTheBasesDictionaries) {
    TMainForm& main = Start();
    // The base gets two dictionaries, so the menu has to show more than the standard one.
    Open(Base("dicts.ovb", "Dicts", kRecords, 2));
    ASSERT_EQ(State(tbDict), tsNormal);
    QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, InWindow(tbDict));
    QMenu* pop = Control<QMenu>("DictPop");
    // The menu opens through the event loop, so it is waited for and not expected right after the
    // click.
    ASSERT_TRUE(WaitUntil([&] { return pop->isVisible(); }));
    std::vector<std::string> shown;
    // Hidden entries are left out, since what counts is what the user can pick.
    for (QAction* item : pop->actions())
        if (item->isVisible()) shown.push_back(item->text().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"Жанры", "Labels 2"}));
    EXPECT_GE(pop->pos().y(), Button(tbDict)->mapToGlobal(QPoint(0, 0)).y() + 20) << "below the button";
    // An open pop-up menu takes mouse and keyboard for itself, so it is closed before the test
    // goes on.
    pop->close();
    QMenu* dicts = Control<QMenu>("MenuDicts");
    ASSERT_EQ(dicts->actions().size(), 2);
    EXPECT_EQ(dicts->actions()[1]->text(), QStringLiteral("Labels 2"));
}

TEST_F(MainFormTest, CopyToMenusListTheOtherWritableBases) {
    TMainForm& main = Start();
    for (const char* n : {"A", "B", "C"}) Open(Base(std::string(n) + ".ovb", n));
    // The menus' entries are read again on each call, because ShowBase rebuilds them.
    auto captions = [&](const char* menu) {
        std::vector<std::string> texts;
        for (QAction* a : Control<QMenu>(menu)->actions()) texts.push_back(a->text().toStdString());
        return texts;
    };
    // C was opened last and is current, and a base is not offered as a target for its own records.
    EXPECT_EQ(captions("MenuCopyRecordsTo"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(captions("PopMenuCopyRecordsTo"), (std::vector<std::string>{"A", "B"}));
    // Setting the flag does not touch the menus by itself. Showing the base again works out the
    // command states, and with them the copy targets.
    main.Catalogue().Bases[0]->ini->ReadOnly = true;
    main.ShowBase(2, 2, false);
    EXPECT_EQ(captions("MenuCopyRecordsTo"), (std::vector<std::string>{"B"}));
    // The tag is the target's index among the open bases and not its place in the menu: B is the
    // first entry but has index 1.
    EXPECT_EQ(main.CommandStates().copyTargets[0].tag, 1);
}

// ---- Command states
// ----------------------------------------------------------------------------------------

TEST_F(MainFormTest, AReadOnlyBaseDisablesEveryCommandThatWouldChangeIt) {
    TMainForm& main = Start();
    const std::string path = Base("locked.ovb", "Locked");
    // The write permission is taken from the file itself, so the base finds out on opening that it
    // cannot be written.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    {
        // Root may write a file whatever its mode, so the base is opened in a scope without those
        // rights; otherwise the test would fail when run as root. The scope ends at once, before
        // further files are written.
        TScopedUnprivileged unprivileged;
        ASSERT_EQ(Open(path), 0);
    }
    ASSERT_TRUE(main.Catalogue().Bases[0]->ini->ReadOnly);
    // Where the eye goes: the header panel and the tab say it is read-only.
    EXPECT_EQ(ShownName(), "Locked " + LangText("BaseReadOnlyMark"));
    EXPECT_EQ(Tabs()->tabText(0).toStdString(), "Locked " + LangText("BaseReadOnlyMark"));
    // A writable base of the same name: the tabs tell the two files apart.
    ASSERT_EQ(Open(Base("locked-copy.ovb", "Locked")), 1);
    // Two tabs with the same caption get their file names added, after the read-only mark. The
    // header panel shows one base and needs no such addition.
    EXPECT_EQ(Tabs()->tabText(0).toStdString(), "Locked " + LangText("BaseReadOnlyMark") + " (locked.ovb)");
    EXPECT_EQ(Tabs()->tabText(1).toStdString(), "Locked (locked-copy.ovb)");
    EXPECT_EQ(ShownName(), "Locked");
    // With the namesake closed the remaining caption is unique again and loses its file name.
    main.Catalogue().CloseCurrentBase();
    ASSERT_EQ(Tabs()->count(), 1);
    EXPECT_EQ(Tabs()->tabText(0).toStdString(), "Locked " + LangText("BaseReadOnlyMark"));
    for (const int b : {tbPassword, tbAddRec, tbEditRec, tbDelRec, tbCloneRec, tbDebt, tbReturn, tbDict,
                        tbContact, tbColSetup})
        EXPECT_EQ(State(b), tsDisabled) << kToolButtons[size_t(b)].name;
    // Commands that read the base or write elsewhere stay usable. Save As is among them, as it
    // creates a file of its own.
    for (const int b : {tbNewBase, tbOpenBase, tbSaveAs, tbPrint, tbFilter, tbMag, tbSetup, tbExit, tbSvodka})
        EXPECT_EQ(State(b), tsNormal) << kToolButtons[size_t(b)].name;
    for (const char* name :
         {"MenuContacts", "MenuEditRecord", "MenuDeleteRecord", "MenuCloneRecord", "MenuDebtItem",
          "MenuReturnItem", "MenuAddNewRecord", "MenuBasePassword", "MenuBaseConfig", "MenuBaseColumnConfig",
          "MenuNumberingRecs", "PopEditRecord", "PopDeleteRecord", "PopCloneRecord", "PopDebtItem",
          "PopReturnItem", "PopAddNewRecord", "MenuDicts"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    for (const char* name : {"MenuBaseSaveAs", "MenuBasePrint", "MenuFilter", "MenuSvodkaItem",
                             "MenuBaseCloseBase", "MenuCreateMail", "PopSvodkaItem", "PopFilter"})
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    EXPECT_TRUE(main.Dictios().empty()) << "the base has a dictionary, but may not change it";
    // Shortcuts of disabled commands do nothing; those of usable ones run.
    QSignalSpy filter(Action("MenuFilter"), &QAction::triggered);
    // The triggered signal is counted and not an effect, so a shortcut that reached a disabled
    // action would be noticed whatever the command then did.
    QSignalSpy add(Action("MenuAddNewRecord"), &QAction::triggered);
    // F6 opens the filter dialog, also on a read-only base.
    std::string opened;
    // The second callable sends the key and blocks while the dialog is up; the first one is called
    // with the dialog, notes its name and rejects it, which lets the key press return.
    WithModal(
        [&](QWidget& modal) {
            opened = modal.objectName().toStdString();
            static_cast<QDialog&>(modal).reject();
        },
        [&] { QTest::keyClick(&Table(), Qt::Key_F6); });
    EXPECT_EQ(opened, "FilterForm");
    QTest::keyClick(&Table(), Qt::Key_Insert);
    EXPECT_EQ(filter.count(), 1);
    EXPECT_EQ(add.count(), 0);
}

TEST_F(MainFormTest, AFilterThatHidesEveryRecordDisablesTheRecordCommands) {
    TMainForm& main = Start();
    Open(Base("all.ovb", "All"));
    TBase& base = *main.Catalogue().Bases[0];
    // The filter is changed behind the window's back, so the computed view has to be declared
    // invalid. ShowBase would otherwise go on with the old rows.
    base.filter.values[0] = "nobody has this name";
    base.viewValid = false;
    main.ShowBase(0, 0, false);

    // The list keeps one blank row when nothing matches: 2 with the header row, 1 in the view's
    // model. Commands must therefore ask for records and not for rows.
    EXPECT_EQ(main.RecordList().RowCount(), 2) << "one empty data row";
    EXPECT_EQ(Table().model()->rowCount(), 1);
    for (const int b : {tbPrint, tbEditRec, tbDelRec, tbCloneRec, tbDebt, tbReturn, tbSvodka})
        EXPECT_EQ(State(b), tsDisabled) << kToolButtons[size_t(b)].name;
    // Adding and filtering stay possible. Without the filter command the user could not get the
    // records back.
    for (const int b : {tbAddRec, tbFilter, tbSaveAs, tbPassword, tbColSetup, tbDict})
        EXPECT_EQ(State(b), tsNormal) << kToolButtons[size_t(b)].name;
    for (const char* name : {"MenuSvodkaItem", "MenuBasePrint", "MenuEditRecord", "MenuDeleteRecord",
                             "MenuCloneRecord", "MenuDebtItem", "MenuReturnItem", "MenuNumberingRecs",
                             "MenuCreateMail", "PopEditRecord", "PopDeleteRecord", "PopCloneRecord",
                             "PopDebtItem", "PopReturnItem", "PopCreateMail", "PopSvodkaItem"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    for (const char* name :
         {"MenuAddNewRecord", "MenuFilter", "MenuBaseConfig", "PopAddNewRecord", "PopFilter"})
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    EXPECT_EQ(Control<QLabel>("StatusPanel1")->text(), QString());
    // 50 is the width of the panel when it has no text to show.
    EXPECT_EQ(Control<QLabel>("StatusPanel1")->width(), 50);

    // Marking and sorting an empty list change nothing and paint no mark.
    ClickCell(kMarkCol, 0);
    // The header of the mark column marks all rows when none is marked; the blank row has no
    // record and must not be counted.
    EXPECT_EQ(main.RecordList().MarkedCount(), 0);
    // Sorting is remembered for the base even when no record is shown: the second data column
    // gives sortCol 1.
    ClickCell(kFirstDataCol + 1, 0);
    EXPECT_EQ(base.filter.sortCol, 1) << "a header click still sorts";
}

TEST_F(MainFormTest, ShortcutsRunTheirMenuCommands) {
    Start();
    Open(Base("keys.ovb", "Keys"));
    // The record commands' windows and question are answered without opening anything.
    TScriptedEditors editors;
    form->Session().Editors = &editors;
    TScriptedDesignWindows design;
    form->Session().designWindows = &design;
    TScriptedLendingWindows lending;
    form->Session().lendingWindows = &lending;
    // For the delete command's question. The refusal keeps the record, so the commands after it
    // still have one to work on.
    user.AnswerYesNo(false);
    user.AnswerChoice(std::nullopt); // the lend command's borrower chooser, cancelled
    const std::pair<const char*, QKeySequence> table[] = {
        {"MenuBaseNew", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"MenuFilter", QKeySequence(Qt::Key_F6)},
        {"MenuAddNewRecord", QKeySequence(Qt::Key_Insert)},
        {"MenuCloneRecord", QKeySequence(Qt::Key_F3)},
        {"MenuEditRecord", QKeySequence(Qt::Key_F2)},
        {"MenuDeleteRecord", QKeySequence(Qt::Key_Delete)},
        {"MenuDebtItem", QKeySequence(Qt::Key_F11)},
        {"MenuReturnItem", QKeySequence(Qt::Key_F12)},
        // Last: its dialog takes the focus away from the list while it is up.
        {"MenuBasePrint", QKeySequence(Qt::CTRL | Qt::Key_P)},
    };
    for (const auto& [name, keys] : table) {
        // A fresh spy per command counts its own key alone. A shortcut shared by two actions would
        // give 0 here, because Qt reports it as ambiguous and triggers neither.
        QSignalSpy spy(Action(name), &QAction::triggered);
        // The print command opens the print dialog, which is closed at once.
        std::unique_ptr<TModalAnswer> closePrint;
        // The answer has to exist before the key is sent, since the dialog runs inside the key
        // press. It is made for this command alone, because the others must not open a modal
        // window.
        if (std::string_view(name) == "MenuBasePrint")
            closePrint = std::make_unique<TModalAnswer>([](QWidget& modal) { modal.close(); });
        QTest::keySequence(&Table(), keys);
        EXPECT_EQ(spy.count(), 1) << name;
    }
    // Checked without being pressed: the key would open a file dialog for which no answer is
    // queued.
    EXPECT_EQ(Action("MenuBaseOpen")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
}

TEST_F(MainFormTest, EveryMenuCommandHasItsOwnMnemonicInBothLanguagesAndTheDesktopShortcuts) {
    for (const char* language : {"english.lng", "russian.lng"}) {
        SCOPED_TRACE(language);
        WriteSettings(std::string("Language=") + language + "\n");
        TMainForm& main = Start();
        std::vector<QMenu*> menus = {main.menuBar()->findChild<QMenu*>(QStringLiteral("MenuBase"))};
        QList<QAction*> top = main.menuBar()->actions();
        // Gives the lower-case letter that Alt selects, or a null QChar if there is none. For "A
        // && &B" the doubled sign is stepped over as a pair and the result is 'b'.
        auto mnemonicOf = [](const QString& text) {
            // The letter after a single "&"; "&&" is an ampersand.
            for (qsizetype i = 0; i + 1 < text.size(); ++i) {
                if (text[i] != QLatin1Char('&')) continue;
                if (text[i + 1] == QLatin1Char('&')) {
                    // Skips the second sign of the pair; otherwise it would be taken as the start
                    // of a mnemonic in "&&B".
                    ++i;
                    continue;
                }
                return text[i + 1].toLower();
            }
            return QChar();
        };
        // A letter has to be unique within one menu, not across menus, so the set is made anew for
        // each call. Separators, hidden entries and entries without text cannot be chosen by
        // letter and are passed over.
        auto checkUnique = [&](const QList<QAction*>& actions, const QString& where) {
            std::set<char16_t> seen;
            for (QAction* action : actions) {
                if (action->isSeparator() || !action->isVisible() || action->text().isEmpty()) continue;
                const QChar m = mnemonicOf(action->text());
                // Undo and Redo name the step they undo: their text is composed, not the language's.
                const bool composed = action->objectName() == QLatin1String("MenuUndo") ||
                                      action->objectName() == QLatin1String("MenuRedo");
                EXPECT_TRUE(!m.isNull() || composed)
                    << where.toStdString() << ": " << action->text().toStdString();
                if (m.isNull()) continue;
                // insert() reports false when the letter is already in the set, which is how the
                // second entry with the same letter is found.
                EXPECT_TRUE(seen.insert(m.unicode()).second)
                    << where.toStdString() << ": " << action->text().toStdString() << " shares its letter";
            }
        };
        checkUnique(top, QStringLiteral("menu bar"));
        for (QAction* item : top)
            if (QMenu* menu = item->menu()) {
                emit menu->aboutToShow(); // the recent list fills itself
                checkUnique(menu->actions(), item->text());
            }
        // The standard keys are taken from Qt and not spelled out, so the expectation follows the
        // platform the test runs on.
        const std::pair<const char*, QKeySequence> shortcuts[] = {
            {"MenuBaseOpen", QKeySequence::Open},
            {"MenuBaseSave", QKeySequence::Save},
            {"MenuBasePrint", QKeySequence::Print},
            {"MenuFind", QKeySequence::Find},
            {"MenuBaseExit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
            {"MenuBaseNew", QKeySequence::New},
        };
        for (const auto& [name, keys] : shortcuts) EXPECT_EQ(Action(name)->shortcut(), keys) << name;
        // Text after a tab is drawn in a menu's shortcut column. F1 is shown that way here, so it
        // is looked for in the text and not in shortcut().
        EXPECT_TRUE(Action("MenuHelpContent")->text().endsWith(QStringLiteral("\tF1")));
        orvisto::Setup().ConfirmExiting = false;
        form->close();
        form.reset();
        // The settings are shared by the process, so the second language starts from defaults and
        // not from what the first window left behind.
        orvisto::Setup() = TSetup();
    }
}

TEST_F(MainFormTest, CtrlSSavesTheCurrentBaseToItsFileAndAReadOnlyOneNotAtAll) {
    Start();
    const std::string path = Base("save.ovb", "Save");
    Open(path);
    TBase& base = *form->Catalogue().Bases[0];
    // Changes the base in memory alone. The next line makes sure that the file does not have the
    // text yet, or finding it after Ctrl+S would prove nothing.
    base.ini->WriteString(RecordKey(1), "Col0", "Saved by Ctrl+S");
    ASSERT_EQ(ReadFileBytes(path).find("Saved by Ctrl+S"), std::string::npos);
    Table().setFocus();
    QSignalSpy saved(Action("MenuBaseSave"), &QAction::triggered);
    QTest::keySequence(&Table(), QKeySequence::Save);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_NE(ReadFileBytes(path).find("Saved by Ctrl+S"), std::string::npos);
    EXPECT_EQ(form->Catalogue().Bases.size(), 1u) << "the base stays open";

    base.ini->ReadOnly = true;
    // The action's state was worked out when the base was shown, so it has to be shown again for
    // the flag to take effect.
    form->ShowBase(0, 0, false);
    EXPECT_FALSE(Action("MenuBaseSave")->isEnabled());
    EXPECT_TRUE(Action("MenuBaseSaveAs")->isEnabled());
}

TEST_F(MainFormTest, DoubleClickAndEnterRunTheDoubleClickAction) {
    Start();
    Open(Base("enter.ovb", "Enter"));
    TScriptedEditors editors;
    // Replaces the edit window, so the double click and the keys are counted and do not open a
    // modal dialog.
    form->Session().Editors = &editors;
    orvisto::Setup().DoubleClickAction = 0; // edit record
    QTest::mouseDClick(Table().viewport(), Qt::LeftButton, {}, Table().CellRect(kFirstDataCol, 1).center());
    EXPECT_EQ(editors.recordsShown, 1) << "double click";
    Table().setFocus();
    // Key_Return is the main key and Key_Enter the one on the number pad; Qt reports them as
    // different keys.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        const int before = editors.recordsShown;
        QTest::keyClick(&Table(), key);
        EXPECT_EQ(editors.recordsShown, before + 1) << "key " << key;
    }
    EXPECT_FALSE(Control("HeaderQSPanel")->isVisible()) << "Enter is no quick-search key";
}

// ---- The record list
// ---------------------------------------------------------------------------------------

TEST_F(MainFormTest, HeaderClickSortsAndKeepsTheCurrentRecord) {
    TMainForm& main = Start();
    Open(Base("sort.ovb", "Sort"));
    TBase& base = *main.Catalogue().Bases[0];
    // Row 3 is Blur, with number 20. That places the record differently in both directions of the
    // sort by number.
    ClickCell(kFirstDataCol, 3);
    ASSERT_EQ(CurrentArtist(), "Blur");
    const std::string key = CurrentKey();
    // Tests name a column by its place in the base; its place in the grid has to be asked for.
    const int numberColumn = main.RecordList().GridColumnOf(4);

    ClickCell(numberColumn, 0);
    EXPECT_EQ(base.filter.sortCol, 4);
    EXPECT_FALSE(base.filter.sortBack);
    // 5 comes first, so the column is sorted as numbers. Sorted as text, 10 would come before it.
    EXPECT_EQ(main.RecordList().CellText(numberColumn, 1), "5");
    EXPECT_EQ(CurrentKey(), key);
    EXPECT_EQ(main.RecordList().CurrentRow(), 5) << "5, 9, 10, 15, 20: Blur is fifth";
    EXPECT_EQ(Table().currentIndex().row(), 4) << "the view follows";
    EXPECT_EQ(main.RecordList().SearchCol(), numberColumn) << "the header click chose the focus column";

    ClickCell(numberColumn, 0);
    EXPECT_TRUE(base.filter.sortBack);
    EXPECT_EQ(main.RecordList().CellText(numberColumn, 1), "30");
    EXPECT_EQ(CurrentKey(), key);
    // Downwards the numbers are 30, 20, 15 and so on, so Blur moves from row 5 to row 2 and stays
    // current.
    EXPECT_EQ(main.RecordList().CurrentRow(), 2);

    // A press and release 3 pixels apart is a drag, not a click.
    const QRect cell = Table().CellRect(kFirstDataCol, 0);
    // The column clicked here is not the sorted one, so a release wrongly taken for a click would
    // change sortCol from 4.
    QTest::mousePress(Table().Header().viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(Table().Header().viewport(), Qt::LeftButton, {}, cell.center() + QPoint(3, 0));
    EXPECT_EQ(base.filter.sortCol, 4);
}

TEST_F(MainFormTest, ClicksMarkRowsAndTheMarkHeaderMarksOrClearsAll) {
    TMainForm& main = Start();
    Open(Base("marks.ovb", "Marks"));
    TRecordList& list = main.RecordList();
    ClickCell(kMarkCol, 3);
    EXPECT_TRUE(list.Marked(3));
    EXPECT_EQ(list.MarkedCount(), 1);
    EXPECT_EQ(CurrentArtist(), "Blur") << "a click in the mark column makes the row current";
    const QImage marked = ListImage();
    // Read 16 pixels in, just right of the 14-pixel mark icon, so the fill is seen and not the
    // icon.
    EXPECT_EQ(CellFill(marked, kMarkCol, 3, 16), MarkBackground(TMark::Row));
    EXPECT_EQ(Rgb(marked.copy(Table().CellRect(kMarkCol, 3).left() + 2,
                              Table().CellRect(kMarkCol, 3).top() + 2, 14, 14)),
              Rgb(MarkPicture(TMark::Row)))
        << "the row mark icon";
    EXPECT_NE(CellFill(marked, kMarkCol, 2, 16), MarkBackground(TMark::Row));

    ClickCell(kMarkCol, 3);
    EXPECT_FALSE(list.Marked(3));
    // Row 1 is marked first, so the header click below meets one existing mark. The click after
    // that meets none and marks the six records.
    ClickCell(kMarkCol, 1);
    ClickCell(kMarkCol, 0);
    EXPECT_EQ(list.MarkedCount(), 0) << "a mark exists, so the header clears all";
    ClickCell(kMarkCol, 0);
    EXPECT_EQ(list.MarkedCount(), 6);
    std::string names;
    EXPECT_TRUE(list.MarkedRecordNames(0, names));
    // A right click marks nothing.
    ClickCell(kMarkCol, 2, Qt::RightButton);
    // Row 2 was marked by the header click. Had the right button toggled it, the mark would be
    // gone.
    EXPECT_TRUE(list.Marked(2));
}

// The press scrolls a row cut by the list's bottom edge into view; the click still belongs to the
// record that was under the press.
TEST_F(MainFormTest, AClickOnAPartlyVisibleBottomRowActsOnThatRecord) {
    std::vector<TSampleRecord> many;
    // Three-digit numbers make the order of the texts the order of the numbers. Sixty records are
    // more than the list can show at once, so its bottom edge may cut a row.
    for (int i = 0; i < 60; ++i) many.push_back({"Artist " + std::to_string(100 + i), "Album", i});
    TMainForm& main = Start();
    Open(Base("many.ovb", "Many", many));
    TRecordList& list = main.RecordList();
    QWidget* viewport = Table().viewport();
    // Looks for a row cut by the bottom edge. If there is none, the window grows by one pixel per
    // round, for at most one row height, which moves the edge across the rows.
    int partial = -1;
    for (int height = 0; height < Table().RowHeight() && partial < 0; ++height) {
        main.resize(main.width(), main.height() + (height ? 1 : 0));
        QCoreApplication::processEvents();
        for (int r = 1; r < list.RowCount() && partial < 0; ++r) {
            const QRect cell = Table().CellRect(kMarkCol, r);
            // At least four pixels of the row have to be visible: with a viewport 300 high, its
            // top may be 296 at most and its bottom must be 300 or more. This leaves room for the
            // click one pixel below the top.
            if (cell.top() < viewport->height() - 3 && cell.bottom() >= viewport->height()) partial = r;
        }
    }
    ASSERT_GT(partial, 0) << "no row is cut by the bottom edge";
    const std::string artist = list.CellText(kFirstDataCol, partial);
    const QRect cell = Table().CellRect(kMarkCol, partial);
    // The cell's centre may lie below the viewport, so the click goes to the row's visible top
    // part.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(cell.center().x(), cell.top() + 1));
    // The press may scroll the list, but scrolling does not renumber the rows, so the same index
    // still names the record.
    EXPECT_TRUE(list.Marked(partial)) << artist;
    EXPECT_EQ(list.MarkedCount(), 1);
    EXPECT_EQ(CurrentArtist(), artist);
}

// The selected lent row: its red debtor text would be illegible on the blue selection, so the text is
// drawn in the selected-text colour. Red text pixels in the grabbed row tell the fault.
TEST_F(MainFormTest, ASelectedLentRowIsDrawnInAReadableColour) {
    TMainForm& main = Start();
    Open(Base("contrast.ovb", "Contrast"));
    TRecordList& list = main.RecordList();
    ASSERT_EQ(list.CellText(kFirstDataCol, 2), "Beatles");
    ClickCell(kFirstDataCol, 2);
    ASSERT_EQ(CurrentArtist(), "Beatles");
    const QImage image = ListImage();
    const TSetup& setup = orvisto::Setup();
    const QColor selection = ResolveColor(setup.TableSelectedCellBackGround);
    ASSERT_EQ(CellFill(image, kFirstDataCol, 2), selection);
    // A precondition and not the result: the debtor colour must really be hard to read on the
    // selection. Otherwise the absence of red below would show nothing.
    ASSERT_LT(ContrastRatio(ResolveColor(setup.TableDebtorFont), selection), kMinimumContrast)
        << "the fault's colours";
    const QRect cell = Table().CellRect(kFirstDataCol, 2);
    // Counts the pixels that differ from the selection's fill and, among them, the clearly red
    // ones. The loop stays off the cell's borders because the grid lines have a colour of their
    // own.
    int red = 0, text = 0;
    for (int y = cell.top() + 1; y < cell.bottom(); ++y)
        for (int x = cell.left() + 1; x < cell.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == selection) continue;
            ++text;
            if (c.red() > 150 && c.green() < 100) ++red;
        }
    // A cell without text would have no red pixels either, so a minimum of drawn pixels is asked
    // for.
    EXPECT_GT(text, 20) << "the artist is drawn";
    EXPECT_EQ(red, 0) << "red text on the blue selection";
}

TEST_F(MainFormTest, CellsArePaintedWithTheFocusCellMarksAndTheContactsColours) {
    TMainForm& main = Start();
    Open(Base("paint.ovb", "Paint"));
    TRecordList& list = main.RecordList();
    ASSERT_EQ(list.CurrentRow(), 1);
    // The click stays in row 1 but moves the focus column, so one row shows both selection
    // colours.
    ClickCell(kFirstDataCol + 1, 1); // the album column becomes the focus column
    const QImage image = ListImage();
    const TSetup& setup = orvisto::Setup();

    // The current row: the focus cell in its own colour, the other data cells in the selection's.
    EXPECT_EQ(CellFill(image, kFirstDataCol + 1, 1), ResolveColor(setup.TableSelectedCellBackGround));
    EXPECT_EQ(CellFill(image, kFirstDataCol, 1), ResolveColor(setup.TableSelectedBackGround));
    // Reads a cell further right as well: the selection colour has to run along the row and not
    // end beside the focus cell.
    EXPECT_EQ(CellFill(image, kFirstDataCol + 3, 1), ResolveColor(setup.TableSelectedBackGround));
    // ABBA are new: the state cell shows the new mark on its background.
    EXPECT_EQ(CellFill(image, kStateCol, 1, 26), MarkBackground(TMark::New));
    // Beatles are lent to Анна: her debtor background, the lent mark.
    ASSERT_EQ(list.CellText(kFirstDataCol, 2), "Beatles");
    EXPECT_EQ(CellFill(image, kFirstDataCol, 2), ResolveColor(kLentBack));
    EXPECT_EQ(CellFill(image, kFirstDataCol + 4, 2), ResolveColor(kLentBack));
    EXPECT_EQ(CellFill(image, kStateCol, 2, 26), MarkBackground(TMark::Lent));
    // The mark is 24 by 14 pixels and drawn 2 pixels in from the cell's corner; this piece of the
    // picture is compared with the icon itself.
    const QRect lentState = Table().CellRect(kStateCol, 2);
    EXPECT_EQ(Rgb(image.copy(lentState.left() + 2, lentState.top() + 2, 24, 14)),
              Rgb(MarkPicture(TMark::Lent)));
    // Bowie belong to Boris: his owner background.
    ASSERT_EQ(list.CellText(kFirstDataCol, 5), "Bowie");
    EXPECT_EQ(CellFill(image, kFirstDataCol + 2, 5), ResolveColor(kOwnedBack));
    EXPECT_EQ(CellFill(image, kStateCol, 5, 26), MarkBackground(TMark::Owner));
    // An ordinary row, and the grid lines at the cells' right and bottom edges.
    const QRect plain = Table().CellRect(kFirstDataCol, 3);
    EXPECT_EQ(image.pixelColor(plain.left() + 1, plain.top() + 1), ResolveColor(setup.TableBackGround));
    EXPECT_EQ(image.pixelColor(plain.right(), plain.top() + 5), ResolveColor(setup.TableHeaderBackGround));
    EXPECT_EQ(image.pixelColor(plain.left() + 5, plain.bottom()), ResolveColor(setup.TableHeaderBackGround));

    // The header: fixed cells in the header colours, the sort arrow in the sorted column.
    const QImage header = Rgb(Table().Header().viewport()->grab().toImage());
    const QRect sorted = Table().CellRect(kFirstDataCol, 0);
    // Sampled near the right edge, away from the caption and the arrow.
    EXPECT_EQ(header.pixelColor(sorted.right() - 2, sorted.top() + 1),
              ResolveColor(setup.TableHeaderBackGround));
    // Ascending: the apex points down, at (left + 8, top + 14).
    EXPECT_EQ(header.pixelColor(sorted.left() + 8, sorted.top() + 14), ResolveColor(setup.TableHeaderFont));

    // While a base is being closed the list paints nothing of it.
    main.SetClosing(true);
    const QImage closing = ListImage();
    // Reset before the check, so a failing expectation does not leave the window in its closing
    // state.
    main.SetClosing(false);
    EXPECT_NE(CellFill(closing, kFirstDataCol, 2), ResolveColor(kLentBack));
}

TEST_F(MainFormTest, QuickSearchFollowsTheTypedKeys) {
    TMainForm& main = Start();
    Open(Base("search.ovb", "Search"));
    QWidget* panel = Control("HeaderQSPanel");
    QLineEdit* edit = Control<QLineEdit>("QSEdit");
    EXPECT_FALSE(panel->isVisible());

    QTest::keyClick(&Table(), Qt::Key_B, {}, 10);
    // The first record in sort order that begins with the typed text becomes current. "b" gives
    // Beatles, and "bo" goes on to Bob Marley, the first of two matches.
    EXPECT_EQ(CurrentArtist(), "Beatles");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
    EXPECT_TRUE(main.QSTimer().isActive());
    QTest::keyClicks(&Table(), QStringLiteral("o"));
    EXPECT_EQ(CurrentArtist(), "Bob Marley");
    QTest::keyClicks(&Table(), QStringLiteral("x"));
    // "box" begins no artist, so the x is not taken over. The text stays "bo" and the next key
    // continues from there.
    EXPECT_EQ(CurrentArtist(), "Bob Marley") << "a key that matches nothing is dropped";
    EXPECT_EQ(edit->text(), QStringLiteral("bo"));
    // Typed as a capital, it still finds Bowie: the search ignores case.
    QTest::keyClicks(&Table(), QStringLiteral("W"));
    EXPECT_EQ(CurrentArtist(), "Bowie");
    QTest::keyClick(&Table(), Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("bo"));
    // "bo" would find Bob Marley in a new search from the top, so staying on Bowie shows that none
    // is run.
    EXPECT_EQ(CurrentArtist(), "Bowie") << "backspace only shortens the text";
    QTest::keyClicks(&Table(), QStringLiteral("."));
    EXPECT_FALSE(panel->isVisible()) << "a punctuation key ends the search";
    EXPECT_TRUE(edit->text().isEmpty());

    // A click in the list ends a search and makes the clicked column the search column.
    QTest::keyClicks(&Table(), QStringLiteral("q"));
    EXPECT_EQ(CurrentArtist(), "Queen");
    ClickCell(kFirstDataCol + 1, 1);
    EXPECT_FALSE(panel->isVisible());
    // In the album column "ex" finds Exodus. No artist begins with it, so the search really has
    // changed columns.
    QTest::keyClicks(&Table(), QStringLiteral("ex"));
    EXPECT_EQ(main.RecordList().CellText(kFirstDataCol + 1, main.RecordList().CurrentRow()), "Exodus");

    // The timer ends the search.
    main.QSTimer().setInterval(30);
    QTest::keyClicks(&Table(), QStringLiteral("l"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return !panel->isVisible(); }));
    EXPECT_FALSE(main.QSTimer().isActive());
}

// Types text of any script, as a keyboard layout delivers it (QTest's key clicks know ASCII only).
void TypeText(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        // The key code is 0 and just the text is set, so this reaches code that goes by the
        // event's text. The events live on the stack, which sendEvent allows because it delivers
        // them before returning.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

TEST_F(MainFormTest, TheFindBarSearchesEveryColumnFromTheKeyboardAndEscapeRestoresTheList) {
    TMainForm& main = Start();
    Open(Base("find.ovb", "Find"));
    QWidget* bar = Control("FindBar");
    QLineEdit* edit = Control<QLineEdit>("FindEdit");
    QToolButton* showAll = Control<QToolButton>("FilterActive");
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(showAll->isVisible());
    Table().setFocus();

    // The key is sent to the list, where the user would be, and the focus has to move to the bar
    // by itself.
    QTest::keySequence(&Table(), QKeySequence(Qt::CTRL | Qt::Key_F));
    ASSERT_TRUE(bar->isVisible());
    EXPECT_TRUE(edit->hasFocus());
    // "Джаз", the genre of Bowie and ABBA, as the list shows it; typed in lower case.
    TypeText(edit, QStringLiteral("джа"));
    EXPECT_TRUE(edit->hasFocus()) << "typing goes on in the bar";
    // Two records and the header row.
    EXPECT_EQ(main.RecordList().RowCount(), 3);
    EXPECT_EQ(main.RecordList().CellText(kFirstDataCol, 1), "ABBA");
    EXPECT_EQ(main.RecordList().CellText(kFirstDataCol, 2), "Bowie");
    EXPECT_TRUE(showAll->isVisible());
    EXPECT_NE(Control<QLabel>("StatusPanel2")->text().toStdString().find(LangText("FindBarHits") + " 2"),
              std::string::npos);

    // Enter and F3 go forward, Shift+F3 back, wrapping round; F3 clones nothing here.
    QSignalSpy clones(Action("MenuCloneRecord"), &QAction::triggered);
    // Starts from ABBA, the first of the two hits, so the steps below are known: Enter to Bowie,
    // F3 round to ABBA, Shift+F3 round to Bowie.
    main.RecordList().SetCurrentRow(1);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(CurrentArtist(), "Bowie");
    QTest::keyClick(edit, Qt::Key_F3);
    EXPECT_EQ(CurrentArtist(), "ABBA");
    QTest::keyClick(edit, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(CurrentArtist(), "Bowie");
    // F3 is also the shortcut for cloning a record; while the bar has the focus it must go to the
    // search.
    EXPECT_EQ(clones.count(), 0);
    EXPECT_TRUE(bar->isVisible()) << "Enter never closes the bar";

    // A second name is searched too; Escape closes the bar and shows every record on the same one.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("LIFE"));
    // "LIFE" is found in Parklife, an album name and not at its start, so one record and the
    // header remain.
    ASSERT_EQ(main.RecordList().RowCount(), 2);
    EXPECT_EQ(CurrentArtist(), "Blur");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(main.RecordList().RowCount(), 7);
    // Closing the bar brings back six records, and the current one is kept by record: Blur was row
    // 1 among the hits and is row 3 now.
    EXPECT_EQ(CurrentArtist(), "Blur");
    EXPECT_TRUE(Table().hasFocus());
    EXPECT_FALSE(showAll->isVisible());

    // With a filter the toolbar's mark shows; its one click clears filter and search.
    QTest::keySequence(&Table(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QTest::keyClicks(edit, QStringLiteral("b"));
    TBase& base = *main.Catalogue().Bases[0];
    // Filter and search both have to let a record through. Queen's Innuendo has an "o" but no "b"
    // in the record; ABBA and Blur have the "b", but Arrival and Parklife have no "o". That leaves
    // three records.
    base.filter.values[1] = "*o*";
    base.viewValid = false;
    main.ShowBase(0, 0, false);
    EXPECT_EQ(main.RecordList().RowCount(), 4) << "Beatles (Abbey Road), Bowie (Low), Bob Marley (Exodus)";
    QTest::mouseClick(showAll, Qt::LeftButton);
    EXPECT_EQ(main.RecordList().RowCount(), 7);
    // The one click has to clear both causes of hidden records, the filter value and the search
    // text.
    EXPECT_EQ(base.filter.values[1], "");
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(showAll->isVisible());
}

TEST_F(MainFormTest, TheStatusLineAndTheStateHintTellWhoHasTheRecord) {
    TMainForm& main = Start();
    Open(Base("status.ovb", "Status"));
    ClickCell(kFirstDataCol, 2);
    const std::string lent = Control<QLabel>("StatusPanel1")->text().toStdString();
    // Built from the language's own pattern, with the contact's name and the loan date that
    // WriteBase stored, ten days before kToday.
    EXPECT_EQ(lent,
              " " + LangText("MessageStateDebt", {}, {}, "Анна", StatusDateText(DayNumber(kToday) - 10)));
    EXPECT_GT(Control<QLabel>("StatusPanel1")->width(), 50);
    ClickCell(kFirstDataCol, 3);
    EXPECT_EQ(Control<QLabel>("StatusPanel1")->text().toStdString(), " " + LangText("MessageStatePresent"));
    // Moving over the lent row's state cell explains the mark.
    QTest::mouseMove(Table().viewport(), Table().CellRect(kStateCol, 2).center());
    EXPECT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Анна"))) << QToolTip::text().toStdString();
    (void)main;
}

// A lent and owned record with long names, in both languages and in the window's smallest size: each
// panel shows its whole text or ends it in "…" with the whole text as its hint, and neither is drawn
// past its panel nor over the other.
TEST_F(MainFormTest, StatusPanelsNeverDrawPastTheirPanels) {
    std::vector<TSampleRecord> records = kRecords;
    // Index 1 in the list is Beatles, who already have a debtor. With an owner as well, the first
    // panel gets its longest kind of text.
    records[1].owner = 2; // Beatles: lent to contact 1 and owned by contact 2
    TMainForm& main = Start();
    Open(Base("panels.ovb", "Panels", records));
    TBase& base = *main.Catalogue().Bases[0];
    // Changed in memory after opening. The contacts are indexed by their numbers, so 1 is the
    // debtor and 2 the owner set above.
    base.contacts[1].name = "Анна-Мария Константинопольская-Преображенская";
    base.contacts[2].name = "Борис Александрович Вознесенский-Старший";
    auto* panel1 = Control<QLabel>("StatusPanel1");
    auto* panel2 = Control<QLabel>("StatusPanel2");
    for (const char* language : {"russian.lng", "english.lng"}) {
        LoadLanguage(language);
        for (const QSize size :
             {QSize(TMainForm::kMinimumWidth, TMainForm::kMinimumHeight), QSize(1400, 700)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            main.resize(size);
            QCoreApplication::processEvents();
            // Clicking the row again renews the status text, now in the language just loaded and
            // for the size just set.
            ClickCell(kFirstDataCol, 2);
            QCoreApplication::processEvents(); // the bar lays its panels out anew
            ASSERT_EQ(CurrentArtist(), "Beatles");
            for (QLabel* panel : {panel1, panel2}) {
                // Measures the text actually set in the panel, with the panel's own font, against
                // the room inside its frame.
                const int drawn = panel->fontMetrics().horizontalAdvance(panel->text());
                EXPECT_LE(drawn, panel->contentsRect().width()) << panel->text().toStdString();
                if (panel->text().endsWith(QChar(0x2026))) {
                    EXPECT_FALSE(panel->toolTip().isEmpty()) << "a cut text keeps its whole text as the hint";
                }
            }
            EXPECT_LE(panel1->geometry().right(), panel2->geometry().left()) << "the panels overlap";
            EXPECT_LE(panel2->geometry().right(), main.statusBar()->width());
            // At 1400 pixels nothing may be cut. This keeps a panel that shortens its text at
            // every size from passing.
            if (size.width() > 1000) {
                EXPECT_FALSE(panel1->text().endsWith(QChar(0x2026))) << "room enough for the whole text";
                EXPECT_TRUE(panel1->text().contains(QStringLiteral("Борис"))) << "the owner is told";
            }
        }
    }
}

// ---- Skin, settings, exit -------------------------------------------------------------------------------

TEST_F(MainFormTest, ASkinChangeRedrawsTheToolbarAndKeepsTheDisabledButtons) {
    TMainForm& main = Start();
    const QImage before = Rgb(Button(tbOpenBase)->grab().toImage());
    orvisto::Setup().Skin = "graphite.bmp";
    ASSERT_TRUE(LoadSkin(orvisto::Setup().Skin));
    // Loading the skin replaces the shared picture. The flag tells SettingsAccepted that the
    // toolbar has to be drawn anew.
    orvisto::Setup().SkinChanged = true;
    main.SettingsAccepted();
    const QImage after = Rgb(Button(tbOpenBase)->grab().toImage());
    // Checked in two ways: the button differs from before, and it equals the new skin's picture
    // for its state.
    EXPECT_NE(after, before);
    EXPECT_EQ(after, Rgb(ToolbarPicture(tbOpenBase, tsNormal)));
    EXPECT_EQ(State(tbPrint), tsDisabled) << "no base is open";
    EXPECT_EQ(Rgb(Button(tbPrint)->grab().toImage()), Rgb(ToolbarPicture(tbPrint, tsDisabled)));

    // With a base open the list is shown again on the current record.
    Open(Base("skin.ovb", "Skin"));
    ClickCell(kFirstDataCol, 4);
    const std::string key = CurrentKey();
    // Accepted a second time with a base open, since this path shows the list again and could lose
    // the current record.
    main.SettingsAccepted();
    EXPECT_EQ(CurrentKey(), key);
}

// In Russian, Qt's own Yes and No of the exit question are Russian too; back in English, English.
TEST_F(MainFormTest, QtsOwnButtonsSpeakTheInterfaceLanguage) {
    WriteFileBytes(SettingsFile(), "[Confirmations]\nExiting=1\n[Interface]\nLanguage=russian.lng\n");
    TMainForm& main = Start({}, nullptr, TPort::Qt);
    QString yes, no;
    // Reads both captions and then presses No, so the window stays open and the same question can
    // be asked again in the other language.
    const auto readButtons = [&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_NE(box, nullptr);
        yes = box->button(QMessageBox::Yes)->text();
        no = box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
    };
    WithModal(readButtons, [&] { main.close(); });
    EXPECT_EQ(yes, QStringLiteral("&Да"));
    EXPECT_EQ(no, QStringLiteral("&Нет"));

    LoadLanguage("english.lng");
    // Loading a language changes the texts LangText gives; this call puts them on the window's
    // existing controls.
    main.ApplyLanguageTexts();
    WithModal(readButtons, [&] { main.close(); });
    EXPECT_EQ(yes, QStringLiteral("&Yes"));
    EXPECT_EQ(no, QStringLiteral("&No"));
    orvisto::Setup().ConfirmExiting = false;
}

// The Qt port knows no dictionary window: the main window gives it its own editor to choose in.
TEST_F(MainFormTest, TheWindowsOwnPortChoosesEntriesInTheWindowsDictionaryEditor) {
    WriteSettings("");
    TMainForm& main = Start({}, nullptr, TPort::Qt);
    ASSERT_EQ(Open(Base("choose.ovb", "Choose")), 0);
    TBase& base = *main.Catalogue().Bases[0];
    QWidget* shown = nullptr;
    const auto chosen = WithModal(
        [&](QWidget& modal) {
            shown = &modal;
            auto* cancel = modal.findChild<QPushButton*>(QStringLiteral("btCancel"));
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        },
        [&] { return main.UserInterface().ChooseEntries(base, 1, false, {}); });
    // Compares the address of the dialog that came up with the window's own editor, so a second
    // editor made for the purpose would not do.
    EXPECT_EQ(shown, static_cast<QWidget*>(&main.DictioForm()));
    // Cancelling gives no value at all, which differs from accepting an empty choice.
    EXPECT_EQ(chosen, std::nullopt);
}

TEST_F(MainFormTest, ExitAsksWhenSoSetAndWritesTheSettingsAndTheWindowPlacement) {
    WriteSettings("", true);
    const std::string path = Base("exit.ovb", "Exit");
    TMainForm& main = Start();
    Open(path);
    // Taken before the refused exit, to show that the refusal comes before anything is saved.
    const std::string settingsBefore = ReadFileBytes(SettingsFile());

    user.AnswerYesNo(false);
    EXPECT_FALSE(main.close());
    EXPECT_EQ(user.TextsOf(TInteraction::Kind::Question),
              (std::vector<std::string>{LangText("MessageExit")}));
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.Catalogue().Bases.size(), 1u);
    EXPECT_EQ(ReadFileBytes(SettingsFile()), settingsBefore) << "nothing is written";

    // A placement different from the start's, so the values read back below must come from this
    // moment.
    main.setGeometry(QRect(40, 50, 800, 600));
    user.AnswerYesNo(true);
    EXPECT_TRUE(main.close());
    EXPECT_TRUE(main.Exited());
    // The bases are closed by now, yet the file below still names the one that was open: the list
    // has to be taken before the bases go.
    EXPECT_TRUE(main.Catalogue().Bases.empty());
    TIniFile settings(SettingsFile(), true);
    EXPECT_EQ(settings.ReadString("OpenedBases", "Base1", ""), path);
    EXPECT_EQ(settings.ReadInteger("OpenedBases", "Opened", -1), 0);
    EXPECT_EQ(settings.ReadInteger("MainFormMetrics", "Width", 0), 800);
    EXPECT_EQ(settings.ReadInteger("MainFormMetrics", "Height", 0), 600);
    EXPECT_EQ(settings.ReadInteger("MainFormMetrics", "Left", 0), 40);
    // Read with true as the default, so a missing key would fail. The other reads also have
    // defaults that differ from the expected values.
    EXPECT_FALSE(settings.ReadBool("MainFormMetrics", "Maximized", true));
    EXPECT_EQ(settings.ReadString("Interface", "Language", ""), "english.lng");
}

TEST_F(MainFormTest, TheWindowComesBackWhereItWasLeft) {
    WriteSettings("[MainFormMetrics]\nLeft=30\nTop=40\nWidth=900\nHeight=650\nVerticalSplitter=150\n");
    TMainForm& main = Start();
    EXPECT_EQ(main.geometry(), QRect(30, 40, 900, 650));
    EXPECT_EQ(orvisto::Setup().VerticalSplitter, 150);
    // Closing writes the settings file, so the window has to be gone before the next
    // WriteSettings; otherwise its placement would overwrite the test's.
    form->close();
    form.reset();

    // A size below the minimum is not taken; the window takes the first start's place: about 80 % of
    // the screen, centred.
    WriteSettings("[MainFormMetrics]\nLeft=30\nTop=40\nWidth=100\nHeight=20\n");
    TMainForm& again = Start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // On a screen with 1920 by 1080 pixels available this is 1536 by 864, unless the window's
    // minimum is larger.
    EXPECT_EQ(again.size(), QSize(std::max(TMainForm::kMinimumWidth, screen.width() * 4 / 5),
                                  std::max(TMainForm::kMinimumHeight, screen.height() * 4 / 5)));
    // One pixel of tolerance, because an odd difference between the screen and the window cannot
    // be halved evenly.
    EXPECT_LE(std::abs(again.geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(again.geometry().center().y() - screen.center().y()), 1);
}

// In the designed window size, the demo base's columns of short values (numbers, years, dates,
// durations, media, yes/no) show their values whole: none reads as another value.
TEST_F(MainFormTest, TheDemoBaseShowsItsShortValuesWholeInTheDesignedWindow) {
    // Works on a copy, so the example in the source folder is not the file being opened.
    const std::string demo = data.File("demo.ovb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVISTO_SOURCE_DIR "/data/examples/demo.ovb"),
                            QString::fromStdString(demo)));
    TMainForm& main = Start();
    // The window gets its size before the base is opened, because the columns are fitted to the
    // width they find.
    main.resize(TMainForm::kDesignedWidth, TMainForm::kDesignedHeight);
    QCoreApplication::processEvents();
    ASSERT_GE(Open(demo), 0);
    TRecordList& list = main.RecordList();
    // The fit runs on a timer after opening. It is over when a fit width has been noted and the
    // timer is idle, and the column widths mean something only then.
    ASSERT_TRUE(WaitUntil([&] { return list.LastFitWidth() > 0 && !main.MicroTimer().isActive(); }));
    // The selected row is drawn bold: the wider of the two.
    QFont bold = Table().font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    EXPECT_EQ(Control("InfoPanel")->isVisible(), Control("InfoPanel")->width() > 0);
    const std::set<std::string> shortColumns = {"Носитель", "Год",      "Длительность",
                                                "Куплено",  "Оригинал", "№"};
    int checked = 0;
    for (int c = kFirstDataCol; c < list.ColumnCount(); ++c) {
        const std::string header = list.CellText(c, 0);
        // The columns are picked by the headers the demo base gives them; the long text columns
        // may be cut and are not measured.
        if (!shortColumns.count(header)) continue;
        ++checked;
        int widest = 0;
        for (int r = 1; r < list.RowCount(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(list.CellText(c, r))));
        // The 4 pixels are the room a value needs beside its text.
        EXPECT_LE(widest + 4, list.ColumnWidth(c))
            << header << " (info panel " << Control("InfoPanel")->width() << ")";
    }
    // Without this count a renamed header would just drop out of the check and the test would go
    // on passing.
    EXPECT_EQ(checked, int(shortColumns.size()));
}

TEST_F(MainFormTest, ANewBaseOfElevenColumnsIsFittedToItsContentAndTheFitButtonFitsAgain) {
    const std::string path = data.File("eleven.ovb");
    WriteFileBytes(path, SmallBaseText()); // eleven columns, no stored widths
    TMainForm& main = Start();
    main.resize(TMainForm::kDesignedWidth, TMainForm::kDesignedHeight);
    QCoreApplication::processEvents();
    ASSERT_GE(Open(path), 0);
    TRecordList& list = main.RecordList();
    ASSERT_TRUE(WaitUntil([&] { return list.LastFitWidth() > 0 && !main.MicroTimer().isActive(); }));
    QFont bold = Table().font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Gives the widest value of a column in bold, the header row left out, since a caption may be
    // cut while a value may not.
    auto widest = [&](int c) {
        int w = 0;
        for (int r = 1; r < list.RowCount(); ++r)
            w = std::max(w, metrics.horizontalAdvance(QString::fromStdString(list.CellText(c, r))));
        return w;
    };
    int sum = 0;
    for (int c = kFirstDataCol; c < list.ColumnCount(); ++c) {
        const std::string header = list.CellText(c, 0);
        sum += list.ColumnWidth(c);
        if (header == "Bought" || header == "Year" || header == "Length") {
            EXPECT_LE(widest(c) + 4, list.ColumnWidth(c)) << header << " shows whole values";
        }
        if (header == "Artist" || header == "Title") {
            // Measures against a word of seven letters: the text columns give way when room is
            // short, but not below a readable width.
            EXPECT_GT(list.ColumnWidth(c), metrics.horizontalAdvance(QStringLiteral("Harbour")) + 4)
                << header << " is not cut to a few letters";
        }
    }
    EXPECT_LE(sum, main.RecordList().LastFitWidth()) << "the columns fit in the list";

    // A column dragged narrow comes back with the fit button.
    const int title = list.GridColumnOf(1);
    const int fitted = list.ColumnWidth(title);
    // Stands in for dragging the header's edge; the list has to take the new width over from the
    // header.
    Table().Header().resizeSection(title, 20);
    ASSERT_EQ(list.ColumnWidth(title), 20);
    QTest::mouseClick(Control<QToolButton>("ColSizing"), Qt::LeftButton);
    EXPECT_EQ(list.ColumnWidth(title), fitted);
    // The width is kept by the list and by the header, and both have to agree after the fit.
    EXPECT_EQ(Table().Header().sectionSize(title), fitted);
}

// ---- The message window and the splash -------------------------------------------------------------------

TEST_F(MainFormTest, TheMessageWindowSitsNearTheTopRightCornerWithTheWaitCursor) {
    TMainForm& main = Start({}, nullptr, TPort::Qt);
    main.move(100, 80);
    QCoreApplication::processEvents();
    TTempMess& message = main.TempMess();
    message.ShowTempMessage("Loading 0%");
    ASSERT_TRUE(message.isVisible());
    const QRect frame = main.frameGeometry();
    // The window's right edge lies 32 pixels inside the main window's frame and its top 32 pixels
    // below it. With a frame from 100 to 1000 the right edge is at 968.
    EXPECT_EQ(message.pos(),
              QPoint(frame.left() + frame.width() - TTempMess::kClientWidth - 32, frame.top() + 32));
    EXPECT_EQ(message.size(), QSize(TTempMess::kClientWidth, TTempMess::kClientHeight));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    const QPoint at = message.pos();
    // The main window is moved while the message is up; the position is worked out on the first
    // show and kept for further texts.
    main.move(300, 300);
    message.ShowTempMessage("Loading 50%");
    EXPECT_EQ(message.MessageText(), QStringLiteral("Loading 50%"));
    EXPECT_EQ(message.pos(), at) << "a second text does not move the window";
    message.HideTempMessage();
    EXPECT_FALSE(message.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Hiding twice has to be allowed, since callers may take the message down without knowing
    // whether it is up.
    message.HideTempMessage();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Opening a base reports through it and takes it down again.
    Open(Base("progress.ovb", "Progress"));
    EXPECT_FALSE(message.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Every progress text of both languages, with the percentage that follows it, shows whole: the window
// grows to its text (keeping its right edge near the main window's corner), up to the screen's width.
TEST_F(MainFormTest, TheMessageWindowGrowsToTheLongestProgressTexts) {
    TMainForm& main = Start({}, nullptr, TPort::Qt);
    main.move(100, 80);
    QCoreApplication::processEvents();
    TTempMess& message = main.TempMess();
    auto* pan = message.findChild<QLabel*>(QStringLiteral("MessagePan"));
    ASSERT_NE(pan, nullptr);
    const QRect frame = main.frameGeometry();
    for (const char* language : {"russian.lng", "english.lng"}) {
        LoadLanguage(language);
        for (const char* key : {"MessageLoadingBase", "MessageSortingBase", "MessageFilteringData",
                                "MessageAutoSaveProcess", "MessageNumberingRecs", "MessagePrintingData"}) {
            // 100% is the widest percentage that can follow a text.
            const std::string text = LangText(key) + " 100%";
            message.ShowTempMessage(text);
            SCOPED_TRACE(text);
            EXPECT_GE(pan->contentsRect().width(),
                      pan->fontMetrics().horizontalAdvance(QString::fromStdString(text)));
            EXPECT_GE(message.width(), TTempMess::kClientWidth);
            // A wider window has to grow to the left. Its right edge stays at the same 32 pixels
            // from the frame, whatever the width.
            EXPECT_EQ(message.x() + message.width(), frame.left() + frame.width() - 32)
                << "the right edge stays";
            // Hidden after each text, so the next one is a first show and is measured and placed
            // from the start.
            message.HideTempMessage();
        }
    }
    // Longer than the screen: as wide as the screen, no wider.
    message.ShowTempMessage(std::string(2000, 'W'));
    EXPECT_EQ(message.width(), QGuiApplication::primaryScreen()->availableGeometry().width());
    message.HideTempMessage();
    message.ShowTempMessage("Short");
    EXPECT_EQ(message.width(), TTempMess::kClientWidth) << "a short text gives the designed width back";
    message.HideTempMessage();
}

TEST_F(MainFormTest, TheAboutBoxShowsTheVersionAndClosesOnAClick) {
    TSplashScreen splash;
    splash.ShowStartup();
    TMainForm& main = Start({}, &splash);
    QString version;
    QRegion shape;
    WithModal(
        [&](QWidget& modal) {
            // The about box is an object of the same class as the start-up splash, shown modally,
            // so it can be told from other dialogs by its type.
            auto* about = qobject_cast<TSplashScreen*>(&modal);
            ASSERT_NE(about, nullptr);
            version = about->VersionText();
            shape = about->ShapeRegion();
            // The click has to close the box, or the trigger below would not return. Version and
            // shape are copied before, while the box is certain to exist.
            QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(60, 60));
        },
        [&] { Action("MenuHelpAbout")->trigger(); });
    EXPECT_EQ(version, QStringLiteral("Version 2.01 "));
    // The start-up splash is not used again for the about box: it stays hidden, and its start-up
    // flag is off.
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.SplashStartup);
    EXPECT_TRUE(shape.contains(QPoint(60, 60)));
    EXPECT_TRUE(shape.contains(QPoint(20, 132))) << "the version label is inside the about box's shape";
    (void)main;
}

// The window's icon is the program's disc, as on the splash, cut round: not the skin's open-folder
// picture.
TEST_F(MainFormTest, TheWindowIconIsTheProgramsDisc) {
    TMainForm& main = Start();
    const QImage disc = ProgramIconImage();
    ASSERT_FALSE(disc.isNull());
    EXPECT_EQ(disc.width(), disc.height());
    EXPECT_EQ(qAlpha(disc.pixel(0, 0)), 0) << "the corners are transparent";
    // A point halfway between the centre and the right edge: for a picture 64 pixels wide it is x
    // = 48, y = 32.
    EXPECT_EQ(qAlpha(disc.pixel(disc.width() / 2 + disc.width() / 4, disc.height() / 2)), 255)
        << "the disc is opaque";
    // The icon is asked for at the disc's own size, so no scaling changes its pixels, and both
    // sides are brought to one format that keeps the transparency.
    const QImage icon =
        main.windowIcon().pixmap(disc.size()).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(icon, disc.convertToFormat(QImage::Format_ARGB32));
}

// Boxes can nest (a question inside a message's handler); the splash returns after the last one,
// and never once start-up is over.
TEST(SplashScreen, StepsBackWhileBoxesAreUpDuringStartUp) {
    TSplashScreen splash;
    splash.ShowStartup();
    // The steps back are counted: two of them need two steps forward before the picture returns.
    splash.StepBack();
    EXPECT_FALSE(splash.isVisible());
    splash.StepBack();
    splash.StepForward();
    EXPECT_FALSE(splash.isVisible()) << "one box is still up";
    splash.StepForward();
    EXPECT_TRUE(splash.isVisible());
    // From here on the pair of calls must not bring the picture back, even though the count
    // returns to zero.
    splash.CloseStartup();
    splash.StepBack();
    splash.StepForward();
    EXPECT_FALSE(splash.isVisible());
}

TEST(SplashScreen, StartUpClicksDoNothingAndTheShapeFollowsThePicture) {
    TSplashScreen splash;
    splash.ShowStartup();
    QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_TRUE(splash.isVisible());
    // QDialog calls reject() for Escape, so calling it directly tests the key without depending on
    // the focus.
    splash.reject();
    EXPECT_TRUE(splash.isVisible()) << "Escape does not close the start-up picture";
    splash.CloseStartup();
    EXPECT_FALSE(splash.isVisible());

    // Runs of pixels that differ from the top-left one, row by row.
    QImage picture(6, 3, QImage::Format_RGB32);
    // The top-left pixel keeps this fill and thereby defines the background; the pixels set below
    // are the ones that differ from it.
    picture.fill(qRgb(150, 140, 140));
    picture.setPixel(1, 0, qRgb(0, 0, 0));
    picture.setPixel(2, 0, qRgb(9, 9, 9));
    picture.setPixel(4, 0, qRgb(0, 0, 0));
    picture.setPixel(5, 2, qRgb(1, 2, 3));
    QRegion expected;
    // Pixels 1 and 2 of the first row form one run although their colours differ, pixel 4 is a run
    // of its own after the gap, and the middle row gives none.
    expected += QRect(1, 0, 2, 1);
    expected += QRect(4, 0, 1, 1);
    expected += QRect(5, 2, 1, 1);
    EXPECT_EQ(TSplashScreen::RegionOf(picture), expected);
    EXPECT_TRUE(TSplashScreen::RegionOf(QImage()).isEmpty());
}

} // namespace

// Stands after the unnamed namespace but in the same translation unit, so the fixture and helpers
// are still found without qualification.
TEST_F(MainFormTest, CtrlZTakesBackTheDeleteOfMarkedRecordsAndCtrlYRepeatsIt) {
    Start();
    Open(Base("undo.ovb", "Undo"));
    // Switches off the question before deleting several records; no answer is queued for it.
    orvisto::Setup().ConfirmMultiDelete = false;
    TBase& base = *form->Catalogue().Bases[0];
    const size_t records = base.base.size();
    ASSERT_GE(records, 3u);
    const std::string bytes = base.ini->Serialize();
    EXPECT_FALSE(Action("MenuUndo")->isEnabled());
    TRecordList& list = form->Session().list;
    // The marks are set on the list directly. In the artists' order rows 1 and 3 are ABBA and
    // Blur, two records that are not neighbours, so the undo has to put them back in separate
    // places.
    list.SetMark(1, true);
    list.SetMark(3, true);
    Table().setFocus();
    QTest::keySequence(&Table(), QKeySequence(Qt::Key_Delete));
    // The command deletes the marked records and not just the current one: six become four.
    ASSERT_EQ(base.base.size(), records - 2);
    EXPECT_TRUE(Action("MenuUndo")->isEnabled());
    EXPECT_EQ(Action("MenuUndo")->text().toStdString(),
              LangText("MenuUndo") + " " + LangText("UndoStepDeleteRecords"));
    EXPECT_TRUE(Control("UndoButton")->isEnabled());

    QTest::keySequence(&Table(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(base.base.size(), records);
    EXPECT_EQ(list.MarkedCount(), 2) << "the records come back marked";
    EXPECT_TRUE(list.Marked(1));
    EXPECT_TRUE(list.Marked(3));
    // One undo leaves nothing more to undo, so the two deletions were recorded as a single step.
    EXPECT_FALSE(Action("MenuUndo")->isEnabled());
    EXPECT_TRUE(Action("MenuRedo")->isEnabled());
    EXPECT_EQ(Action("MenuRedo")->text().toStdString(),
              LangText("MenuRedo") + " " + LangText("UndoStepDeleteRecords"));

    QTest::keySequence(&Table(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(base.base.size(), records - 2);
    QTest::keySequence(&Table(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // The delete has just been undone again, so the second redo shortcut has a step to repeat.
    QTest::keySequence(&Table(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(base.base.size(), records - 2) << "Ctrl+Shift+Z redoes too";
    QTest::keySequence(&Table(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // After the last undo the base is written out again and its length compared with the one taken
    // before the delete.
    EXPECT_EQ(base.ini->Serialize().size(), bytes.size());
}
