#include "corlette/qt/corlette_dialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/dialog_templates.h"
#include "corlette/engine/profile_settings.h"
#include "corlette/qt/about_dialog.h"
#include "corlette/qt/corlette_resources.h"
#include "corlette/qt/file_filter.h"
#include "corlette/qt/template_controls.h"
#include "corlette/transfer/transfer_threads.h"

namespace corlette {

CorletteDialog::CorletteDialog(QWidget* parent) : QDialog(parent)
{
    InitCorletteResources();
    const DialogTemplate& dialog = MainDialogTemplate();
    // Caption, system menu and modal frame: no minimise or context help button, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf16(dialog.caption));
    setFont(platform::DialogFont());
    m_units = platform::BaseUnitsOf(font());

    BuildMenu();
    m_client = new QWidget(this);
    const int menuHeight = m_menuBar->sizeHint().height();
    const QSize clientSize(platform::DialogUnitsToPixelsX(dialog.width, m_units),
                           platform::DialogUnitsToPixelsY(dialog.height, m_units));
    m_menuBar->setGeometry(0, 0, clientSize.width(), menuHeight);
    m_client->setGeometry(QRect(QPoint(0, menuHeight), clientSize));
    m_controls = BuildTemplateControls(dialog, m_client, m_units);
    // Every control call looks its control up; a property lookup by name for each would cost more than the call.
    for (QWidget* control : m_controls) {
        m_controlsById.emplace(control->property(kControlIdProperty).toInt(), control);
    }
    setFixedSize(clientSize.width(), clientSize.height() + menuHeight);

    auto* deviceList = qobject_cast<QComboBox*>(Control(kIdDeviceList));
    for (const char16_t* row : DeviceListRows()) {
        deviceList->addItem(QString::fromUtf16(row));
    }
    m_progressBar = qobject_cast<QProgressBar*>(Control(kIdProgress));
    for (const int id : {kIdPortList, kIdDeviceList}) {
        auto* combo = qobject_cast<QComboBox*>(Control(id));
        MirrorSelection(id, combo->currentIndex());
        connect(combo, &QComboBox::currentIndexChanged, this, [this, id](int index) { MirrorSelection(id, index); });
    }

    CreateController(std::make_unique<UserProfile>(QCoreApplication::applicationName().toStdU16String()),
                     FirmwareTransfers());
    ConnectEvents();

    // Initialisation: system-menu item, icon and caption here; the controls' states by the controller.
    BuildSystemMenu();
    setWindowIcon(CorletteIcon());
    setWindowTitle(QString::fromUtf16(kMainDialogCaption));
    RunInitDialog();
}

CorletteDialog::~CorletteDialog()
{
    // Done here and not left to the members' destruction, so that the controller ends while the
    // controls and m_caller it calls back into still exist. After done has run, the controller is
    // already gone and the reset has nothing left to do.
    ShutDownController();
}

QWidget* CorletteDialog::Control(int id) const
{
    const auto found = m_controlsById.find(id);
    return found != m_controlsById.end() ? found->second : nullptr;
}

QAction* CorletteDialog::LanguageAction(int index) const
{
    return index >= 0 && index < m_languageActions.size() ? m_languageActions[index] : nullptr;
}

void CorletteDialog::BuildMenu()
{
    m_menuBar = new QMenuBar(this);
    // The bar must stay inside the window, since the constructor reserves a strip of its height
    // above the client area.
    m_menuBar->setNativeMenuBar(false);
    QMenu* language = m_menuBar->addMenu(QString::fromUtf16(kLanguageMenuText));
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    // The order counts: LanguageAction, CheckLanguageItem and ConnectEvents take index 0 as German
    // and index 1 as English.
    const std::pair<const char16_t*, int> items[] = {{kLanguageGermanText, kMenuLanguageGerman},
                                                     {kLanguageEnglishText, kMenuLanguageEnglish}};
    for (const auto& [text, command] : items) {
        QAction* action = language->addAction(QString::fromUtf16(text));
        action->setCheckable(true);
        action->setProperty(kControlIdProperty, command);
        group->addAction(action);
        m_languageActions.append(action);
    }
}

void CorletteDialog::BuildSystemMenu()
{
    // The window manager's own menu cannot take items; the dialog's context menu and Alt+Space stand in.
    const QString text = QString::fromUtf16(kSysMenuInfoText);
    m_systemMenu = new QMenu(this);
    // With an empty text the menu stays empty, and both ways of opening it then show nothing.
    if (!text.isEmpty()) {
        QAction* info = m_systemMenu->addAction(text);
        info->setProperty(kControlIdProperty, kSysMenuInfoCommand);
        connect(info, &QAction::triggered, this, [this] { OnSysCommand(kSysMenuInfoCommand); });
    }
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (!m_systemMenu->isEmpty()) {
            m_systemMenu->exec(mapToGlobal(QPoint(0, 0)));
        }
    });
}

void CorletteDialog::ConnectEvents()
{
    for (const int id : {kIdAutoLoadOn, kIdAutoLoadOff, kIdFirmwareToFile, kIdCompareToFile, kIdHelp, kIdInfo,
                         kIdQuit, kIdDisconnect, kIdStopStart}) {
        auto* button = qobject_cast<QPushButton*>(Control(id));
        connect(button, &QPushButton::clicked, this, [this, command = *CommandOf(id)] { RunCommand(command); });
    }
    connect(m_languageActions[0], &QAction::triggered, this, [this] { RunCommand(DialogCommand::LanguageGerman); });
    connect(m_languageActions[1], &QAction::triggered, this, [this] { RunCommand(DialogCommand::LanguageEnglish); });

    for (const int id : {kIdPortList, kIdDeviceList}) {
        auto* combo = qobject_cast<NotifyingComboBox*>(Control(id));
        connect(combo, &NotifyingComboBox::droppedDown, this,
                [this, command = ListCommand(id, ListEvent::DropDown)] { RunCommand(command); });
        connect(combo, &NotifyingComboBox::closedUp, this,
                [this, command = ListCommand(id, ListEvent::CloseUp)] { RunCommand(command); });
        // Only the user's choices notify, not the program's own selection requests.
        connect(combo, &QComboBox::activated, this,
                [this, command = ListCommand(id, ListEvent::SelChange)] { RunCommand(command); });
    }
}

void CorletteDialog::OnSysCommand(int command)
{
    // The four low bits are masked off, as Windows reserves them in system-command ids. The
    // constant must therefore have them clear to match at all.
    if ((command & ~0xF) == kSysMenuInfoCommand) {
        CAboutDlg about(this);
        about.exec();
    }
}

void CorletteDialog::CloseHandOver()
{
    for (auto& [id, timer] : m_timers) {
        timer->stop();
    }
    m_caller.Close();
}

void CorletteDialog::done(int result)
{
    End(result);
}

void CorletteDialog::EndWindow(int result)
{
    QDialog::done(result);
}

void CorletteDialog::accept()
{
    if (!EndRefused(EndRequest::Ok)) {
        QDialog::accept();
    }
}

void CorletteDialog::reject()
{
    // The close box arrives here too.
    if (!EndRefused(EndRequest::Cancel)) {
        QDialog::reject();
    }
}

void CorletteDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // The start-up runs once the window is on the screen, as the first show notification does.
        QTimer::singleShot(0, this, [this] { RunShowWindow(true, 0); });
    }
}

void CorletteDialog::keyPressEvent(QKeyEvent* event)
{
    // The main Enter key counts only without modifiers. The keypad's Enter carries the keypad
    // modifier by itself, so that one is masked out before the comparison; Ctrl with either key
    // goes on to the base class.
    const bool enter = (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) ||
                       (event->key() == Qt::Key_Enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
    if (enter && qobject_cast<QPushButton*>(focusWidget()) == nullptr) {
        // Enter while no push button has the focus is the dialog's OK.
        accept();
        return;
    }
    // Escape goes on to QDialog, which calls reject, so it passes the same check as the close box.
    QDialog::keyPressEvent(event);
}

void CorletteDialog::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_systemMenu != nullptr && !m_systemMenu->isEmpty()) {
        m_systemMenu->exec(event->globalPos());
    }
}

// ---- DialogControls ----

void CorletteDialog::SetText(int id, const std::u16string& textIn)
{
    // The text is converted first and captured by value, so the lambda holds its own copy and does
    // not depend on the caller's string. This pattern recurs in the methods below. An id without a
    // control is ignored, and queries such as Text or ComboCount then answer with an empty text or
    // 0.
    const QString text = QString::fromStdU16String(textIn);
    m_caller.CallVoid([this, id, text] {
        if (QWidget* control = Control(id)) {
            SetControlText(control, text);
        }
    });
}

std::u16string CorletteDialog::Text(int id)
{
    return m_caller
        .Call(
            [this, id] {
                QWidget* control = Control(id);
                return control != nullptr ? ControlText(control) : QString();
            },
            QString())
        .toStdU16String();
}

void CorletteDialog::Enable(int id, bool enabled)
{
    m_caller.CallVoid([this, id, enabled] {
        if (QWidget* control = Control(id)) {
            control->setEnabled(enabled);
        }
    });
}

bool CorletteDialog::IsEnabled(int id)
{
    return m_caller.Call(
        [this, id] {
            QWidget* control = Control(id);
            // Measured only up to the client widget: the control's own state and that of parents
            // below the client count, a disabled window does not.
            return control != nullptr && control->isEnabledTo(m_client);
        },
        false);
}

void CorletteDialog::Show(int id, bool visible)
{
    m_caller.CallVoid([this, id, visible] {
        if (QWidget* control = Control(id)) {
            control->setVisible(visible);
        }
    });
}

bool CorletteDialog::IsVisible(int id)
{
    return m_caller.Call(
        [this, id] {
            QWidget* control = Control(id);
            // Asks for the control's own state, not whether it is on the screen. A control
            // switched on with Show counts as visible even while the dialog itself is not shown
            // yet, as during OnInitDialog.
            return control != nullptr && !control->isHidden();
        },
        false);
}

void CorletteDialog::SetFocus(int id)
{
    m_caller.CallVoid([this, id] {
        if (QWidget* control = Control(id)) {
            control->setFocus(Qt::OtherFocusReason);
        }
    });
}

void CorletteDialog::ComboReset(int id)
{
    m_caller.CallVoid([this, id] {
        if (auto* combo = qobject_cast<QComboBox*>(Control(id))) {
            combo->clear();
        }
    });
}

int CorletteDialog::ComboAdd(int id, const std::u16string& textIn)
{
    const QString text = QString::fromStdU16String(textIn);
    return m_caller.Call(
        [this, id, text] {
            auto* combo = qobject_cast<QComboBox*>(Control(id));
            if (combo == nullptr) {
                return -1;
            }
            // Qt selects the first row added to an empty box by itself: after ComboReset the
            // selection is -1, and the first row added makes it 0 without a ComboSelect. Rows are
            // appended, so the last index is the new row's.
            combo->addItem(text);
            return combo->count() - 1;
        },
        -1);
}

int CorletteDialog::ComboCount(int id)
{
    return m_caller.Call(
        [this, id] {
            auto* combo = qobject_cast<QComboBox*>(Control(id));
            return combo != nullptr ? combo->count() : 0;
        },
        0);
}

std::u16string CorletteDialog::ComboRowText(int id, int row)
{
    return m_caller
        .Call(
            [this, id, row] {
                auto* combo = qobject_cast<QComboBox*>(Control(id));
                return combo != nullptr && row >= 0 && row < combo->count() ? combo->itemText(row)
                                                                            : QString();
            },
            QString())
        .toStdU16String();
}

int CorletteDialog::WindowComboSelection(int id)
{
    return m_caller.Call(
        [this, id] {
            auto* combo = qobject_cast<QComboBox*>(Control(id));
            return combo != nullptr ? combo->currentIndex() : -1;
        },
        -1);
}

bool CorletteDialog::ComboSelect(int id, int row)
{
    return m_caller.Call(
        [this, id, row] {
            auto* combo = qobject_cast<QComboBox*>(Control(id));
            if (combo == nullptr) {
                return false;
            }
            if (row >= 0 && row < combo->count()) {
                combo->setCurrentIndex(row);
                return true;
            }
            // A row outside the list clears the selection, but only -1 asks for that and succeeds.
            // With five rows, 4 is selected and gives true, 5 clears and gives false, -1 clears
            // and gives true.
            combo->setCurrentIndex(-1);
            return row == -1;
        },
        false);
}

void CorletteDialog::PaintProgress(const ProgressNumbers& numbers)
{
    // The bar keeps the position itself: Qt's bar ignores values outside its range and shows a busy
    // indicator for an empty range.
    m_progressBar->setRange(numbers.low, std::max(numbers.high, numbers.low + 1));
    m_progressBar->setValue(numbers.pos);
}

void CorletteDialog::PostProgressRefresh()
{
    QMetaObject::invokeMethod(this, [this] { ProgressRefreshArrived(); }, Qt::QueuedConnection);
}

MessageResult CorletteDialog::MessageBox(const std::u16string& textIn, const std::u16string& captionIn,
                                         MessageButtons buttons, MessageIcon icon)
{
    const QString text = QString::fromStdU16String(textIn);
    const QString caption = QString::fromStdU16String(captionIn);
    return m_caller.Call(
        [this, text, caption, buttons, icon] {
            QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
            switch (icon) {
            case MessageIcon::None: shownIcon = QMessageBox::NoIcon; break;
            case MessageIcon::Information: shownIcon = QMessageBox::Information; break;
            case MessageIcon::Exclamation: shownIcon = QMessageBox::Warning; break;
            case MessageIcon::Hand: shownIcon = QMessageBox::Critical; break;
            }
            const QMessageBox::StandardButtons shownButtons =
                buttons == MessageButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
            QMessageBox box(shownIcon, caption.isEmpty() ? QCoreApplication::applicationName() : caption, text,
                            shownButtons, this);
            // Plain text keeps Qt from reading a path or device reply that looks like markup as
            // rich text.
            box.setTextFormat(Qt::PlainText);
            box.setDefaultButton(QMessageBox::Ok);
            box.exec();
            // Everything but the OK button counts as Cancel, such as closing the compatibility
            // question with Escape.
            return box.clickedButton() == box.button(QMessageBox::Ok) ? MessageResult::Ok : MessageResult::Cancel;
        },
        MessageResult::Cancel);
}

std::u16string CorletteDialog::ChooseFile(const FileDialogRequest& request)
{
    const QString filter = QString::fromStdU16String(request.filter);
    const QString defaultExtension = QString::fromStdU16String(request.defaultExtension);
    return m_caller.Call(
        [this, save = request.save, filter, defaultExtension] {
            QFileDialog dialog(this);
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
            // The filter comes in the Windows form, texts and patterns separated by bars, and is
            // turned into the list that Qt expects.
            dialog.setNameFilters(NameFiltersFromWindowsFilter(filter));
            // Only a name typed for a new file gets the default extension; an open dialog takes the file the
            // user picked as it is, also one without a dot in its name.
            if (save) {
                dialog.setDefaultSuffix(defaultExtension);
            }
            // A cancelled dialog gives an empty string, so callers have to take an empty path as
            // no choice made.
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
                return std::u16string();
            }
            return dialog.selectedFiles().constFirst().toStdU16String();
        },
        std::u16string());
}

bool CorletteDialog::RunAboutBox(const std::u16string& deviceTextIn)
{
    const QString deviceText = QString::fromStdU16String(deviceTextIn);
    return m_caller.Call(
        [this, deviceText] {
            AboutBox about(this, deviceText);
            // True only when the box was closed with its OK button, which InfoDialog connects to
            // accept; the close box gives false.
            return about.exec() == QDialog::Accepted;
        },
        false);
}

int CorletteDialog::ControlWidth(int id)
{
    return m_caller.Call(
        [this, id] {
            QWidget* control = Control(id);
            return control != nullptr ? control->width() : 0;
        },
        0);
}

int CorletteDialog::TextWidth(int id, const std::u16string& textIn)
{
    const QString text = QString::fromStdU16String(textIn);
    return m_caller.Call(
        [this, id, text] {
            QWidget* control = Control(id);
            // The width in pixels on one line, in the control's own font. Without such a control
            // the dialog's font is used, whereas ControlWidth answers 0.
            return QFontMetrics(control != nullptr ? control->font() : font()).horizontalAdvance(text);
        },
        0);
}

void CorletteDialog::CheckLanguageItem(int index)
{
    m_caller.CallVoid([this, index] {
        if (QAction* action = LanguageAction(index)) {
            // Checking an item from the program does not emit triggered, so the controller's
            // language handler is not run again by this. The exclusive group unchecks the other
            // item.
            action->setChecked(true);
        }
    });
}

void CorletteDialog::StartTimer(int id, int periodMs)
{
    m_caller.CallVoid([this, id, periodMs] {
        if (IsClosing()) {
            return;
        }
        QTimer*& timer = m_timers[id];
        if (timer == nullptr) {
            timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this, id] { OnTick(id); });
        }
        timer->start(periodMs);
        TimerStarted();
    });
}

void CorletteDialog::Wait(std::chrono::milliseconds duration)
{
    if (!m_caller.OnContextThread()) {
        std::this_thread::sleep_for(duration);
        return;
    }
    // Paints and serves the workers' calls, but takes no input from the user and runs no timer tick
    // meanwhile.
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    const TickPause pause(*this);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// With an exit handler set, the process does not have to end here and control can return to the
// caller. Otherwise the output streams are flushed first, as _Exit need not write out their
// buffers.
void CorletteDialog::ExitProcess(int code)
{
    if (m_exitHandler) {
        m_exitHandler(code);
        return;
    }
    // Ends at once, as the process does on Quit: no destructors, no joining of workers.
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace corlette
