// The real main dialog offscreen: template, initialisation, stored choices, help and info, and the way
// workers reach the controls.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "qt/dialog_units.h"
#include "platform/serial/port_enumeration.h"
#include "platform/serial/serial_port.h"
#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/qt/about_dialog.h"
#include "corlette/qt/corlette_dialog.h"
#include "corlette/qt/file_filter.h"
#include "corlette/qt/template_controls.h"
#include "sim/bootloader/bootloader_device.h"
#include "sim/common/pseudo_terminal.h"
#include "tests/corlette/common/test_files.h"
#include "tests/corlette/common/settings_read_back.h"

namespace corlette {
namespace {

using namespace std::chrono_literals;
using platform::BaseUnitsOf;
using platform::DialogBaseUnits;
using platform::DialogUnitsToPixelsX;
using platform::DialogUnitsToPixelsY;

// The upper limit for one wait on the window, in milliseconds. The waits end as soon as their
// condition holds, so a generous limit costs time only when a test fails.
constexpr int kUiTimeoutMs = 20000;

// Copies UTF-16 text up to its terminating zero, so the argument has to be a terminated string
// such as a u"" literal.
QString S(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The engine's texts on this side of the dialog's edge.
QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

/// Runs `action` on the next modal dialog that opens (checked every 20 ms, for at most 20 s).
void OnNextModal(std::function<void(QWidget*)> action)
{
    // Arm this before the step that opens the dialog: a modal dialog keeps its opener from
    // returning, and the timer ticks inside the dialog's own event loop. What the action captures
    // by reference has to live until the dialog has been served.
    auto* timer = new QTimer(qApp);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action), deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            // The timer stops before the action runs. An action may itself open a further dialog,
            // whose event loop would otherwise let this timer tick again and run the same action
            // twice. deleteLater() keeps the timer, and the function object its connection holds,
            // alive until the action has returned.
            timer->stop();
            timer->deleteLater();
            action(modal);
            // A dialog that the action failed to close must not hold the test up.
            QTimer::singleShot(10000, modal, [modal] {
                // The modal widget is the context object of this ten-second shot, so nothing runs
                // if it was destroyed meanwhile, and the isVisible() test passes over one that is
                // merely hidden.
                auto* dialog = qobject_cast<QDialog*>(modal);
                if (dialog != nullptr && dialog->isVisible()) {
                    ADD_FAILURE() << "a modal dialog stayed open";
                    dialog->reject();
                }
            });
        } else if (std::chrono::steady_clock::now() > deadline) {
            // Giving up is silent here. The test notices it by the variables its action should
            // have filled, which keep their starting values.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

// GoogleTest builds a new fixture for each test, so each one starts with its own empty settings
// folder. Tests put choices there with Store() before building a dialog and look at what the
// dialog wrote with ReadBack() or Stored().
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settingsDir.isValid());
        // setPath() affects only QSettings objects created afterwards, so it has to come before
        // the first call of Settings() and before any dialog is built.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        // The dialog's own profile store finds the same file there.
        qputenv("XDG_CONFIG_HOME", m_settingsDir.path().toLocal8Bit());
        Settings().clear();
    }

    static std::unique_ptr<QSettings> SettingsPtr()
    {
        return std::make_unique<QSettings>(QStringLiteral("Quorvane"), QCoreApplication::applicationName());
    }
    // Each call replaces the object from the call before, so a reference kept from an earlier call
    // dangles after the next one. The replaced object writes its pending changes when it is
    // destroyed.
    QSettings& Settings()
    {
        m_settings = SettingsPtr();
        return *m_settings;
    }
    /// What is stored now (never a value QSettings kept from an earlier read).
    std::unique_ptr<QSettings> ReadBack()
    {
        return testing::ReadSettingsAfresh(SettingsPtr()->fileName(), m_scratchDir.path());
    }
    // A name that is not stored gives an invalid QVariant, whose toInt() is 0. Tests that mean
    // "nothing was stored" therefore ask ReadBack()->contains() and do not compare with 0.
    QVariant Stored(const QString& name) { return ReadBack()->value(name); }
    void Store(const QString& name, const QVariant& value)
    {
        Settings().setValue(name, value);
        // Writes the value to the file now. The dialog reads that file through its own profile
        // store, so a value still waiting inside QSettings could be missed.
        m_settings->sync();
    }

    static std::unique_ptr<CorletteDialog> CreateDialogWithPorts(const std::vector<std::string>& paths)
    {
        auto dialog = std::make_unique<CorletteDialog>();
        // The paths are handed over before a caller shows the dialog, because the start-up that
        // follows selects among the listed ports.
        dialog->AlsoListPorts(paths);
        return dialog;
    }

    /// Builds the dialog with the given pseudo-terminals in its COM list, shows it and waits for the end
    /// of its start-up (the engine's timer runs from then on).
    std::unique_ptr<CorletteDialog> StartDialog(const std::vector<const sim::PseudoTerminal*>& ports)
    {
        std::vector<std::string> paths;
        for (const auto* port : ports) {
            paths.push_back(port->SlavePath());
        }
        auto dialog = CreateDialogWithPorts(paths);
        dialog->show();
        // The start-up ends by storing the chosen port.
        const bool started = QTest::qWaitFor([this] { return ReadBack()->contains(QStringLiteral("PrevCOM")); },
                                             kUiTimeoutMs);
        // An EXPECT and not an ASSERT: the fatal form returns without a value and so compiles only
        // in void functions. After a timeout the dialog is still returned and the test goes on.
        EXPECT_TRUE(started);
        return dialog;
    }

    /// A port's name as the COM list shows it.
    static QString ShownName(const std::string& path)
    {
        return QString::fromStdString(platform::PortDisplayName(path));
    }

    // Finds the row by the shown name, not by the path, and gives -1 if the port is not in the
    // list.
    static int RowOf(CorletteDialog& dialog, const sim::PseudoTerminal& port)
    {
        return qobject_cast<QComboBox*>(dialog.Control(kIdPortList))->findText(ShownName(port.SlavePath()));
    }

    /// The status line says the probe looks for a device (the dialog speaks German).
    static bool Searching(CorletteDialog& dialog)
    {
        return Q(dialog.Text(kIdStatusLine)) == S(u"Suche nach Gerät");
    }

    /// Someone holds `port` open: this process cannot open it besides (between two events of the window's
    /// thread, so that no tick of the dialog's timer opens it meanwhile).
    static bool HeldOpen(const sim::PseudoTerminal& port) { return HeldOpen(port.SlavePath()); }
    static bool HeldOpen(const std::string& path)
    {
        platform::SerialPort other;
        // Only Busy counts as held. Any other failure to open, for instance of a path that no
        // longer exists, gives false just as a free port does.
        return other.Open(path) == platform::SerialOpenError::Busy;
    }

    /// Builds the dialog on the port of `device` (its stored port), shows it, switches the device on and
    /// waits for the first poll's reply on the panels.
    std::unique_ptr<CorletteDialog> StartDialogOn(sim::bootloader::BootloaderDevice& device)
    {
        // The port is stored before the dialog is built, so that the dialog selects it at start-up
        // without a choice by the test.
        Store(QStringLiteral("PrevCOM"), QString::fromStdString(device.PortPath()));
        auto dialog = CreateDialogWithPorts({device.PortPath()});
        dialog->show();
        device.PowerOn();
        // The awaited words are German, so the tests that use this helper leave PrevLang unset.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Q(dialog->Text(kIdLeftPanel)).contains(QStringLiteral("aktuelle Firmware:")); },
            kUiTimeoutMs));
        return dialog;
    }

    /// The port the COM list shows chosen.
    static QString PortListText(CorletteDialog& dialog)
    {
        return qobject_cast<QComboBox*>(dialog.Control(kIdPortList))->currentText();
    }

    /// A choice in a list as the user makes it: drop the list down and click the row.
    static void ChooseRow(CorletteDialog& dialog, int id, int row)
    {
        auto* combo = qobject_cast<NotifyingComboBox*>(dialog.Control(id));
        bool closedUp = false;
        // The slot writes to a local variable, so the connection has to be cut before this
        // function returns. Otherwise a later closing of the list would write to a dead stack
        // frame.
        const auto connection = QObject::connect(combo, &NotifyingComboBox::closedUp, [&] { closedUp = true; });
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        // visualRect() answers in coordinates of the view's viewport, which is why the click goes
        // to the viewport and not to the view itself. The popup has to be open first, so that the
        // rows are laid out.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(combo->model()->index(row, 0)).center());
        // Waits for the list's closing notice and not just for the click, because callers read the
        // stored choice directly after this function.
        EXPECT_TRUE(QTest::qWaitFor([&] { return closedUp; }, kUiTimeoutMs));
        QObject::disconnect(connection);
        EXPECT_EQ(combo->currentIndex(), row);
    }

    QTemporaryDir m_settingsDir;
    QTemporaryDir m_scratchDir;
    // Declared after the two folders and so destroyed before them: QSettings may still write on
    // destruction, and its folder has to exist then.
    std::unique_ptr<QSettings> m_settings;
};

// ---- Template 102 and the initialisation ----

enum class Kind { Combo, Static, Group, Button, Progress };

// One row for each control, in the order in which Controls() returns them. Positions and sizes are
// in dialog units and not in pixels, and the id -1 stands for a control that cannot be looked up
// by id.
struct ExpectedControl {
    int id;
    Kind kind;
    const char16_t* text;
    int x, y, width, height;
    bool visible;
    bool enabled;
};

// After initialisation: 1001, 1010 and 1021 shown, 1005 disabled.
const ExpectedControl kExpected[] = {
    {1000, Kind::Combo, u"", 18, 67, 49, 30, true, true},
    {1015, Kind::Static, u"Pfad:", 17, 119, 18, 8, true, true},
    {1003, Kind::Static, u"keine Datei spezifiziert (Auto-Load aus)", 41, 119, 201, 8, true, true},
    {1014, Kind::Group, u"Automatisches Dateiladen", 7, 104, 243, 58, true, true},
    {1004, Kind::Button, u"Auto-Load an", 53, 136, 57, 16, true, true},
    {1005, Kind::Button, u"Auto-Load aus", 139, 136, 57, 16, true, false},
    {-1, Kind::Group, u"Status", 7, 40, 243, 51, true, true},
    {1007, Kind::Static, u"", 72, 55, 170, 8, true, true},
    {1006, Kind::Progress, u"", 75, 67, 164, 12, true, true},
    {-1, Kind::Group, u"Firmware", 7, 175, 243, 109, true, true},
    {1009, Kind::Static, u"", 145, 191, 100, 50, true, true},
    {1008, Kind::Static, u"", 16, 191, 100, 50, true, true},
    {1001, Kind::Button, u"Firmware -> Datei", 21, 261, 77, 16, true, false},
    {1010, Kind::Button, u"mit Datei vergleichen", 152, 261, 77, 16, true, false},
    {1011, Kind::Button, u"Hilfe...", 21, 292, 50, 16, true, true},
    {1012, Kind::Button, u"Info...", 100, 292, 50, 16, true, true},
    {1013, Kind::Button, u"Beenden", 179, 292, 50, 16, true, true},
    {1016, Kind::Static, u"", 9, 245, 239, 8, true, true},
    {1017, Kind::Static, u"X", 75, 81, 164, 8, false, true},
    {1019, Kind::Static, u"Gerät:", 41, 17, 30, 8, true, true},
    {1018, Kind::Combo, u"Alderon 6", 76, 15, 107, 30, true, true},
    {1020, Kind::Button, u"Trennen", 193, 13, 40, 16, true, false},
    {1021, Kind::Button, u"Stop", 9, 13, 27, 16, true, true},
    {1002, Kind::Static, u"Port:", 30, 55, 17, 8, true, true},
};

// A combo box has to be both the notifying class and editable to pass. The switch has no default
// branch, so compilers can warn when a new Kind is left out; the final return serves values
// outside the enumeration.
bool IsKind(QWidget* w, Kind kind)
{
    switch (kind) {
    case Kind::Combo: return qobject_cast<NotifyingComboBox*>(w) != nullptr && qobject_cast<QComboBox*>(w)->isEditable();
    case Kind::Static: return qobject_cast<StaticText*>(w) != nullptr;
    case Kind::Group: return qobject_cast<QGroupBox*>(w) != nullptr;
    case Kind::Button: return qobject_cast<QPushButton*>(w) != nullptr;
    case Kind::Progress: return qobject_cast<QProgressBar*>(w) != nullptr;
    }
    return false;
}

TEST_F(DialogTest, EveryControlOfTheTemplateAfterInitialisation)
{
    CorletteDialog dialog;

    // Base units of the dialog font, as the dialog manager measures them.
    const QFont font = dialog.font();
    EXPECT_EQ(font.pointSize(), 8);
    const QFontMetrics metrics(font);
    // The mean width of the 52 letters, rounded to the nearest whole pixel by the 0.5 added below.
    // A total of 330 pixels gives 6.35 and so 6; a total of 340 gives 6.54 and so 7.
    const double average =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    EXPECT_EQ(dialog.BaseUnits().x, static_cast<int>(average + 0.5));
    EXPECT_EQ(dialog.BaseUnits().y, metrics.height());
    const DialogBaseUnits units = dialog.BaseUnits();
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height; adding half the divisor rounds to the nearest pixel. With a base width of 6, a width
    // of 49 gives (294 + 2) / 4 = 74; with a base height of 13, a y of 67 gives (871 + 4) / 8 =
    // 109. The arithmetic is written out here so that the test does not lean on the conversion
    // helpers.
    const auto px = [&](int x) { return (x * units.x + 2) / 4; };
    const auto py = [&](int y) { return (y * units.y + 4) / 8; };

    const QList<QWidget*> controls = dialog.Controls();
    // Fatal, because the loop below uses one index for both lists and would run past the end of
    // the table if the dialog had more controls.
    ASSERT_EQ(controls.size(), static_cast<qsizetype>(std::size(kExpected)));
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const ExpectedControl& e = kExpected[i];
        QWidget* w = controls[i];
        SCOPED_TRACE(::testing::Message() << "control " << e.id << " at place " << i);
        EXPECT_EQ(w->property(kControlIdProperty).toInt(), e.id);
        // All controls are direct children of the client area, so x() and y() below count from its
        // corner and leave out the menu's height.
        EXPECT_EQ(w->parentWidget(), dialog.ClientArea());
        EXPECT_TRUE(IsKind(w, e.kind));
        EXPECT_EQ(ControlText(w), S(e.text));
        EXPECT_EQ(w->x(), px(e.x));
        EXPECT_EQ(w->y(), py(e.y));
        EXPECT_EQ(w->width(), px(e.width));
        if (e.kind != Kind::Combo) {
            EXPECT_EQ(w->height(), py(e.height));  // a combo box is as high as its edit field
        }
        // The dialog is never shown in this test, so isVisible() would be false for every control.
        // isHidden() tells only whether the control itself was hidden.
        EXPECT_EQ(!w->isHidden(), e.visible);
        // Asks for the control's own state up to the client area, whatever the state of the window
        // above it.
        EXPECT_EQ(w->isEnabledTo(dialog.ClientArea()), e.enabled);
        // Two group boxes share the id -1, so a lookup by id makes sense only for the other
        // controls.
        if (e.id != -1) {
            EXPECT_EQ(dialog.Control(e.id), w);
            EXPECT_EQ(w->objectName(), QString::number(e.id));
        }
    }

    // Client area of 258 x 316 dialog units below the menu.
    EXPECT_EQ(dialog.ClientArea()->size(), QSize(px(258), py(316)));
    EXPECT_EQ(dialog.ClientArea()->y(), dialog.MenuBar()->height());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Bootloader-Software: QV | QV-Version"));
    EXPECT_FALSE(dialog.windowIcon().isNull());
    // focusWidget() names the child that gets the focus once the window is active, so it can be
    // checked without showing the dialog.
    EXPECT_EQ(dialog.focusWidget(), dialog.Control(kIdAutoLoadOn));

    auto* devices = qobject_cast<QComboBox*>(dialog.Control(kIdDeviceList));
    ASSERT_EQ(devices->count(), 4);
    EXPECT_EQ(devices->itemText(0), QStringLiteral("Alderon 6"));
    EXPECT_EQ(devices->itemText(1), QStringLiteral("QV380 MUX"));
    EXPECT_EQ(devices->itemText(2), QStringLiteral("Interface K2/3TX7"));
    EXPECT_EQ(devices->itemText(3), QStringLiteral("Corvid 4a/5a"));
    EXPECT_EQ(devices->currentIndex(), 0);
    EXPECT_EQ(devices->maxVisibleItems(), 30);
    // No ports yet: the list is filled during the start-up, and this test does not show the
    // dialog.
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.Control(kIdPortList))->count(), 0);
    auto* progress = qobject_cast<QProgressBar*>(dialog.Control(kIdProgress));
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 100);
    EXPECT_EQ(progress->value(), 0);

    // Menu 129 with the radio mark on "&Deutsch", and the system-menu item.
    const QList<QAction*> menus = dialog.MenuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&Sprache / Language"));
    ASSERT_EQ(menus[0]->menu()->actions().size(), 2);
    EXPECT_EQ(dialog.LanguageAction(0)->text(), QStringLiteral("&Deutsch"));
    EXPECT_EQ(dialog.LanguageAction(1)->text(), QStringLiteral("&English"));
    EXPECT_EQ(dialog.LanguageAction(0)->property(kControlIdProperty).toInt(), 32783);
    EXPECT_EQ(dialog.LanguageAction(1)->property(kControlIdProperty).toInt(), 32784);
    EXPECT_TRUE(dialog.LanguageAction(0)->isChecked());
    EXPECT_FALSE(dialog.LanguageAction(1)->isChecked());
    ASSERT_EQ(dialog.SystemMenu()->actions().size(), 1);
    EXPECT_EQ(dialog.SystemMenu()->actions()[0]->text(), QStringLiteral("&Info - Bootloader for QV"));

    // Nothing was stored by building the dialog.
    EXPECT_TRUE(ReadBack()->allKeys().isEmpty());
}

TEST_F(DialogTest, InfoDialogTemplate)
{
    CAboutDlg info(nullptr);
    // The units come from this dialog's own font, so the check does not depend on the main
    // dialog's measurements.
    const DialogBaseUnits units = BaseUnitsOf(info.font());
    struct Expected {
        int id;
        const char16_t* text;
        int x, y, width, height;
    };
    // Rows stand in the order of Controls(). A width of 0 means that the size is not compared, and
    // the lone carriage return in the first text is expected to be kept as it is.
    const Expected expected[] = {
        {-1, u"", 11, 14, 0, 0},  // the icon sizes itself
        {-1, u"Bootloader-Software für QV-Geräte\rVersion 1.23", 40, 10, 119, 18},
        {-1, u"Copyright (C) Quorvane", 40, 29, 119, 8},
        {1, u"OK", 166, 15, 50, 16},
        {1012, u"", 40, 56, 111, 50},
    };
    const QList<QWidget*> controls = info.Controls();
    ASSERT_EQ(controls.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(::testing::Message() << "place " << i);
        EXPECT_EQ(controls[i]->property(kControlIdProperty).toInt(), e.id);
        EXPECT_EQ(ControlText(controls[i]), S(e.text));
        EXPECT_EQ(controls[i]->pos(), QPoint(DialogUnitsToPixelsX(e.x, units), DialogUnitsToPixelsY(e.y, units)));
        if (e.width > 0) {
            EXPECT_EQ(controls[i]->size(),
                      QSize(DialogUnitsToPixelsX(e.width, units), DialogUnitsToPixelsY(e.height, units)));
        }
    }
    EXPECT_EQ(info.windowTitle(), QStringLiteral("Info"));
    EXPECT_EQ(info.size(), QSize(DialogUnitsToPixelsX(223, units), DialogUnitsToPixelsY(134, units)));
    EXPECT_TRUE(qobject_cast<QPushButton*>(info.Control(1))->isDefault());
    // The icon is addressed by its place, since three controls of this dialog carry the id -1.
    EXPECT_FALSE(qobject_cast<QLabel*>(controls[0])->pixmap().isNull());
}

TEST_F(DialogTest, StoredDeviceRowUsesItsLowEightBits)
{
    struct Case {
        QVariant stored;
        int row;
    };
    // Only the low byte of the stored number counts, and a result beyond the four rows selects
    // nothing. 256 is 0x100 and gives row 0; 259 is 0x103 and gives row 3; 7 is out of range; -1
    // has the low byte 255, which is out of range too. The invalid QVariant stands for a value
    // that was never stored.
    const Case cases[] = {{QVariant(), 0}, {256, 0}, {2, 2}, {259, 3}, {7, -1}, {-1, -1}};
    for (const Case& c : cases) {
        if (c.stored.isValid()) {
            Store(QStringLiteral("PrevDevice"), c.stored);
        } else {
            Settings().remove(QStringLiteral("PrevDevice"));
        }
        CorletteDialog dialog;
        // Read directly after construction: the device row is chosen while the dialog is built,
        // without show() or an event loop.
        EXPECT_EQ(dialog.ComboSelection(kIdDeviceList), c.row) << c.stored.toInt();
    }
}

// ---- Stored port and language at start-up ----

TEST_F(DialogTest, StartUpSelectsStoredPortAndLanguage)
{
    sim::PseudoTerminal first;
    sim::PseudoTerminal second;
    // The second port is the stored one, so that the fallback to the first row could not pass for
    // a correct selection.
    Store(QStringLiteral("PrevCOM"), QString::fromStdString(second.SlavePath()));
    Store(QStringLiteral("PrevLang"), 1);

    auto dialog = StartDialog({&first, &second});
    // PrevCOM was stored beforehand, so the condition inside StartDialog holds at once. The
    // English label is the sign that the start-up has really applied the stored choices.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Q(dialog->Text(kIdDeviceLabel)) == QStringLiteral("Device:"); },
                                kUiTimeoutMs));
    // The expected row is looked up by name, so the test does not depend on the order of the list.
    EXPECT_EQ(dialog->ComboSelection(kIdPortList), RowOf(*dialog, second));
    EXPECT_EQ(PortListText(*dialog), ShownName(second.SlavePath()));
    EXPECT_EQ(Stored(QStringLiteral("PrevCOM")).toString(), QString::fromStdString(second.SlavePath()));
    EXPECT_EQ(Stored(QStringLiteral("PrevLang")).toInt(), 1);
    EXPECT_TRUE(dialog->LanguageAction(1)->isChecked());
    EXPECT_FALSE(dialog->LanguageAction(0)->isChecked());
    EXPECT_EQ(Q(dialog->Text(kIdQuit)), QStringLiteral("Quit"));
    EXPECT_EQ(Q(dialog->Text(kIdPathLine)), QStringLiteral("no file path chosen (Auto-Load off)"));
    EXPECT_EQ(Q(dialog->Text(kIdLeftPanel)), QStringLiteral("No active device is connected!"));
    EXPECT_FALSE(ReadBack()->contains(QStringLiteral("PrevDevice")));
}

TEST_F(DialogTest, StoredPortThatIsGoneFallsBackToTheFirstRowAndIsRewritten)
{
    sim::PseudoTerminal only;
    Store(QStringLiteral("PrevCOM"), QStringLiteral("/dev/no-such-port"));

    auto dialog = StartDialog({&only});
    // PrevCOM is there from the outset, so its presence proves nothing. What has to be waited for
    // is that its value changes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Stored(QStringLiteral("PrevCOM")).toString() != QStringLiteral("/dev/no-such-port"); },
        kUiTimeoutMs));
    EXPECT_EQ(dialog->ComboSelection(kIdPortList), 0);
    auto* ports = qobject_cast<QComboBox*>(dialog->Control(kIdPortList));
    ASSERT_GT(ports->count(), 0);
    // The settings hold a path while the list shows a display name, so the path is converted
    // before the comparison. The test compares with whatever stands in the first row and does not
    // assume that this is the pseudo-terminal.
    EXPECT_EQ(ShownName(Stored(QStringLiteral("PrevCOM")).toString().toStdString()), ports->itemText(0));
    // First run in German: no language and no device row stored.
    EXPECT_FALSE(ReadBack()->contains(QStringLiteral("PrevLang")));
    EXPECT_FALSE(ReadBack()->contains(QStringLiteral("PrevDevice")));
    EXPECT_EQ(Q(dialog->Text(kIdDeviceLabel)), S(u"Gerät:"));
}

TEST_F(DialogTest, LanguageDeviceAndPortSurviveARestart)
{
    sim::PseudoTerminal first;
    sim::PseudoTerminal second;
    {
        // The first dialog lives only inside this block, so it is destroyed before the second one
        // opens the same settings and ports.
        auto dialog = StartDialog({&first, &second});
        dialog->LanguageAction(1)->trigger();
        // Read without any waiting: the choice has to be stored by the time the menu action
        // returns, not only when the dialog closes. The same holds for the device and the port
        // below.
        EXPECT_EQ(Stored(QStringLiteral("PrevLang")).toInt(), 1);
        ChooseRow(*dialog, kIdDeviceList, 2);
        EXPECT_EQ(Stored(QStringLiteral("PrevDevice")).toInt(), 2);
        ChooseRow(*dialog, kIdPortList, RowOf(*dialog, second));
        EXPECT_EQ(Stored(QStringLiteral("PrevCOM")).toString(), QString::fromStdString(second.SlavePath()));
        dialog->reject();  // the close box
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(HeldOpen(second));  // the controller has gone, and the port with it
    }
    auto dialog = StartDialog({&first, &second});
    EXPECT_TRUE(QTest::qWaitFor([&] { return Q(dialog->Text(kIdDeviceLabel)) == QStringLiteral("Device:"); },
                                kUiTimeoutMs));
    EXPECT_TRUE(dialog->LanguageAction(1)->isChecked());
    EXPECT_EQ(dialog->ComboSelection(kIdDeviceList), 2);
    EXPECT_EQ(dialog->ComboSelection(kIdPortList), RowOf(*dialog, second));
    EXPECT_EQ(PortListText(*dialog), ShownName(second.SlavePath()));
    dialog->reject();
}

// ---- Help and Info ----

TEST_F(DialogTest, HelpShowsItsTextInTheLanguageOfTheMoment)
{
    CorletteDialog dialog;
    for (const bool english : {false, true}) {
        dialog.LanguageAction(english ? 1 : 0)->trigger();
        QString text, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // An ASSERT inside this lambda leaves only the lambda. The test itself goes on and
            // then fails on the variables that were not filled.
            ASSERT_NE(box, nullptr);
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        // click() returns only after the message box has been closed, so text, caption and icon
        // are already filled when they are checked below.
        qobject_cast<QPushButton*>(dialog.Control(kIdHelp))->click();
        // Splitting at line breaks gives one part more than there are breaks, so ten parts mean
        // nine breaks in the German text and eight parts mean seven in the English one.
        EXPECT_EQ(text.split(QChar(u'\n')).size(), english ? 8 : 10);
        EXPECT_EQ(caption, english ? QStringLiteral("Help: Bootloader for QV devices") : S(u"Hilfe: Bootloader für QV-Geräte"));
        EXPECT_EQ(icon, QMessageBox::Information);
    }
}

/// The dialog whose information display shows what a poll brought: the Info box's own tests give the reply
/// directly, since a search for a device would also write the diagnostic line they check.
class PolledDialog : public CorletteDialog {
public:
    void ShowPollReply(const std::u16string& reply)
    {
        // Goes through Dispatch to the controller's own ShowDeviceInfo, so the text takes the
        // controller's way to the display and no port is needed.
        Dispatch([&reply](CCorletteDlg& dlg) { dlg.ShowDeviceInfo(reply); });
    }
};

// One way through the Info box: the language it opens in, and whether OK or Esc closes it.
struct InfoCase {
    bool english;
    bool leaveByOk;
};

TEST_F(DialogTest, InfoShowsTheDeviceLineAndEscRevealsTheDiagnosticLine)
{
    PolledDialog dialog;
    // A poll on the PIC32 row that brought no reply: no device is connected.
    dialog.ShowPollReply(u"");
    // One dialog serves all three cases, and the Esc case comes last: it reveals the diagnostic
    // line, and nothing here hides that line again before a later case could expect it hidden.
    const InfoCase cases[] = {{true, true}, {false, true}, {true, false}};
    for (const InfoCase& c : cases) {
        dialog.LanguageAction(c.english ? 1 : 0)->trigger();
        QString caption, line;
        OnNextModal([&](QWidget* modal) {
            auto* about = qobject_cast<AboutBox*>(modal);
            ASSERT_NE(about, nullptr);
            caption = about->windowTitle();
            line = ControlText(about->Control(1012));
            if (c.leaveByOk) {
                qobject_cast<QPushButton*>(about->Control(1))->click();
            } else {
                QTest::keyClick(about, Qt::Key_Escape);
            }
        });
        qobject_cast<QPushButton*>(dialog.Control(kIdInfo))->click();
        EXPECT_EQ(caption, QStringLiteral("Info"));
        EXPECT_EQ(line, c.english ? QStringLiteral("No active device is connected!") : S(u"Kein aktives Gerät angeschlossen!"));
        EXPECT_EQ(dialog.IsVisible(kIdDiagnosticLine), !c.leaveByOk);
    }
    // The template's own text. No search has run in this test, so nothing has written over it.
    EXPECT_EQ(Q(dialog.Text(kIdDiagnosticLine)), QStringLiteral("X"));
}

TEST_F(DialogTest, SystemMenuInfoHasAnEmptyDeviceLineAndRevealsNothing)
{
    // A device has answered, so the Info button would show a device line.
    sim::bootloader::BootloaderDevice device;
    auto dialog = StartDialogOn(device);
    // Starts with a text the box does not show, so that the empty line expected below proves that
    // the box was opened and read.
    QString line = QStringLiteral("unset");
    QStringList texts;
    OnNextModal([&](QWidget* modal) {
        auto* about = qobject_cast<CAboutDlg*>(modal);
        ASSERT_NE(about, nullptr);
        line = ControlText(about->Control(1012));
        for (QWidget* control : about->Controls()) {
            texts.append(ControlText(control));
        }
        QTest::keyClick(about, Qt::Key_Escape);
    });
    dialog->SystemMenu()->actions()[0]->trigger();
    EXPECT_EQ(line, QString());
    EXPECT_TRUE(texts.contains(S(u"Bootloader-Software für QV-Geräte\rVersion 1.23")));
    // This box was closed with Esc as well, yet the line stays hidden: only the box behind the
    // Info button reveals it.
    EXPECT_FALSE(dialog->IsVisible(kIdDiagnosticLine));
}

TEST_F(DialogTest, QuitEndsTheProcessWithCodeZero)
{
    CorletteDialog dialog;
    std::optional<int> code;
    // The handler takes the place of the real end of the process, without which the test program
    // itself would end here. The optional stays empty if the handler is not called, and an empty
    // one does not compare equal to 0.
    dialog.SetExitHandler([&](int c) { code = c; });
    qobject_cast<QPushButton*>(dialog.Control(kIdQuit))->click();
    EXPECT_EQ(code, 0);
}

TEST_F(DialogTest, EscCloseBoxAndEnterAreRefusedWhileATransferRuns)
{
    // A verify of 64 blocks, which go out at the line's rate (almost 3 s), and whose device takes its time over
    // the answer after them: it runs while the three ways of ending are tried.
    sim::bootloader::DeviceSettings settings;
    settings.options["verify.hold_ms"] = "2000";
    sim::bootloader::BootloaderDevice device(settings);
    // 32768 bytes in 64 blocks make 512 bytes a block, and 64 is the bar's maximum awaited below.
    // The device gets the same bytes as its flash, so the verify ends with a match.
    const corlette::test::Bytes image = corlette::test::CompatibleImage(32768);
    device.WithFlash([&image](std::vector<uint8_t>& f) { f = image; });
    auto dialog = StartDialogOn(device);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("image.spic32"));
    ASSERT_TRUE(corlette::test::WriteBytes(file, image));
    OnNextModal([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(files, nullptr);
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own checks still run.
        static_cast<QDialog*>(files)->accept();
    });
    qobject_cast<QPushButton*>(dialog->Control(kIdCompareToFile))->click();
    auto* bar = qobject_cast<QProgressBar*>(dialog->Control(kIdProgress));
    // The blocks go out.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // All four conditions together show that the verify is under way: one command has
            // arrived, the status says so, the bar has the range of this transfer and not that of
            // the session, and at least one block is counted.
            return device.CommandCount("verify") == 1 &&
                   Q(dialog->Text(kIdStatusLine)) == S(text::kStatusVerify.german) && bar->maximum() == 64 &&
                   bar->value() >= 1;
        },
        60000));

    // Each entry pairs a name for the failure message with the action that tries to end the
    // dialog. The actions capture the dialog by reference and run only within this test.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Esc", [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); }},
        {"close box", [&] { dialog->close(); }},
        {"Enter", [&] { QTest::keyClick(dialog.get(), Qt::Key_Return); }},
    };
    for (const auto& [name, end] : ways) {
        SCOPED_TRACE(name);
        QString text;
        QString caption;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            text = box->text();
            caption = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        });
        dialog->setFocus();  // no push button has the focus: Enter is the dialog's OK
        end();
        // Waiting also keeps text and caption alive for the action above: both are locals of this
        // pass through the loop, and the action writes to them by reference.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, kUiTimeoutMs));
        // The same answer as Quit gives in this state.
        EXPECT_EQ(text, S(u"Bitte warten Sie zunächst das Ende des laufenden Prozesses ab."));
        EXPECT_EQ(caption, QCoreApplication::applicationName());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(HeldOpen(device.PortPath()));  // the controller goes on with the verify
    }
    // The verify was not stopped: it ends with the device's verdict on the file; then the dialog may end.
    QString verdict;
    // Armed while the verify still runs. The watch lasts 20 s, which covers the roughly 3 s of
    // blocks and the 2 s for which the device holds its answer.
    OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        verdict = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !verdict.isEmpty(); }, 60000));
    EXPECT_TRUE(verdict.startsWith(S(text::kCompareMatchesBegin.german) + file)) << verdict.toStdString();
    // A session follows the transfer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Q(dialog->Text(kIdStatusLine)) == S(text::kStatusConnected.german); },
                                kUiTimeoutMs));
    // With a plain session and no transfer running, Esc ends the dialog without a question, so no
    // OnNextModal is armed here.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(HeldOpen(device.PortPath()));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DialogTest, EscAndTheCloseBoxAskWhetherToStopARunningReadout)
{
    // A stream at the line's rate that goes on: the readout runs until it is stopped.
    sim::bootloader::DeviceSettings settings;
    settings.paceOutput = true;
    // The stream does not end by itself, so the test cannot be overtaken by a readout that
    // completes before the two attempts to close.
    settings.options["read.endless"] = "1";
    sim::bootloader::BootloaderDevice device(settings);
    std::vector<uint8_t> flash(8192);
    for (size_t i = 0; i < flash.size(); ++i) {
        // The values run 7, 20, 33 and so on, modulo 256. As 13 is odd, any 256 neighbouring bytes
        // hold each value once, so lost or shifted bytes show up in the comparison at the end.
        flash[i] = static_cast<uint8_t>(i * 13 + 7);
    }
    device.WithFlash([&flash](std::vector<uint8_t>& f) { f = flash; });
    auto dialog = StartDialogOn(device);
    ASSERT_TRUE(Q(dialog->Text(kIdLeftPanel)).contains(QStringLiteral("aktuelle Firmware:")));

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("flash.spic32"));
    const QByteArray old(1024, 'o');
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    OnNextModal([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(files, nullptr);
        // The inner watch is armed before accept(), because accept() opens the question about
        // overwriting and does not return until it is answered.
        OnNextModal([](QWidget* inner) {
            qobject_cast<QMessageBox*>(inner)->button(QMessageBox::Yes)->click();  // replace the old file
        });
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(target);
        static_cast<QDialog*>(files)->accept();
    });
    qobject_cast<QPushButton*>(dialog->Control(kIdFirmwareToFile))->click();
    auto* bar = qobject_cast<QProgressBar*>(dialog->Control(kIdProgress));
    // Past the session's full bar (200): the readout's moves 3 steps a hundred bytes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return device.CommandCount("read") == 1 && bar->value() >= 300; }, 60000));

    // The order matters: Cancel leaves the readout running for the second attempt, while OK ends
    // both the readout and the dialog.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Esc, then Cancel", [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); }},
        {"close box, then OK", [&] { dialog->close(); }},
    };
    for (const auto& [name, end] : ways) {
        SCOPED_TRACE(name);
        // The name decides which button is pressed: an entry whose name ends in "OK" stops the
        // readout, any other one cancels. Renaming an entry can therefore change what it does.
        const bool stop = std::string_view(name).ends_with("OK");
        QString question;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            question = box->text();
            box->button(stop ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        end();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !question.isEmpty(); }, kUiTimeoutMs));
        EXPECT_EQ(question, S(text::kStopReadoutQuestion.german));
        if (!stop) {
            // The readout goes on.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(HeldOpen(device.PortPath()));
            const int shown = bar->value();
            // A bar that still climbs after the answer shows that data keeps coming in, which a
            // held port alone would not prove.
            EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() > shown; }, kUiTimeoutMs)) << shown;
        }
    }
    // Stopped, and the dialog ended: the old file stays, what came is beside it.
    EXPECT_FALSE(HeldOpen(device.PortPath()));
    EXPECT_FALSE(dialog->isVisible());
    QFile kept(target + QStringLiteral(".partial"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray partial = kept.readAll();
    // The test stopped the readout at a bar value of 300 or more; at 3 steps for a hundred bytes
    // that is 10000 bytes. This is more than the 8192 bytes of flash that the comparison below
    // walks through.
    EXPECT_GE(partial.size(), 10000);
    // QByteArray holds plain char, which may be signed. Without the cast a byte such as 200 would
    // be read as -56 and would not match.
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), partial.begin(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
}

TEST_F(DialogTest, CloseAskedForDuringAHandlerHappensOnceItHasReturned)
{
    sim::PseudoTerminal port;
    Store(QStringLiteral("PrevCOM"), QString::fromStdString(port.SlavePath()));
    auto dialog = StartDialog({&port});
    // The search holds the port while the controller is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Searching(*dialog) && HeldOpen(port); }, kUiTimeoutMs));
    bool controllerAliveInHandler = false;
    OnNextModal([&](QWidget* modal) {
        dialog->reject();  // arrives while OnHelp still waits for its box
        // Taken inside the box's event loop, right after reject(): the port is still held and the
        // window still shown, so the close has only been noted. Ending the controller here would
        // pull it away from under its own running handler.
        controllerAliveInHandler = HeldOpen(port) && dialog->isVisible();
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    qobject_cast<QPushButton*>(dialog->Control(kIdHelp))->click();
    EXPECT_TRUE(controllerAliveInHandler);
    // No events are processed between click() and this check, so the close must have been carried
    // out by the time the handler's call returned.
    EXPECT_FALSE(HeldOpen(port));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(DialogTest, LanguageSwitchDuringASessionWithASimulatedDevice)
{
    sim::bootloader::BootloaderDevice device;  // row 0, switched off
    Store(QStringLiteral("PrevCOM"), QString::fromStdString(device.PortPath()));
    auto dialog = CreateDialogWithPorts({device.PortPath()});
    dialog->show();
    device.PowerOn();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Q(dialog->Text(kIdStatusLine)) == S(u"Gerät angeschlossen und bereit"); },
        kUiTimeoutMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Q(dialog->Text(kIdLeftPanel)).contains(QStringLiteral("aktuelle Firmware:")); },
        kUiTimeoutMs));

    dialog->LanguageAction(1)->trigger();
    // Checked without waiting: the switch translates the status line at once. The left panel falls
    // back to its text for no device, because its contents are filled only by the next poll.
    EXPECT_EQ(Q(dialog->Text(kIdStatusLine)), QStringLiteral("device connected and ready"));
    EXPECT_EQ(Q(dialog->Text(kIdLeftPanel)), QStringLiteral("No active device is connected!"));
    // The next poll fills the panels and the device information in English.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QString shown;
            // Each pass of the wait opens the Info box afresh, reads it and closes it with OK.
            // shown may be a local of the pass, because click() returns only after the box has
            // closed.
            OnNextModal([&](QWidget* modal) {
                auto* about = qobject_cast<AboutBox*>(modal);
                ASSERT_NE(about, nullptr);
                shown = ControlText(about->Control(1012));
                qobject_cast<QPushButton*>(about->Control(1))->click();
            });
            qobject_cast<QPushButton*>(dialog->Control(kIdInfo))->click();
            return shown.startsWith(QStringLiteral("Internal bootloader of the device:"));
        },
        kUiTimeoutMs));

    QString line;
    OnNextModal([&](QWidget* modal) {
        auto* about = qobject_cast<AboutBox*>(modal);
        ASSERT_NE(about, nullptr);
        line = ControlText(about->Control(1012));
        qobject_cast<QPushButton*>(about->Control(1))->click();
    });
    qobject_cast<QPushButton*>(dialog->Control(kIdInfo))->click();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Internal bootloader of the device:"))) << line.toStdString();
    // The boxes above were all left by OK, so the diagnostic line must not have appeared.
    EXPECT_FALSE(dialog->IsVisible(kIdDiagnosticLine));

    // Closed while the session runs: its worker ends with the controller, which lets the port go.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(HeldOpen(device.PortPath()));
}

TEST_F(DialogTest, PortThatGoesAwayGivesTheControlsBackAndComesBackByItself)
{
    QTemporaryDir linkDir;
    sim::bootloader::DeviceSettings settings;
    // A link in the test's own folder gives the port a name chosen here, which does not depend on
    // the number the system gives a pseudo-terminal.
    settings.linkPath = linkDir.filePath(QStringLiteral("ttyUSB-adapter")).toStdString();
    sim::bootloader::BootloaderDevice device(settings);
    Store(QStringLiteral("PrevCOM"), QString::fromStdString(device.PortPath()));
    auto dialog = CreateDialogWithPorts({device.PortPath()});
    dialog->show();
    device.PowerOn();
    auto status = [&] { return Q(dialog->Text(kIdStatusLine)); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == S(u"Gerät angeschlossen und bereit"); }, kUiTimeoutMs));
    // A precondition for the checks after unplugging: only a list that was locked by the session
    // can be given back.
    ASSERT_FALSE(dialog->Control(kIdPortList)->isEnabled());

    device.Unplug();  // the adapter pulled out
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == S(u"Port ist nicht verfügbar!"); }, kUiTimeoutMs));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the status line says it, no box";
    EXPECT_TRUE(dialog->Control(kIdPortList)->isEnabled());
    EXPECT_TRUE(dialog->Control(kIdDeviceList)->isEnabled());
    EXPECT_TRUE(dialog->Control(kIdStopStart)->isEnabled());
    EXPECT_FALSE(dialog->Control(kIdDisconnect)->isEnabled());
    // With the port gone nothing is selected, rather than some other port taking its place
    // unasked.
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog->Control(kIdPortList))->currentIndex(), -1);

    device.PlugIn();  // and plugged in again: the search resumes by itself
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == S(u"Gerät angeschlossen und bereit"); }, kUiTimeoutMs));
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog->Control(kIdPortList))->currentText(),
              QString::fromStdString(platform::PortDisplayName(device.PortPath())));
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
}

// ---- File dialogs ----

TEST(FileFilterTest, WindowsFiltersBecomeNameFilters)
{
    struct Case {
        const char* windows;
        QStringList qt;
    };
    // A Windows filter is a row of description and pattern pairs divided by bars.
    // "Images|*.bin;*.hex||" becomes "Images (*.bin *.hex)", with blanks for the semicolons; a
    // pattern already in the description is not repeated. "*.*" becomes "*", because in Qt "*.*"
    // matches only names that contain a dot.
    const Case cases[] = {
        {"PIC32 Software (*.spic32) |*.spic32|Alle Dateien (*.*) |*.*||",
         {QStringLiteral("PIC32 Software (*.spic32)"), QStringLiteral("Alle Dateien (*)")}},
        {"ZEZ Software (*.sx) |*.sx||", {QStringLiteral("ZEZ Software (*.sx)")}},
        {"Images|*.bin;*.hex||", {QStringLiteral("Images (*.bin *.hex)")}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameFiltersFromWindowsFilter(QString::fromLatin1(c.windows)), c.qt) << c.windows;
    }
}

TEST_F(DialogTest, OnlyTheSaveDialogGivesANameWithoutADotTheDefaultExtension)
{
    struct Case {
        bool save;
        const char* typed;     // into the dialog's name field, in a folder holding "fwnodot" and "fw.spic32"
        const char* expected;  // the path the dialog returns, in that folder
    };
    // Saving completes "readout" to "readout.spic32". Opening has to leave "fwnodot" alone, since
    // "fwnodot.spic32" does not exist in the folder, and a name that already has its extension
    // does not get a second one.
    const Case cases[] = {
        {true, "readout", "readout.spic32"},
        {false, "fwnodot", "fwnodot"},
        {false, "fw.spic32", "fw.spic32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CorletteDialog dialog;
        QTemporaryDir dir;
        for (const char* existing : {"fwnodot", "fw.spic32"}) {
            // The files have to exist, even if empty, because the open dialog accepts only
            // existing files.
            QFile file(dir.filePath(QString::fromLatin1(existing)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QStringList filters;
        OnNextModal([&](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(files, nullptr);
            filters = files->nameFilters();
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // A full path is typed, so the result does not depend on the folder in which the
            // dialog happens to open.
            name->setText(dir.filePath(QString::fromLatin1(c.typed)));
            static_cast<QDialog*>(files)->accept();
        });
        FileDialogRequest request;
        request.save = c.save;
        request.filter = u"PIC32 Software (*.spic32) |*.spic32||";
        request.defaultExtension = u"spic32";
        EXPECT_EQ(Q(dialog.ChooseFile(request)), dir.filePath(QString::fromLatin1(c.expected)));
        EXPECT_EQ(filters, QStringList{QStringLiteral("PIC32 Software (*.spic32)")});
    }
}

TEST_F(DialogTest, SaveDialogAsksBeforeOverwriting)
{
    CorletteDialog dialog;
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.spic32"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString question;
    OnNextModal([&](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(files, nullptr);
        OnNextModal([&](QWidget* inner) {
            auto* box = qobject_cast<QMessageBox*>(inner);
            ASSERT_NE(box, nullptr);
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        // The typed name is "old", which does not exist; only "old.spic32" does. A question
        // therefore shows that the extension is added before the check for an existing file, and
        // not after it.
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(dir.filePath(QStringLiteral("old")));
        static_cast<QDialog*>(files)->accept();
    });
    FileDialogRequest request;
    request.save = true;
    request.filter = u"PIC32 Software (*.spic32) |*.spic32||";
    request.defaultExtension = u"spic32";
    EXPECT_EQ(Q(dialog.ChooseFile(request)), existing);
    EXPECT_FALSE(question.isEmpty());
}

// ---- Workers reaching the controls ----

TEST_F(DialogTest, WorkerCallIsServedWhileTheInterfaceThreadWaits)
{
    CorletteDialog dialog;
    // Read by this thread while the worker may be writing it, so it has to be atomic. seen is a
    // plain string and is read only after join().
    std::atomic<bool> finished{false};
    QString seen;
    std::thread worker([&] {
        dialog.SetText(kIdStatusLine, u"from a worker");
        seen = Q(dialog.Text(kIdStatusLine));
        dialog.Wait(1ms);  // a plain sleep off the interface thread
        finished = true;
    });
    // Only Wait lets this thread serve the worker here.
    for (int i = 0; i < 1000 && !finished; ++i) {
        dialog.Wait(20ms);
    }
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(seen, QStringLiteral("from a worker"));
}

TEST_F(DialogTest, WorkersProgressReachesTheBarAndTheListsSelectionsReachTheWorkers)
{
    for (const bool ticking : {false, true}) {
        SCOPED_TRACE(ticking ? "the timer runs" : "no timer yet");
        CorletteDialog dialog;
        if (ticking) {
            dialog.StartTimer(2, 50);  // a timer id the controller ignores
        }
        auto* bar = qobject_cast<QProgressBar*>(dialog.Control(kIdProgress));
        auto* devices = qobject_cast<QComboBox*>(dialog.Control(kIdDeviceList));
        devices->setCurrentIndex(2);
        // -5 is neither a row nor the -1 of an empty selection, so an untouched value cannot pass
        // for an answer. The same goes for the position.
        std::atomic<int> seenRow{-5};
        std::atomic<int> seenPos{-5};
        std::thread worker([&] {
            seenRow = dialog.ComboSelection(kIdDeviceList);
            dialog.ProgressSetRange(0, 200);
            dialog.ProgressSetPos(195);
            dialog.ProgressSetStep(10);
            // 195 + 10 is 205, which is 5 past the upper end of 200, and the bar goes on from the
            // lower end at 5.
            dialog.ProgressStepIt();  // wraps past the end: 5
            seenPos = dialog.ProgressPos();
        });
        // This thread blocks here and processes no events, so the worker's calls above have to
        // finish without it. If one of them needed the interface thread, the test would hang at
        // this line.
        worker.join();
        EXPECT_EQ(seenRow, 2);
        EXPECT_EQ(seenPos, 5);
        // The visible bar follows only once this thread processes events again, hence a wait and
        // not a direct check.
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->maximum() == 200 && bar->value() == 5; }, kUiTimeoutMs))
            << bar->maximum() << " " << bar->value();
    }
}

TEST_F(DialogTest, NoTimerTickRunsWhileTheInterfaceThreadWaits)
{
    sim::PseudoTerminal port;
    Store(QStringLiteral("PrevCOM"), QString::fromStdString(port.SlavePath()));
    auto dialog = StartDialog({&port});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Searching(*dialog); }, kUiTimeoutMs));
    auto* stopStart = qobject_cast<QPushButton*>(dialog->Control(kIdStopStart));
    stopStart->click();  // Stop: the search ends and the port closes
    EXPECT_EQ(Q(dialog->Text(kIdStatusLine)), QStringLiteral("STOP - Port deaktiviert"));
    // The starting point for the check after the pause: if the port were still held here, the
    // later HeldOpen would say nothing about ticks.
    ASSERT_FALSE(HeldOpen(port));
    stopStart->click();  // Start: the next tick opens the port again

    // A handler's pause (Compare to File gives the ending session 2.5 s) starts nothing meanwhile.
    dialog->Wait(300ms);
    EXPECT_FALSE(Searching(*dialog));
    EXPECT_FALSE(HeldOpen(port));
    // Once the pause is over and the event loop runs, the tick that was held back comes through
    // and the search begins.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Searching(*dialog); }, kUiTimeoutMs));
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(HeldOpen(port));
}

TEST_F(DialogTest, ClosingReleasesAWorkerThatWaitsForTheInterfaceThread)
{
    CorletteDialog dialog;
    auto answer = std::async(std::launch::async, [&] {
        return dialog.MessageBox(u"never shown", std::u16string(), MessageButtons::OkCancel,
                                 MessageIcon::Exclamation);
    });
    // This thread serves nothing meanwhile, so the worker stays blocked in its call.
    for (int i = 0; i < 2000 && dialog.PendingWorkerCalls() == 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(dialog.PendingWorkerCalls(), 1);
    dialog.BeginClosing();
    ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
    // A question that is abandoned counts as cancelled, so a worker that waits for consent does
    // not go ahead.
    EXPECT_EQ(answer.get(), MessageResult::Cancel);

    // Later calls return at once, and the abandoned call is not carried out.
    auto later = std::async(std::launch::async, [&] { return dialog.ComboCount(kIdDeviceList); });
    ASSERT_EQ(later.wait_for(20s), std::future_status::ready);
    // The device list holds four rows, so 0 shows that the call was turned away and not answered
    // from the control.
    EXPECT_EQ(later.get(), 0);
    // Lets anything the abandoned call left in the event queue run now; a message box that still
    // came up would be seen by the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DialogTest, ClosingWhileTheEngineSearchesEndsItsWorkers)
{
    sim::PseudoTerminal port;
    Store(QStringLiteral("PrevCOM"), QString::fromStdString(port.SlavePath()));
    auto dialog = StartDialog({&port});
    // Let the timer start the search on the port, whose workers write to the controls.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Searching(*dialog); }, kUiTimeoutMs));
    // Esc comes while the search's workers are still busy with the controls. The checks below
    // follow without waiting, so the port has to be released before the key event returns.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(HeldOpen(port));
    EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
}  // namespace corlette

int main(int argc, char** argv)
{
    // QApplication has to exist before a test creates a widget or OnNextModal uses qApp. It also
    // takes the arguments meant for Qt out of argv before GoogleTest reads the rest.
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    // This name is part of the settings file's name and is also the caption that the message boxes
    // are checked against, so it is set before any test runs.
    QCoreApplication::setApplicationName(QStringLiteral("CorletteDialogTest"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
