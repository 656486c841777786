// The Larkspan main window, offscreen: texts of both languages, layout and fonts, language switch, icons,
// restart, commands through the real menus and buttons, and what the window does while a transfer runs
// (against the simulated device on its own thread).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <sstream>

#include "larkspan/qt/about_dialog.h"
#include "larkspan/qt/larkspan_window.h"
#include "qt/dialog_units.h"
#include "sim/network/larkspan_device_sim.h"

using namespace larkspan;
using namespace std::chrono_literals;

namespace {

/// Entry `number` of the text table as the window shows it.
QString tableText(Language language, int number)
{
    // A number past the end of the table gives an empty string, which the text table test relies
    // on.
    return QString::fromStdU16String(text(language, number));
}

// Creates the one QApplication on the first call and hands out the same object afterwards, since
// Qt allows a single instance per process.
QApplication& application()
{
    // QApplication keeps references to argc and argv for its whole life, so these must be static
    // and not locals of the first call.
    static int argc = 1;
    static char name[] = "larkspan_window_test";
    static char* argv[] = {name, nullptr};
    // kept until the process ends: Qt's own globals are gone before static destructors would run
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Reads the bytes unchanged; binary mode keeps "\r\n" intact for the comparisons with the settings
// file. A file that cannot be opened gives an empty string, so the caller's expectation fails
// instead of an exception being thrown.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Stands in for the real dialogs so that no test blocks on a modal box. Each call is recorded in a
// public member, and the answers come from members that a test sets before it triggers a command.
class FakeServices : public WindowServices {
public:
    void messageBox(QWidget*, BoxKind kind, const QString& text) override { boxes.emplace_back(kind, text); }
    // Agrees every time, so an upload goes ahead once its file is accepted. The pointer is
    // recorded before the hook runs, and the hook runs before the window gets its answer, which
    // lets a test queue work for the upload that follows.
    bool confirm(QWidget*, const QString& text) override
    {
        confirms.push_back(text);
        cursorDuringBox.push_back(QApplication::overrideCursor() != nullptr);
        if (onConfirm) {
            onConfirm();
        }
        return true;
    }
    bool askYesNo(QWidget*, const QString& text) override
    {
        questions.push_back(text);
        cursorDuringBox.push_back(QApplication::overrideCursor() != nullptr);
        // The test decides between yes and no through `answer`; the default is no, so a transfer
        // goes on unless a test says otherwise.
        return answer;
    }
    void beep() override { ++beeps; }
    std::optional<QString> openFile(QWidget*, const QString&) override
    {
        ++openDialogs;
        // Unset by default, which acts as a dialog the user left without choosing a file.
        return openPath;
    }
    std::optional<QString> saveFile(QWidget*, const QString& last) override
    {
        saveDialogStart = last;
        return savePath;
    }
    bool showAbout(QWidget*) override
    {
        ++abouts;
        return aboutAvailable;
    }
    bool startProgram(const QString& program, const QString& dir) override
    {
        started.emplace_back(program, dir);
        return true;
    }
    // Only records the exit code. The process and the window live on, so a test can still look at
    // both after the program has "quit".
    void quit(int exitCode) override { quits.push_back(exitCode); }

    std::vector<std::pair<BoxKind, QString>> boxes;
    std::vector<QString> confirms;
    std::vector<QString> questions;
    bool answer = false;
    int beeps = 0;
    /// Whether the busy pointer stood while a box waited for the user.
    std::vector<bool> cursorDuringBox;
    std::function<void()> onConfirm;
    std::optional<QString> openPath;
    std::optional<QString> savePath;
    QString saveDialogStart;
    int openDialogs = 0;
    int abouts = 0;
    bool aboutAvailable = true;
    std::vector<std::pair<QString, QString>> started;
    std::vector<int> quits;
};

// Base fixture with a temporary start directory, the session and the recording services. Members
// are destroyed in reverse order, so `m_window` has to stay last: it then goes before the session,
// settings and services it was built with, and the directory goes after all of them.
class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is made, so this cannot wait
        // until `open`.
        application();
        ASSERT_TRUE(m_dir.isValid());
    }

    std::filesystem::path dir() const { return m_dir.path().toStdString(); }

    /// Starts the program as it would in a start directory whose settings file holds `lang`.
    void open(const std::string& lang)
    {
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // on disk before loadSettings reads it.
        std::ofstream(dir() / "Larkspan.ini", std::ios::binary)
            << "LANG:" << lang << "\r\nIP_ADDR:10.1.2.3\r\nPORT:4711\r\nLOGIN:tech\r\n";
        m_settings = loadSettings(dir(), m_diag);
        m_window = std::make_unique<LarkspanWindow>(m_settings, m_session, m_services, m_diag);
        m_window->show();
    }

    // Looks a control up by its numeric id. The result is null when there is no such control or
    // when it has another type than T, so a test that is not sure of the id has to check before
    // using it.
    template <typename T>
    T* control(int id)
    {
        return qobject_cast<T*>(m_window->control(id));
    }

    /// Item `item` of menu `menu` in the menu bar.
    QAction* menuItem(int menu, int item)
    {
        // QList::value returns null for an index out of range. That makes a missing item testable
        // by the caller, but the menu index must exist because its menu is used at once.
        return m_window->menuBar()->actions().value(menu)->menu()->actions().value(item);
    }
    // The mouse events are delivered synchronously, so this returns only when the command behind
    // the button is done. For an upload that means after the whole transfer, and the checks can
    // follow directly.
    void click(int buttonId) { QTest::mouseClick(control<QPushButton>(buttonId), Qt::LeftButton); }

    QTemporaryDir m_dir;
    std::ostringstream m_diag;
    LarkspanSettings m_settings;
    DeviceSession m_session;
    FakeServices m_services;
    std::unique_ptr<LarkspanWindow> m_window;
};

// Pairs the LANG value written to the settings file with the language the window must then show.
struct LanguageCase {
    const char* lang;
    Language shown;
};

class WindowTexts : public Window, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(WindowTexts, ComeFromTheTableOfTheStartLanguage)
{
    const Language language = GetParam().shown;
    open(GetParam().lang);
    const auto t = [language](int number) { return tableText(language, number); };

    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Larkspan V1.12, 13.04.2017"));
    const QList<QAction*> menus = m_window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), t(0));
    EXPECT_EQ(menus[1]->text(), t(5));
    const QList<QAction*> items = menus[0]->menu()->actions();
    ASSERT_EQ(items.size(), 4);
    // The four items of the first menu use entries 1 to 4, right after the menu's own title in
    // entry 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->text(), t(1 + i));
    }
    EXPECT_EQ(menus[1]->menu()->actions().value(0)->text(), t(6));

    // Label ids and table entries run in parallel with an offset of 194: label 201 shows entry 7,
    // and label 207 shows entry 13. A new label or text in between would break this mapping.
    for (int id = 201; id <= 207; ++id) {
        EXPECT_EQ(control<QLabel>(id)->text(), t(id - 194)) << id;
    }
    // The table holds the hint with "\r\n", while the label is expected to have plain "\n".
    EXPECT_EQ(control<QLabel>(208)->text(), t(14).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(control<QPushButton>(100)->text(), t(15));
    // Entry 16 is skipped on purpose: it is the Disconnect caption, which button 100 shows only
    // while a connection stands.
    EXPECT_EQ(control<QPushButton>(101)->text(), t(17));
    EXPECT_EQ(control<QPushButton>(103)->text(), t(18));
    EXPECT_EQ(control<QPushButton>(104)->text(), t(19));
    EXPECT_EQ(control<QLineEdit>(302)->text(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(control<QLineEdit>(303)->text(), QStringLiteral("4711"));
    EXPECT_EQ(control<QLineEdit>(304)->text(), QStringLiteral("tech"));
    EXPECT_EQ(control<QLineEdit>(305)->echoMode(), QLineEdit::Password);
    auto* box = control<QComboBox>(308);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("Deutsch"));
    EXPECT_EQ(box->itemText(1), QStringLiteral("English"));
    EXPECT_EQ(box->currentIndex(), language == Language::English ? 1 : 0);
}

// Only the exact lower-case "en" selects English. "EN" and "english" are here to show that other
// values fall back to German rather than being matched loosely.
INSTANTIATE_TEST_SUITE_P(Lang, WindowTexts,
                         ::testing::Values(LanguageCase{"en", Language::English},
                                           LanguageCase{"de", Language::German},
                                           LanguageCase{"EN", Language::German},
                                           LanguageCase{"english", Language::German}));

// Compares each entry character for character, including line breaks and the %s, %d and %ld
// placeholders. A change to a text in the program therefore needs the same change here.
TEST(TextTable, HoldsTheProgramsTextsInBothLanguages)
{
    struct Entry {
        int number;
        const char* english;
        const char* german;
    };
    const Entry table[] = {
        {0, "&File", "&Datei"},
        {1, "&Connect", "&Verbinden"},
        {2, "&Upload", "&Upload"},
        {3, "&Download", "&Download"},
        {4, "&Exit", "&Ende"},
        {5, "&?", "&?"},
        {6, "&About ...", "&Ueber ..."},
        {7, "IP-Address or Host Name", "IP-Adresse oder Host-Name"},
        {8, "Port", "Port"},
        {9, "Login Name", "Login-Name"},
        {10, "Password", "Passwort"},
        {11, "Language", "Sprache"},
        {12, "Plese select the file for upload or download",
         "Bitte hier die Datei zum Upload oder Download auswahelen."},
        {13, "Message", "Nachricht"},
        {14,
         "Hint: Several Quorvane devices can be updated with this software. In additions this software is "
         "capable "
         "of downloading the the configuration and store it in a file.\r\nTherefor the'LS Port' must not be "
         "connected to any control room software or any other device. If such a connection exists, it has to "
         "be "
         "disconnected. After this the software can connect to the Quorvane device.",
         "Hinweis: Verschiedene Quorvane Geraete koennen mit diesem Programm ein Firmware-Update erhalten. "
         "Ausserdem kann die Konfiguration heruntergeladen und in einer Datei gespeichert werden.\r\nDazu "
         "ist es "
         "erforderlich, dass der 'LS Port' nicht durch z.B. eine Leitstellen Software belegt ist. D.h., eine "
         "evtl. vorhandene Verbindung zu diesem Port muss zunaechst beendet werden. Dann kann die Verbindung "
         "durch den 'Larkspan' hergestellt werden."},
        {15, "Connect", "Verbinden"},
        {16, "Disconnect", "Trennen"},
        {17, "Upload", "Upload"},
        {18, "Download", "Download"},
        {19, "Exit", "Ende"},
        {20, "Connection to %s:%d closed!", "Verbindung mit %s:%d getrennt!"},
        {21, "Login successful!", "Anmeldung erfolgreich!"},
        {22, "Login rejected!\nWrong user name or password!\nConnection closed!",
         "Anmeldung abgewiesen!\nFalscher Benutzername oder Passwort!\nVerbindung getrennt!"},
        {23, "Unexpected message!", "Unerwartete Nachricht!"},
        {24, "Please connect to device!", "Bitte zuerst Verbindung herstellen!"},
        {25, "File %s opened!\nSize %ld Byte, %d Pages, %d Bytes left\nUpload now?",
         "Datei %s geoeffnet!\nGroesse %ld Byte, %d Seiten, %d Bytes Rest\nJetzt hochladen?"},
        {26, "File %s uploaded\nConnection to %s:%d closed again!",
         "Datei %s uebertragen\nVerbindung mit %s:%d wieder getrennt!"},
        {27, "Error: File open failed!\nFile:", "Fehler: Oeffnen fehlgeschalgen!\nDatei:"},
        {28, "", ""},
        {29, "", ""},
        {30, "Socket initialization failed!", "Socket Initialisirung gescheitert!"},
        {31, "Socket setup failed!", "Socket konnte nicht erstellt werden!"},
        {32, "Host name resolution failed!", "Hostname konnte nicht aufgeloest werden!"},
        {33, "Target host unreachable!", "Zielhost ist nicht erreichbar!"},
        {34, "Wrong kind of file selected!", "Falsche Datei ausgew\u00e4hlt!"},
    };
    // Adding or removing a table entry stops the build until this list has the same number of
    // entries.
    static_assert(std::size(table) == kTextCount);
    for (const Entry& entry : table) {
        EXPECT_EQ(tableText(Language::English, entry.number), QString::fromUtf8(entry.english)) << entry.number;
        EXPECT_EQ(tableText(Language::German, entry.number), QString::fromUtf8(entry.german)) << entry.number;
    }
    // With entries 0 to 34 the count is 35, so this asks for the first number past the end and
    // expects an empty text in place of a failure.
    EXPECT_EQ(tableText(Language::German, kTextCount), QString());
}

// Checks the pixel layout control by control. Each rectangle is x, y, width, height relative to
// the parent widget. A caption sits directly on its field: label 201 starts at y 20 with height
// 20, so field 302 begins at y 40.
TEST_F(Window, ControlsSitAtTheirPlaces)
{
    open("de");
    EXPECT_EQ(m_window->centralWidget()->size(), QSize(544, 550));
    const std::vector<std::pair<int, QRect>> places = {
        {201, {20, 20, 200, 20}},   {302, {20, 40, 400, 20}},   {202, {440, 20, 80, 20}},
        {303, {440, 40, 80, 20}},   {203, {20, 80, 120, 20}},   {304, {20, 100, 120, 20}},
        {204, {160, 80, 120, 20}},  {305, {160, 100, 120, 20}}, {205, {420, 80, 80, 20}},
        {308, {420, 100, 100, 20}}, {206, {20, 140, 500, 20}},  {306, {20, 160, 500, 20}},
        {207, {20, 250, 500, 20}},  {307, {20, 270, 500, 20}},  {208, {20, 310, 500, 100}},
        {100, {300, 100, 80, 20}},  {101, {20, 200, 80, 20}},   {103, {120, 200, 80, 20}},
        {104, {440, 430, 80, 20}},
    };
    for (const auto& [id, rect] : places) {
        // Stops the test here if the id is unknown, because the next line dereferences the
        // control.
        ASSERT_NE(m_window->control(id), nullptr) << id;
        EXPECT_EQ(m_window->control(id)->geometry(), rect) << id;
    }
}

class WindowFonts : public Window, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowFonts, EveryLabelShowsAllOfItsTextWithTheRealFont)
{
    open(GetParam());
    // the fields and the hint are drawn with Arial or a face of its metrics, never a wider stand-in
    const QStringList arialMetrics = {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                                      QStringLiteral("Arimo")};
    // Checks the face that Qt really resolved through QFontInfo, as font() alone would only tell
    // which family was asked for.
    for (const int id : {302, 208}) {
        const QString family = QFontInfo(m_window->control(id)->font()).family();
        EXPECT_TRUE(arialMetrics.contains(family)) << id << " is drawn with " << family.toStdString();
    }
    for (int id = 201; id <= 208; ++id) {
        auto* label = control<QLabel>(id);
        ASSERT_NE(label, nullptr) << id;
        const QRect room = label->contentsRect();
        // Measures the wrapped text in the label's own width with a height of 100000 as good as
        // unlimited, so the result is the height the text really needs. The width is checked too,
        // since word wrap cannot break a single word that is longer than the label.
        const QRect needed =
            QFontMetrics(label->font())
                .boundingRect(QRect(0, 0, room.width(), 100000),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label->text());
        EXPECT_LE(needed.width(), room.width()) << id;
        EXPECT_LE(needed.height(), room.height()) << id << ": " << label->text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Lang, WindowFonts, ::testing::Values("en", "de"));

TEST_F(Window, ChoosingEnglishWritesTheSettingsAndStartsTheProgramAnew)
{
    open("de");
    auto* box = control<QComboBox>(308);
    box->setCurrentIndex(1);
    // setCurrentIndex does not send `activated`, which Qt reserves for a choice by the user, so
    // the test sends it itself.
    emit box->activated(1);

    const std::string ini = readFile(dir() / "Larkspan.ini");
    // rfind with position 0 can match only at the very start, so this is a prefix test. It proves
    // that the language changed and the other three settings kept their values; anything after
    // LOGIN is left open.
    EXPECT_EQ(ini.rfind("LANG:en\r\nIP_ADDR:10.1.2.3\r\nPORT:4711\r\nLOGIN:tech\r\n", 0), 0u) << ini;
    ASSERT_EQ(m_services.started.size(), 1u);
    EXPECT_EQ(m_services.started[0].first, QCoreApplication::applicationFilePath());
    // The new process is started in another working directory, where a relative program path might
    // not lead back to the executable.
    EXPECT_TRUE(QFileInfo(m_services.started[0].first).isAbsolute());
    EXPECT_EQ(m_services.started[0].second, m_dir.path());
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(Window, SettingsThatCannotBeWrittenAreToldOnceAndTheLanguageStays)
{
    struct Case {
        const char* lang;
        int row;
        const char* told;  ///< the notice, with the file's path between its two parts
        const char* cannot;
    };
    const Case cases[] = {
        {"en", 1, "Settings are not saved: ", " cannot be written."},
        {"de", 0, "Einstellungen werden nicht gespeichert: ", " ist nicht beschreibbar."},
    };
    for (const Case& c : cases) {
        const std::string file = std::string("LANG:") + c.lang + "\r\nLOGIN:tech\r\n";
        std::ofstream(dir() / "Larkspan.ini", std::ios::binary) << file;
        m_settings = loadSettings(dir(), m_diag);
        m_settings.writable = false;  // as the start found them: the file or its folder refuses this user
        m_window = std::make_unique<LarkspanWindow>(m_settings, m_session, m_services, m_diag);
        m_window->show();

        const auto* notice = m_window->statusBar()->findChild<QLabel*>(QStringLiteral("settingsNotice"));
        ASSERT_NE(notice, nullptr) << c.lang;
        const QString told = QString::fromUtf8(c.told) + QString::fromStdString((dir() / "Larkspan.ini").string()) +
                             QString::fromUtf8(c.cannot);
        EXPECT_EQ(notice->text(), told) << c.lang;
        EXPECT_TRUE(notice->isVisible()) << c.lang;

        // a switch that could not be kept would start the program in the old language: the window stays
        auto* box = control<QComboBox>(308);
        box->setCurrentIndex(1 - c.row);
        emit box->activated(1 - c.row);
        EXPECT_TRUE(m_services.started.empty()) << c.lang;
        EXPECT_TRUE(m_window->isVisible()) << c.lang;
        EXPECT_EQ(box->currentIndex(), c.row) << c.lang;
        EXPECT_EQ(m_settings.lang, c.lang);
        EXPECT_EQ(readFile(dir() / "Larkspan.ini"), file);
        // still the one notice
        EXPECT_EQ(m_window->statusBar()->findChildren<QLabel*>(QStringLiteral("settingsNotice")).size(), 1)
            << c.lang;
        EXPECT_EQ(notice->text(), told) << c.lang;
        m_window.reset();
    }
}

// The language box has an edit line, so text can be typed into it. Even a complete entry that
// names the other language, finished with Return, must not count as a choice: no restart, no
// changed LANG line, and the window stays open.
TEST_F(Window, TypingIntoTheLanguageBoxChangesNothing)
{
    open("de");
    auto* box = control<QComboBox>(308);
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, QStringLiteral("English"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(m_services.started.empty());
    EXPECT_EQ(readFile(dir() / "Larkspan.ini").rfind("LANG:de", 0), 0u);
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(Window, IconFileMissingOrPresent)
{
    open("en");
    // No icon file was put into the start directory, so both sizes fail, each with its own box and
    // the large one first.
    m_window->loadIcons(QString::fromStdString((dir() / "Larkspan.ico").string()));
    ASSERT_EQ(m_services.boxes.size(), 2u);
    EXPECT_EQ(m_services.boxes[0],
              std::make_pair(BoxKind::Error, QStringLiteral("Could not load large icon!")));
    EXPECT_EQ(m_services.boxes[1],
              std::make_pair(BoxKind::Error, QStringLiteral("Could not load small icon!")));

    // the shipped icon, and one that holds a single image of another size
    QImage other(48, 48, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    other.fill(Qt::darkBlue);
    const QString otherFile = QString::fromStdString((dir() / "other.ico").string());
    ASSERT_TRUE(other.save(otherFile, "ICO"));
    for (const QString& file : {QStringLiteral(LARKSPAN_ICON_FILE), otherFile}) {
        m_services.boxes.clear();
        // Takes away the icon of the previous round, which would otherwise satisfy the size checks
        // even if loading did nothing.
        m_window->setWindowIcon(QIcon());
        m_window->loadIcons(file);
        EXPECT_TRUE(m_services.boxes.empty()) << file.toStdString();
        // Both 32x32 and 16x16 must be there whatever the file holds. For the second file this
        // means that its single 48x48 image has to serve for both sizes.
        const QList<QSize> sizes = m_window->windowIcon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(32, 32))) << file.toStdString();
        EXPECT_TRUE(sizes.contains(QSize(16, 16))) << file.toStdString();
    }
}

TEST_F(Window, AboutDialog)
{
    open("en");
    QAction* about = menuItem(1, 0);
    about->trigger();
    EXPECT_EQ(m_services.abouts, 1);
    EXPECT_TRUE(m_services.boxes.empty());
    // When the dialog cannot be shown, the window must fall back to a plain box with the version
    // text. The first trigger above has shown that no such box appears otherwise.
    m_services.aboutAvailable = false;
    about->trigger();
    ASSERT_EQ(m_services.boxes.size(), 1u);
    EXPECT_EQ(m_services.boxes[0],
              std::make_pair(BoxKind::Notion, QStringLiteral("Larkspan V1.12, 13.04.2017")));

    AboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Larkspan"));
    // laid out in the dialog units of the dialog font, as every dialog of both programs
    const platform::DialogBaseUnits units = platform::BaseUnitsOf(platform::DialogFont());
    // The expected pixels are computed from the dialog font in use, so the check does not depend
    // on the font metrics of the machine.
    EXPECT_EQ(dialog.size(), platform::DialogRectToPixels(0, 0, 259, 250, units).size());
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("id1"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("&OK"));
    EXPECT_EQ(ok->geometry(), platform::DialogRectToPixels(100, 210, 50, 14, units));
    // exec blocks in its own event loop, so the click has to be queued beforehand; the timer fires
    // as soon as that loop runs.
    QTimer::singleShot(0, ok, &QPushButton::click);
    EXPECT_EQ(dialog.exec(), 1);
    QTimer::singleShot(0, &dialog, &QDialog::reject);
    // Closing without OK must return 2 here, not the 0 that QDialog::reject gives by default.
    EXPECT_EQ(dialog.exec(), 2);
}

TEST_F(Window, BoxesShowTheirTextsAsTheyAre)
{
    // a path may hold what looks like markup; the box must show it unchanged
    const QString shown = QStringLiteral("File /tmp/<b>fw</b>.spic32 opened!\nUpload now?");
    // The real services are used here, since the subject is the message box itself. The fixture
    // only supplies the application object; no window is opened.
    QtWindowServices services;
    std::vector<std::pair<QString, Qt::TextFormat>> seen;
    // Must be called right before each box. The timer fires inside the modal loop of that box,
    // notes its text and format, and closes it; otherwise the call that shows the box would never
    // return. Only visible boxes count.
    const auto readAndClose = [&seen] {
        QTimer::singleShot(0, [&seen] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
                    seen.emplace_back(box->text(), box->textFormat());
                    box->done(QMessageBox::Cancel);
                }
            }
        });
    };
    readAndClose();
    services.messageBox(nullptr, BoxKind::Notion, shown);
    readAndClose();
    // The helper ends the box with Cancel, which `confirm` has to report as false.
    EXPECT_FALSE(services.confirm(nullptr, shown));
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& [boxText, format] : seen) {
        EXPECT_EQ(boxText, shown);
        // The text alone proves little, because text() returns the raw string in any format. With
        // Qt's automatic format the <b> part could still be drawn as markup.
        EXPECT_EQ(format, Qt::PlainText);
    }
}

enum class StopWay { EscKey, CloseBox, ExitButton, ExitMenu };

class WindowWithDevice : public Window {
protected:
    /// Asks the running exchange to stop the way a user would.
    void stopBy(StopWay way)
    {
        switch (way) {
            case StopWay::EscKey:
                QTest::keyClick(control<QLineEdit>(302), Qt::Key_Escape);
                break;
            case StopWay::CloseBox:
                m_window->close();
                break;
            case StopWay::ExitButton:
                click(104);
                break;
            case StopWay::ExitMenu:
                menuItem(0, 3)->trigger();
                break;
        }
    }
    void startDevice(larkspan_sim::Fault fault = larkspan_sim::Fault::None)
    {
        larkspan_sim::SimOptions options;
        options.fault = fault;
        options.clientTimeout = 10s;
        options.configPages = larkspan_sim::DeviceSimulator::samplePages(2);
        m_sim = std::make_unique<larkspan_sim::DeviceSimulator>(options);
        ASSERT_TRUE(m_sim->start());
    }
    void typeLogin(const char* password)
    {
        control<QLineEdit>(302)->setText(QStringLiteral("127.0.0.1"));
        control<QLineEdit>(303)->setText(QString::number(m_sim->port()));
        control<QLineEdit>(304)->setText(QStringLiteral("qv410"));
        control<QLineEdit>(305)->setText(QString::fromLatin1(password));
    }
    /// Logs in with the Connect button and forgets the boxes of the login.
    void connectToDevice()
    {
        typeLogin("demo");
        click(100);
        ASSERT_EQ(m_session.connected, 1);
        // the fields keep what the connection was made with
        EXPECT_TRUE(credentialFieldsReadOnly());
        m_services.boxes.clear();
    }
    /// A firmware file of 24 full pages, which the open dialog will offer.
    void offerFirmware()
    {
        const std::filesystem::path file = dir() / "fw.spic32";
        std::ofstream(file, std::ios::binary) << std::string(3072, 'x');
        m_services.openPath = QString::fromStdString(file.string());
    }
    /// Has `during` run inside the next upload, from its first pump after the confirmation.
    void whileUploading(std::function<void()> during)
    {
        m_services.onConfirm = [during = std::move(during)] { QTimer::singleShot(0, during); };
    }
    bool credentialFieldsReadOnly()
    {
        bool readOnly = true;
        for (const int id : {302, 303, 304, 305}) {
            readOnly = readOnly && control<QLineEdit>(id)->isReadOnly();
        }
        return readOnly;
    }

    std::unique_ptr<larkspan_sim::DeviceSimulator> m_sim;
};

// One command, how it is triggered, and what must come of it. `menu` and `item` count only when
// `button` is 0.
struct CommandCase {
    const char* name;
    int button;  ///< 0: the command is chosen from the menu bar
    int menu;
    int item;
    /// What the command did, as `whatHappened` tells it; %1 stands for the device's port.
    const char* effect;
    bool connectionStays;
};

class Commands : public WindowWithDevice, public ::testing::WithParamInterface<CommandCase> {
protected:
    // Turns the records of the services into one line, for example "save dialog | Notion: ...".
    // The parts come in the fixed order of this method, not in the order in which they happened,
    // so a comparison must not read a sequence into them.
    QString whatHappened()
    {
        QStringList seen;
        if (m_services.openDialogs > 0) {
            seen << QStringLiteral("open dialog");
        }
        // The services keep no count of save dialogs, so one is noticed by the file name it was
        // offered, which must not be empty.
        if (!m_services.saveDialogStart.isEmpty()) {
            seen << QStringLiteral("save dialog");
        }
        if (m_services.abouts > 0) {
            seen << QStringLiteral("About");
        }
        for (const auto& [kind, boxText] : m_services.boxes) {
            seen << (kind == BoxKind::Error ? QStringLiteral("Error: ") : QStringLiteral("Notion: ")) +
                        boxText;
        }
        for (const int code : m_services.quits) {
            seen << QStringLiteral("quit %1").arg(code);
        }
        if (!m_window->isVisible()) {
            seen << QStringLiteral("closed");
        }
        return seen.join(QStringLiteral(" | "));
    }
};

// Starts each command from a live connection. Therefore the Connect command is expected to
// disconnect, and both ways to reach it must give the same message.
TEST_P(Commands, ReachTheirHandlersThroughTheRealMenusAndButtons)
{
    const CommandCase& c = GetParam();
    startDevice();
    open("en");
    connectToDevice();
    if (c.button != 0) {
        click(c.button);
    } else {
        QAction* item = menuItem(c.menu, c.item);
        ASSERT_NE(item, nullptr);
        item->trigger();
    }
    const QString effect =
        QString::fromUtf8(c.effect).replace(QStringLiteral("%1"), QString::number(m_sim->port()));
    EXPECT_EQ(m_session.isOpen(), c.connectionStays);
    // Compares only the start, so a case names the first effect and leaves open what follows it,
    // such as the boxes after a cancelled save dialog.
    EXPECT_TRUE(whatHappened().startsWith(effect)) << whatHappened().toStdString();
}

// No file path is set, so both dialogs count as cancelled: an upload then keeps the connection,
// while a download ends it. The two ways out differ as well: the Exit button quits with code 0,
// whereas the menu item closes the window.
INSTANTIATE_TEST_SUITE_P(Ids, Commands,
                         ::testing::Values(CommandCase{"ConnectButton", 100, 0, 0,
                                                       "Notion: Connection to 127.0.0.1:%1 closed!", false},
                                           CommandCase{"ConnectMenu", 0, 0, 0,
                                                       "Notion: Connection to 127.0.0.1:%1 closed!", false},
                                           CommandCase{"UploadButton", 101, 0, 0, "open dialog", true},
                                           CommandCase{"UploadMenu", 0, 0, 1, "open dialog", true},
                                           CommandCase{"DownloadButton", 103, 0, 0, "save dialog", false},
                                           CommandCase{"DownloadMenu", 0, 0, 2, "save dialog", false},
                                           CommandCase{"ExitButton", 104, 0, 0, "quit 0", false},
                                           CommandCase{"ExitMenu", 0, 0, 3, "closed", false},
                                           CommandCase{"AboutMenu", 0, 1, 0, "About", true}),
                         [](const ::testing::TestParamInfo<CommandCase>& param) {
                             // Becomes part of the test name, so gtest needs it unique and made of
                             // letters, digits and underscores only.
                             return std::string(param.param.name);
                         });

// Tries the other commands from inside a running upload. Each must be refused with a beep and a
// notice in the status bar, and the upload must still reach its normal end.
TEST_F(WindowWithDevice, CommandsDuringATransferAreRefusedAndTheUserIsTold)
{
    startDevice();
    open("de");
    connectToDevice();
    offerFirmware();
    const std::string settingsBefore = readFile(dir() / "Larkspan.ini");
    QString notice;
    int languageShown = -1;
    whileUploading([&] {
        click(100);
        click(101);
        click(103);
        // Items 0 to 2 only; item 3 is the exit, which asks a question during a transfer instead
        // of being refused.
        for (int item = 0; item < 3; ++item) {
            menuItem(0, item)->trigger();
        }
        menuItem(1, 0)->trigger();
        auto* languageBox = control<QComboBox>(308);
        languageBox->setFocus();
        QTest::keyClick(languageBox, Qt::Key_Down);  // "English"
        languageShown = languageBox->currentIndex();
        // Has to be read while the upload runs, because the status bar is expected to be empty
        // again afterwards.
        notice = m_window->statusBar()->currentMessage();
    });
    // Starts the upload; everything queued above runs inside this call.
    click(101);

    // Three buttons, three menu items, the About item and the key in the language box: 3 + 3 + 1 +
    // 1 = 8 refusals, one beep each.
    EXPECT_EQ(m_services.beeps, 8);
    EXPECT_EQ(notice, QStringLiteral("Eine Uebertragung laeuft. Esc bricht sie ab."));
    EXPECT_EQ(languageShown, 0);
    // The one dialog and the one confirmation belong to the upload itself; the refused commands
    // opened none.
    EXPECT_EQ(m_services.openDialogs, 1);
    EXPECT_EQ(m_services.confirms.size(), 1u);
    EXPECT_EQ(m_services.abouts, 0);
    EXPECT_TRUE(m_services.started.empty());
    EXPECT_EQ(readFile(dir() / "Larkspan.ini"), settingsBefore);
    EXPECT_TRUE(m_window->isVisible());

    // the transfer itself went on to its normal end
    EXPECT_EQ(control<QPushButton>(100)->text(), QStringLiteral("Verbinden"));
    EXPECT_EQ(control<QPushButton>(101)->text(), QStringLiteral("Upload"));
    EXPECT_EQ(control<QLineEdit>(306)->text(), QString());
    EXPECT_TRUE(m_window->statusBar()->currentMessage().isEmpty());
    // The simulator works on its own thread and may finish its record later than the window, so
    // its sessions are read only after this wait.
    ASSERT_TRUE(m_sim->waitForSessions(1, 20s));
    const auto sessions = m_sim->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].pages.size(), 24u);
    EXPECT_TRUE(sessions[0].endBlock);
    EXPECT_TRUE(sessions[0].errors.empty());
}

// One way to ask for a stop, the user's answer and the outcome. Esc only ends the transfer; the
// close box and the Exit menu item also close the window. The Exit button calls `quit`, and since
// the fake only records that, the window is still visible in that case.
struct StopCase {
    const char* name;
    StopWay way;
    bool answer;
    bool windowCloses;
    bool programQuits;
};

class StopQuestion : public WindowWithDevice, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopQuestion, IsAskedDuringATransferAndYesStopsIt)
{
    const StopCase& c = GetParam();
    startDevice();
    open("de");
    connectToDevice();
    offerFirmware();
    m_services.answer = c.answer;
    bool busyCursor = false;
    bool fieldsReadOnly = false;
    bool stopBefore = true;
    bool stopAfter = !c.answer;
    whileUploading([&] {
        const QCursor* cursor = QApplication::overrideCursor();
        busyCursor = cursor != nullptr && cursor->shape() == Qt::BusyCursor;
        fieldsReadOnly = credentialFieldsReadOnly();
        stopBefore = m_window->stopRequested();
        stopBy(c.way);
        stopAfter = m_window->stopRequested();
    });
    m_window->activateWindow();
    click(101);

    EXPECT_TRUE(busyCursor);
    EXPECT_TRUE(fieldsReadOnly);
    EXPECT_FALSE(stopBefore);
    EXPECT_EQ(m_services.questions, std::vector<QString>{QStringLiteral("Die Uebertragung abbrechen?")});
    EXPECT_EQ(stopAfter, c.answer);
    // the confirmation and the question wait for the user with the normal pointer
    EXPECT_EQ(m_services.cursorDuringBox, (std::vector<bool>{false, false}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(m_session.isOpen());
    EXPECT_EQ(m_window->isVisible(), !c.windowCloses);
    EXPECT_EQ(m_services.quits, c.programQuits ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_FALSE(credentialFieldsReadOnly());
    // yes: the exchange ended at once through its end step; no: the upload went on to its end
    ASSERT_FALSE(m_services.boxes.empty());
    const auto& [lastKind, lastText] = m_services.boxes.back();
    EXPECT_EQ(lastKind, c.answer ? BoxKind::Error : BoxKind::Notion);
    EXPECT_TRUE(lastText.startsWith(c.answer ? QStringLiteral("Uebertragung abgebrochen!\n")
                                             : QStringLiteral("Datei ")))
        << lastText.toStdString();
    EXPECT_TRUE(m_services.started.empty());
    ASSERT_TRUE(m_sim->waitForSessions(1, 20s));
    EXPECT_EQ(m_sim->sessions()[0].endBlock, !c.answer);
    if (m_window->isVisible() && !c.programQuits) {
        // the next exchange starts without the old request
        connectToDevice();
        EXPECT_FALSE(m_window->stopRequested());
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, StopQuestion,
                         ::testing::Values(StopCase{"EscYes", StopWay::EscKey, true, false, false},
                                           StopCase{"EscNo", StopWay::EscKey, false, false, false},
                                           StopCase{"CloseBoxYes", StopWay::CloseBox, true, true, false},
                                           StopCase{"CloseBoxNo", StopWay::CloseBox, false, false, false},
                                           StopCase{"ExitButtonYes", StopWay::ExitButton, true, false, true},
                                           StopCase{"ExitButtonNo", StopWay::ExitButton, false, false, false},
                                           StopCase{"ExitMenuYes", StopWay::ExitMenu, true, true, false}),
                         [](const ::testing::TestParamInfo<StopCase>& param) {
                             return std::string(param.param.name);
                         });

class LoginStopQuestion : public WindowWithDevice, public ::testing::WithParamInterface<StopCase> {};

// A device that asks for the login again every two seconds keeps the login going for a quarter of a minute;
// the question stops it at once.
TEST_P(LoginStopQuestion, IsAskedDuringTheLoginAndYesStopsIt)
{
    const StopCase& c = GetParam();
    startDevice(larkspan_sim::Fault::SlowRequest);
    open("de");
    typeLogin("demo");
    m_services.answer = c.answer;
    std::chrono::steady_clock::time_point askedAt{};
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto sessions = m_sim->sessions();
        if (sessions.empty() || sessions.front().credentials.empty()) {
            return;  // not yet in the rounds of the login
        }
        poll.stop();
        askedAt = std::chrono::steady_clock::now();
        stopBy(c.way);
    });
    poll.start();
    click(100);
    const auto ended = std::chrono::steady_clock::now();

    EXPECT_EQ(m_services.questions, std::vector<QString>{QStringLiteral("Die Anmeldung abbrechen?")});
    EXPECT_LT(ended - askedAt, 5s);
    EXPECT_EQ(m_session.connected, 0);
    EXPECT_FALSE(m_session.isOpen());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_FALSE(m_services.boxes.empty());
    EXPECT_EQ(m_services.boxes.back(),
              std::make_pair(BoxKind::Error, QStringLiteral("Anmeldung abgebrochen!\nVerbindung getrennt!")));
    EXPECT_TRUE(m_services.started.empty());  // a stop is no reason for a new start
    EXPECT_EQ(m_window->isVisible(), !c.windowCloses);
    EXPECT_EQ(m_services.quits, c.programQuits ? std::vector<int>{0} : std::vector<int>{});
    ASSERT_TRUE(m_sim->waitForSessions(1, 10s));
    EXPECT_EQ(m_sim->sessions()[0].credentials.size(), 1u);
    if (m_window->isVisible() && !c.programQuits) {
        // the next login starts without the old request
        m_services.boxes.clear();
        m_sim->stop();
        startDevice();
        typeLogin("demo");
        click(100);
        EXPECT_EQ(m_session.connected, 1);
        EXPECT_FALSE(m_window->stopRequested());
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, LoginStopQuestion,
                         ::testing::Values(StopCase{"EscYes", StopWay::EscKey, true, false, false},
                                           StopCase{"CloseBoxYes", StopWay::CloseBox, true, true, false},
                                           StopCase{"ExitButtonYes", StopWay::ExitButton, true, false, true}),
                         [](const ::testing::TestParamInfo<StopCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(WindowWithDevice, EmptyUploadFileIsRefusedBeforeAnythingIsSent)
{
    startDevice();
    open("de");
    connectToDevice();
    const std::filesystem::path file = dir() / "leer.spic32";
    // Opening for output creates the file, and as nothing is written it stays at 0 bytes.
    std::ofstream(file, std::ios::binary).flush();
    m_services.openPath = QString::fromStdString(file.string());
    click(101);

    ASSERT_EQ(m_services.boxes.size(), 1u);
    EXPECT_EQ(
        m_services.boxes[0],
        std::make_pair(BoxKind::Error, "Fehler: Die Datei ist leer, es gibt nichts hochzuladen!\nDatei: " +
                                           m_services.openPath.value()));
    // The refusal comes before the user is asked whether to upload.
    EXPECT_TRUE(m_services.confirms.empty());
    EXPECT_TRUE(m_session.isOpen());  // the user may choose another file
    EXPECT_EQ(control<QPushButton>(100)->text(), QStringLiteral("Trennen"));
    // Ends the session from this side so that the simulator can complete its record, which is then
    // checked for any request that came through.
    m_session.closeDevice();
    ASSERT_TRUE(m_sim->waitForSessions(1, 20s));
    EXPECT_TRUE(m_sim->sessions()[0].modeRequests.empty());
}

TEST_F(WindowWithDevice, RejectedLoginRestartsTheProgramFromItsStartDirectory)
{
    startDevice(larkspan_sim::Fault::RejectLogin);
    open("en");
    typeLogin("demo");
    // The simulator rejects the login whatever the password is; the menu item is used here in
    // place of the button.
    menuItem(0, 0)->trigger();
    ASSERT_EQ(m_services.boxes.size(), 1u);
    EXPECT_EQ(m_services.boxes[0], std::make_pair(BoxKind::Error, tableText(Language::English, 22)));
    ASSERT_EQ(m_services.started.size(), 1u);
    // The restart must use the start directory, where the settings file lies, so that the new
    // process finds the same settings.
    EXPECT_EQ(m_services.started[0], std::make_pair(QCoreApplication::applicationFilePath(), m_dir.path()));
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_session.isOpen());
}

TEST_F(WindowWithDevice, DownloadOffersTheBackupNameFirst)
{
    startDevice();
    open("en");
    typeLogin("demo");
    // Logs in without connectToDevice, so the boxes of the login stay in the list; the last check
    // therefore looks at the final box only.
    click(100);
    const QString path = QString::fromStdString((dir() / "dev.qvconf").string());
    m_services.savePath = path;
    click(103);
    // The dialog is offered just the extension as a starting name, before the path chosen by the
    // test takes effect.
    EXPECT_EQ(m_services.saveDialogStart, QStringLiteral(".qvconf"));
    // The two sample pages of the simulated device give a file of 260 bytes.
    EXPECT_EQ(readFile(path.toStdString()).size(), 260u);
    EXPECT_EQ(control<QPushButton>(103)->text(), QStringLiteral("Download"));
    // This is entry 26 of the text table with the path, address and port filled in.
    EXPECT_EQ(m_services.boxes.back().second,
              QStringLiteral("File %1 uploaded\nConnection to 127.0.0.1:%2 closed again!")
                  .arg(path)
                  .arg(m_sim->port()));
}

}  // namespace
