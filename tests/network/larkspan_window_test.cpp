// The Larkspan main window, offscreen: texts of both languages, layout, language switch, icons, restart and
// commands during a transfer (against the simulated device on its own thread).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "network/about_dialog.h"
#include "network/larkspan_window.h"
#include "sim/network/larkspan_device_sim.h"

using namespace larkspan;
using namespace std::chrono_literals;

namespace {

// Drives the main window through its numbered controls and commands and checks what it shows,
// writes and asks for. A fixture writes a settings file into a temporary directory, loads it and
// builds the window on those settings, a session and a fake for dialogs and program starts, so the
// window's questions are answered in code. What the window asks of the fake lands in lists that
// the tests read afterwards. The transfer tests add a simulated device, which must be started
// before its port can be typed in. Setup creates the QApplication first, because Qt allows no
// widget without one.
QApplication& application()
{
    // QApplication takes argc by reference and uses it and argv for as long as it lives, so they
    // must outlast this call.
    static int argc = 1;
    static char name[] = "larkspan_window_test";
    static char* argv[] = {name, nullptr};
    // kept until the process ends: Qt's own globals are gone before static destructors would run
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

std::string readFile(const std::filesystem::path& path)
{
    // Binary mode keeps the \r\n line ends, which the tests compare byte for byte. A file that
    // cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Stands in for the dialogs and the process control. Every call returns at once with a preset
// answer and leaves a trace, so a test can drive the window without a nested dialog loop.
class FakeServices : public WindowServices {
public:
    void messageBox(QWidget*, BoxKind kind, const QString& text) override { boxes.emplace_back(kind, text); }
    // The question is recorded before the hook runs, and the hook runs while the command that
    // asked is still on the stack. That is how a test issues further commands in the middle of a
    // transfer. The answer is yes every time.
    bool confirm(QWidget*, const QString& text) override
    {
        confirms.push_back(text);
        if (onConfirm) {
            onConfirm();
        }
        return true;
    }
    // As long as openPath is unset this returns no path; a test that needs a file must set it
    // before the command.
    std::optional<QString> openFile(QWidget*, const QString&) override
    {
        ++openDialogs;
        return openPath;
    }
    std::optional<QString> saveFile(QWidget*, const QString& last) override
    {
        saveDialogStart = last;
        return savePath;
    }
    // Returning false makes the window show its version in a message box instead; aboutAvailable
    // chooses between the two ways.
    bool showAbout(QWidget*) override
    {
        ++abouts;
        return aboutAvailable;
    }
    // Starts no process and reports success, so the language switch and the rejected login can run
    // to their end inside the test.
    bool startProgram(const QString& program, const QString& dir) override
    {
        started.emplace_back(program, dir);
        return true;
    }
    // Only notes the exit code and returns, so the window object stays usable after an exit
    // command.
    void quit(int exitCode) override { quits.push_back(exitCode); }

    std::vector<std::pair<BoxKind, QString>> boxes;
    std::vector<QString> confirms;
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

class Window : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works in a directory
    // that could not be made.
    void SetUp() override
    {
        application();
        ASSERT_TRUE(m_dir.isValid());
    }

    std::filesystem::path dir() const { return m_dir.path().toStdString(); }

    /// Starts the program as it would in a start directory whose settings file holds `lang`.
    void open(const std::string& lang)
    {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // loadSettings reads the file. The language is written as given, so a case can also use a
        // value the program does not know.
        std::ofstream(dir() / "Larkspan.ini", std::ios::binary)
            << "LANG:" << lang << "\r\nIP_ADDR:10.1.2.3\r\nPORT:4711\r\nLOGIN:tech\r\n";
        m_settings = loadSettings(dir(), m_diag);
        m_window = std::make_unique<LarkspanWindow>(m_settings, m_session, m_services, m_diag);
        m_window->show();
    }

    template <typename T>
    T* control(int id)
    {
        // The cast yields null when the id belongs to a widget of another class, so T must match
        // the control.
        return qobject_cast<T*>(m_window->control(id));
    }

    QTemporaryDir m_dir;
    std::ostringstream m_diag;
    LarkspanSettings m_settings;
    DeviceSession m_session;
    FakeServices m_services;
    // Declared last and so destroyed first, while the settings, session, services and stream
    // handed to it still exist.
    std::unique_ptr<LarkspanWindow> m_window;
};

// The value after LANG: in the settings file, and the language the window must then show.
struct LanguageCase {
    const char* lang;
    Language shown;
};

class WindowTexts : public Window, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(WindowTexts, ComeFromTheTableOfTheStartLanguage)
{
    const Language language = GetParam().shown;
    open(GetParam().lang);
    // Returns a copy of the table's text, so a caller may alter it without touching the table.
    const auto t = [language](int number) { return text(language, number); };

    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Larkspan V1.12, 13.04.2017"));
    const QList<QAction*> menus = m_window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), t(0));
    EXPECT_EQ(menus[1]->text(), t(5));
    const QList<QAction*> items = menus[0]->menu()->actions();
    ASSERT_EQ(items.size(), 4);
    // Menu entries 0 to 3 carry texts 1 to 4; text 0 is the title of the menu itself.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->text(), t(1 + i));
    }
    EXPECT_EQ(menus[1]->menu()->actions().value(0)->text(), t(6));

    // Label ids and text numbers run in step: 201 - 194 = 7 for the first label and 207 - 194 = 13
    // for the last.
    for (int id = 201; id <= 207; ++id) {
        EXPECT_EQ(control<QLabel>(id)->text(), t(id - 194)) << id;
    }
    // The table keeps \r\n inside this text, while the label must hold plain \n.
    EXPECT_EQ(control<QLabel>(208)->text(), t(14).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_EQ(control<QPushButton>(100)->text(), t(15));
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

// Only the exact lower-case "en" gives English. "EN" and "english" fall back to German, so the
// comparison is neither case-blind nor a prefix match.
INSTANTIATE_TEST_SUITE_P(Lang, WindowTexts,
                         ::testing::Values(LanguageCase{"en", Language::English},
                                           LanguageCase{"de", Language::German},
                                           LanguageCase{"EN", Language::German},
                                           LanguageCase{"english", Language::German}));

TEST_F(Window, ControlsSitAtTheirPlaces)
{
    open("de");
    // This is the area below the menu bar; the rectangles that follow are measured inside it.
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
    // Each entry is a control id with x, y, width and height. For example, 302 ends at 20 + 400 =
    // 420, which leaves a gap of 20 before 303 at 440. The null check stops the test before a
    // missing control would be dereferenced.
    for (const auto& [id, rect] : places) {
        ASSERT_NE(m_window->control(id), nullptr) << id;
        EXPECT_EQ(m_window->control(id)->geometry(), rect) << id;
    }
}

TEST_F(Window, ChoosingEnglishWritesTheSettingsAndStartsTheProgramAnew)
{
    open("de");
    auto* box = control<QComboBox>(308);
    // Setting the index from code does not emit activated(), which Qt sends only for a user's
    // choice, so the test emits it itself.
    box->setCurrentIndex(1);
    emit box->activated(1);

    const std::string ini = readFile(dir() / "Larkspan.ini");
    // rfind with position 0 is a "starts with" check: the language has changed, the other three
    // entries are carried over, and further lines may follow.
    EXPECT_EQ(ini.rfind("LANG:en\r\nIP_ADDR:10.1.2.3\r\nPORT:4711\r\nLOGIN:tech\r\n", 0), 0u) << ini;
    ASSERT_EQ(m_services.started.size(), 1u);
    // The new process needs the absolute program path and the old start directory, since that is
    // where the settings file with the new language lies.
    EXPECT_EQ(m_services.started[0].first, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(QFileInfo(m_services.started[0].first).isAbsolute());
    EXPECT_EQ(m_services.started[0].second, m_dir.path());
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(Window, TypingIntoTheLanguageBoxChangesNothing)
{
    open("de");
    auto* box = control<QComboBox>(308);
    box->setFocus();
    // The box is editable, so it has a line edit. Selecting everything makes the typed word
    // replace the old text, and Return then confirms a text equal to an existing entry, which
    // still must not count as choosing it.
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
    // No such file exists in the fresh directory. Both sizes are tried and reported separately,
    // the large one first.
    m_window->loadIcons(QString::fromStdString((dir() / "Larkspan.ico").string()));
    ASSERT_EQ(m_services.boxes.size(), 2u);
    EXPECT_EQ(m_services.boxes[0],
              std::make_pair(BoxKind::Error, QStringLiteral("Could not load large icon!")));
    EXPECT_EQ(m_services.boxes[1],
              std::make_pair(BoxKind::Error, QStringLiteral("Could not load small icon!")));

    // the shipped icon, and one that holds a single image of another size
    QImage other(48, 48, QImage::Format_ARGB32);
    other.fill(Qt::darkBlue);
    const QString otherFile = QString::fromStdString((dir() / "other.ico").string());
    ASSERT_TRUE(other.save(otherFile, "ICO"));
    for (const QString& file : {QStringLiteral(LARKSPAN_ICON_FILE), otherFile}) {
        m_services.boxes.clear();
        // Emptied first, so that the sizes found below can only come from the file just loaded.
        m_window->setWindowIcon(QIcon());
        m_window->loadIcons(file);
        EXPECT_TRUE(m_services.boxes.empty()) << file.toStdString();
        // The 48x48 image has neither of the wanted sizes, so loading has to scale it to 32x32 and
        // 16x16.
        const QList<QSize> sizes = m_window->windowIcon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(32, 32))) << file.toStdString();
        EXPECT_TRUE(sizes.contains(QSize(16, 16))) << file.toStdString();
    }
}

TEST_F(Window, AboutDialog)
{
    open("en");
    m_window->command(191);
    EXPECT_EQ(m_services.abouts, 1);
    EXPECT_TRUE(m_services.boxes.empty());
    // From here the dialog counts as unavailable, and the same command must fall back to a box
    // with the version text.
    m_services.aboutAvailable = false;
    m_window->command(191);
    ASSERT_EQ(m_services.boxes.size(), 1u);
    EXPECT_EQ(m_services.boxes[0],
              std::make_pair(BoxKind::Notion, QStringLiteral("Larkspan V1.12, 13.04.2017")));

    AboutDialog about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Larkspan"));
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("id1"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("&OK"));
    // exec() blocks in its own event loop, so the click is queued beforehand and delivered once
    // that loop runs.
    QTimer::singleShot(0, ok, &QPushButton::click);
    EXPECT_EQ(about.exec(), 1);
    QTimer::singleShot(0, &about, &QDialog::reject);
    // Closing without OK gives 2, not the 0 of QDialog::Rejected, so the dialog sets this result
    // itself.
    EXPECT_EQ(about.exec(), 2);
}

TEST_F(Window, BoxesShowTheirTextsAsTheyAre)
{
    // a path may hold what looks like markup; the box must show it unchanged
    const QString shown = QStringLiteral("File /tmp/<b>fw</b>.spic32 opened!\nUpload now?");
    QtWindowServices services;
    std::vector<std::pair<QString, Qt::TextFormat>> seen;
    // Must be called before each box, because the box blocks until it is closed. The zero timer
    // fires inside the box's event loop, finds the visible message box, notes its text and format,
    // and closes it. It fires once, so every box needs its own call.
    const auto readAndClose = [&seen] {
        QTimer::singleShot(0, [&seen] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
                    seen.emplace_back(box->text(), box->textFormat());
                    // Ending with Cancel is what makes confirm() return false below.
                    box->done(QMessageBox::Cancel);
                }
            }
        });
    };
    readAndClose();
    services.messageBox(nullptr, BoxKind::Notion, shown);
    readAndClose();
    EXPECT_FALSE(services.confirm(nullptr, shown));
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& [boxText, format] : seen) {
        EXPECT_EQ(boxText, shown);
        EXPECT_EQ(format, Qt::PlainText);
    }
}

TEST_F(Window, ExitClosesTheConnectionAndQuits)
{
    open("en");
    m_window->command(104);
    EXPECT_EQ(m_services.quits, std::vector<int>{0});
    m_window->command(114);
    EXPECT_FALSE(m_window->isVisible());
}

// Adds a simulated device. As a member of the derived class it is destroyed before the window.
class WindowWithDevice : public Window {
protected:
    void startDevice(larkspan_sim::Fault fault = larkspan_sim::Fault::None)
    {
        larkspan_sim::SimOptions options;
        options.fault = fault;
        options.clientTimeout = 10s;
        options.configPages = larkspan_sim::DeviceSimulator::samplePages(2);
        m_sim = std::make_unique<larkspan_sim::DeviceSimulator>(options);
        ASSERT_TRUE(m_sim->start());
    }
    // Needs both the device and the window: the port is known only after startDevice(), and the
    // fields exist only after open().
    void typeLogin(const char* password)
    {
        control<QLineEdit>(302)->setText(QStringLiteral("127.0.0.1"));
        control<QLineEdit>(303)->setText(QString::number(m_sim->port()));
        control<QLineEdit>(304)->setText(QStringLiteral("qv410"));
        control<QLineEdit>(305)->setText(QString::fromLatin1(password));
    }

    std::unique_ptr<larkspan_sim::DeviceSimulator> m_sim;
};

TEST_F(WindowWithDevice, UploadRefusesOtherCommandsAndDefersExit)
{
    startDevice();
    open("de");
    typeLogin("demo");
    m_window->command(100);
    // The command returns only when the login is done, so the result can be checked right away.
    ASSERT_EQ(m_session.connected, 1);
    EXPECT_EQ(control<QPushButton>(100)->text(), QStringLiteral("Trennen"));

    const std::filesystem::path file = dir() / "fw.spic32";
    std::ofstream(file, std::ios::binary) << std::string(3000, 'x');
    m_services.openPath = QString::fromStdString(file.string());
    // Runs from the upload's confirmation, when the exchange already counts as running. The first
    // three commands must be dropped, while the exit is remembered and carried out after the
    // transfer.
    m_services.onConfirm = [this] {
        EXPECT_TRUE(m_window->exchangeRunning());
        m_window->command(101);  // a second upload
        m_window->command(100);  // disconnect
        m_window->command(113);  // download
        m_window->command(104);  // exit: once the transfer is over
    };
    m_window->command(101);

    // One file dialog and one question prove that the second upload was dropped. Had it got
    // through, its own confirmation would have called the hook again.
    EXPECT_EQ(m_services.openDialogs, 1);
    EXPECT_EQ(m_services.confirms.size(), 1u);
    // Exactly one exit, and it did not cut the upload short: the device's record below holds the
    // end block.
    EXPECT_EQ(m_services.quits, std::vector<int>{0});
    EXPECT_EQ(control<QPushButton>(100)->text(), QStringLiteral("Verbinden"));
    EXPECT_EQ(control<QPushButton>(101)->text(), QStringLiteral("Upload"));
    EXPECT_EQ(control<QLineEdit>(306)->text(), QString());
    // The device keeps its record on its own thread, so the session must be over before it is
    // read.
    ASSERT_TRUE(m_sim->waitForSessions(1, 20s));
    const auto sessions = m_sim->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    // The 3000 bytes arrive as 24 pages, the last one included; a lost or repeated page would
    // change the count.
    EXPECT_EQ(sessions[0].pages.size(), 24u);
    EXPECT_TRUE(sessions[0].endBlock);
    EXPECT_TRUE(sessions[0].errors.empty());
}

TEST_F(WindowWithDevice, RejectedLoginRestartsTheProgramFromItsStartDirectory)
{
    startDevice(larkspan_sim::Fault::RejectLogin);
    open("en");
    typeLogin("demo");
    // Connects by command 110, where the other tests use 100.
    m_window->command(110);
    ASSERT_EQ(m_services.boxes.size(), 1u);
    EXPECT_EQ(m_services.boxes[0], std::make_pair(BoxKind::Error, text(Language::English, 22)));
    ASSERT_EQ(m_services.started.size(), 1u);
    // A refused login ends like a language switch: the program is started again in its start
    // directory, and this window closes with its session shut.
    EXPECT_EQ(m_services.started[0], std::make_pair(QCoreApplication::applicationFilePath(), m_dir.path()));
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_session.isOpen());
}

TEST_F(WindowWithDevice, DownloadOffersTheBackupNameFirst)
{
    startDevice();
    open("en");
    typeLogin("demo");
    m_window->command(100);
    const QString path = QString::fromStdString((dir() / "dev.qvconf").string());
    m_services.savePath = path;
    m_window->command(103);
    // Nothing was saved before, so the dialog is offered the bare extension as its start name.
    EXPECT_EQ(m_services.saveDialogStart, QStringLiteral(".qvconf"));
    EXPECT_EQ(readFile(path.toStdString()).size(), 260u);
    EXPECT_EQ(control<QPushButton>(103)->text(), QStringLiteral("Download"));
    // Only the last box is compared, as others may come before it. Each arg() fills the lowest
    // marker left: the path goes to %1, then the port to %2.
    EXPECT_EQ(m_services.boxes.back().second,
              QStringLiteral("File %1 uploaded\nConnection to 127.0.0.1:%2 closed again!")
                  .arg(path)
                  .arg(m_sim->port()));
}

}  // namespace
