#include "larkspan/qt/larkspan_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>

#include "larkspan/engine/window_layout.h"
#include "platform/text/text.h"

namespace larkspan {

namespace {

/// Height of a one-line control: a field, a button, the closed language box.
constexpr int kFieldRowHeight = 20;
/// At most one repaint per screen frame while a transfer runs.
constexpr qint64 kFrameMilliseconds = 16;
/// How long the word about a refused command stays in the status bar.
constexpr int kBusyNoticeMilliseconds = 5000;

/// The language box: only a choice from its list switches the language; Return in its edit field does not.
class LanguageBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // True just while a Return key press is being handled, so a slot called from within that
    // handling can tell it from a choice in the list.
    bool typedReturn() const { return m_typedReturn; }

protected:
    // Return in an editable box also emits activated(), from inside the base call. The flag is
    // therefore set before that call and cleared after it.
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        m_typedReturn = isReturn;
        QComboBox::keyPressEvent(event);
        // Without the reset, a later choice with the mouse would be taken for a typed Return and
        // ignored.
        m_typedReturn = false;
    }

private:
    bool m_typedReturn = false;
};

/// While the user answers a box during an exchange, the pointer is the normal one again.
class UserCursor {
public:
    // Takes the busy cursor off Qt's stack of override cursors; the destructor puts one back.
    // Outside an exchange there is none to take off, so nothing is done.
    explicit UserCursor(bool busy) : m_busy(busy)
    {
        if (m_busy) {
            QApplication::restoreOverrideCursor();
        }
    }
    ~UserCursor()
    {
        if (m_busy) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
        }
    }
    // A copy would run the destructor twice and leave one busy cursor too many on the stack.
    UserCursor(const UserCursor&) = delete;
    UserCursor& operator=(const UserCursor&) = delete;

private:
    // The state at construction, kept so that removing and restoring the cursor stay a matching
    // pair.
    bool m_busy;
};

// Qt takes the first family of the list that is installed. The size is set in pixels so that the
// text fits the 20-pixel rows whatever the screen's resolution.
QFont arialFont()
{
    QFont font(QString::fromUtf16(kFieldFontFace));
    // Arial where it is installed, else a face of about its width
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("DejaVu Sans Condensed")});
    // a character cell kFieldFontHeight pixels high: a 13-pixel em and the face's leading
    font.setPixelSize(kFieldFontHeight - 2);
    return font;
}

}  // namespace

LarkspanWindow::LarkspanWindow(LarkspanSettings& settings, DeviceSession& session, WindowServices& services,
                               std::ostream& diag, QWidget* parent)
    : QMainWindow(parent),
      m_settings(settings),
      m_services(services),
      m_language(settings.english() ? Language::English : Language::German),
      m_exchanges(session, settings, m_language, *this, diag),
      m_workflow(*this, session, settings, m_language, diag, exchangeRunner(m_exchanges),
                 [this] { pump(false); })
{
    setObjectName(QStringLiteral("Larkspan"));
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    buildMenus();
    buildControls();
    // the status bar under the controls tells why a command waits or is refused during an exchange
    statusBar()->setSizeGripEnabled(false);
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    m_sinceRepaint.start();
    if (!m_settings.writable) {
        settingsNotSaved();
    }
}

void LarkspanWindow::buildMenus()
{
    for (const MenuPopup& popup : menuPopups()) {
        QMenu* menu = menuBar()->addMenu(tr(popup.textNumber));
        for (const MenuItem& item : popup.items) {
            QAction* action = menu->addAction(tr(item.textNumber));
            const int id = item.id;
            action->setObjectName(QStringLiteral("id%1").arg(id));
            action->setData(id);
            connect(action, &QAction::triggered, this, [this, id] { m_workflow.command(id); });
        }
    }

    m_stopAction = new QAction(this);
    m_stopAction->setObjectName(QStringLiteral("stopTransfer"));
    m_stopAction->setShortcut(Qt::Key_Escape);
    m_stopAction->setShortcutContext(Qt::WindowShortcut);
    m_stopAction->setEnabled(false);
    connect(m_stopAction, &QAction::triggered, this, [this] { m_workflow.escape(); });
    addAction(m_stopAction);
}

void LarkspanWindow::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kClientWidth, kClientHeight);
    // the class brush: system colour 0 plus 1, the scroll-bar grey
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, QColor(200, 200, 200));
    client->setPalette(palette);
    client->setAutoFillBackground(true);
    setCentralWidget(client);

    const QFont guiFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const auto initialText = [this](const ControlPlace& place) {
        switch (place.initial) {
            case InitialText::TableText:
                return tr(place.textNumber);
            case InitialText::Host:
                return QString::fromUtf8(m_settings.host.c_str());
            case InitialText::PortText:
                return QString::fromUtf8(m_settings.portText.c_str());
            case InitialText::Login:
                return QString::fromUtf8(m_settings.login.c_str());
            case InitialText::Empty:
            case InitialText::LanguageRows:
                break;
        }
        return QString();
    };

    for (const ControlPlace& place : controlPlaces()) {
        const int id = place.id;
        QWidget* widget = nullptr;
        switch (place.kind) {
            case ControlKind::Label: {
                QString caption = initialText(place);
                caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                auto* label = new QLabel(caption, client);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setWordWrap(true);
                widget = label;
                break;
            }
            case ControlKind::Field:
            case ControlKind::PasswordField: {
                auto* field = new QLineEdit(initialText(place), client);
                if (place.kind == ControlKind::PasswordField) {
                    field->setEchoMode(QLineEdit::Password);
                }
                widget = field;
                break;
            }
            case ControlKind::LanguageBox: {
                auto* languageBox = new LanguageBox(client);
                languageBox->setEditable(true);
                languageBox->setInsertPolicy(QComboBox::NoInsert);
                for (const char16_t* row : kLanguageRows) {
                    languageBox->addItem(QString::fromUtf16(row));
                }
                languageBox->setCurrentIndex(m_settings.english() ? kEnglishRow : 0);
                m_languageBox = languageBox;
                widget = languageBox;
                break;
            }
            case ControlKind::Button: {
                auto* button = new QPushButton(initialText(place), client);
                button->setAutoDefault(false);
                connect(button, &QPushButton::clicked, this, [this, id] { m_workflow.command(id); });
                widget = button;
                break;
            }
        }
        widget->setObjectName(QStringLiteral("id%1").arg(id));
        // a closed drop-down list is one line high; the rest of its height is the list that opens below
        const int height = place.kind == ControlKind::LanguageBox ? kFieldRowHeight : place.height;
        widget->setGeometry(place.x, place.y, place.width, height);
        widget->setFont(place.font == ControlFont::Field ? arialFont() : guiFont);
        m_controls.insert(id, widget);
    }

    for (const int id : {kHostField, kPortField, kLoginField}) {
        auto* field = qobject_cast<QLineEdit*>(m_controls.value(id));
        connect(field, &QLineEdit::textChanged, this, [this, id](const QString& value) {
            m_workflow.fieldChanged(id, value.toUtf8().toStdString());
        });
    }
    auto* languageBox = static_cast<LanguageBox*>(m_languageBox);

    connect(languageBox, &QComboBox::activated, this, [this, languageBox](int index) {
        if (languageBox->typedReturn()) {
            return;
        }
        const LanguageSwitch result =
            m_workflow.chooseLanguage(languageBox->itemText(index) == QStringLiteral("English"));
        if (result == LanguageSwitch::Switched) {
            return;
        }
        // the window stays in the language in use
        const QSignalBlocker block(languageBox);
        languageBox->setCurrentIndex(m_language == Language::English ? kEnglishRow : 0);
        if (result == LanguageSwitch::NotSaved) {
            settingsNotSaved();
        }
    });
}

// Reads the images of the icon file in turn and keeps the first of 32 and of 16 pixels, plus the
// largest as a source for scaling. A missing size is reported in a box, and the window takes
// whatever icon is left.
void LarkspanWindow::loadIcons(const QString& iconFile)
{
    QPixmap big;
    QPixmap small;
    QImage largest;
    QImageReader reader(iconFile);
    // Some formats report 0 when they cannot tell the count; one read is tried even then.
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        // The reader already stands at the first image, so a jump is needed from the second on. A
        // failed jump or read ends the loop with the images found so far.
        if (i > 0 && !reader.jumpToImage(i)) {
            break;
        }
        const QImage image = reader.read();
        if (image.isNull()) {
            break;
        }
        if (image.size() == QSize(32, 32) && big.isNull()) {
            big = QPixmap::fromImage(image);
        } else if (image.size() == QSize(16, 16) && small.isNull()) {
            small = QPixmap::fromImage(image);
        }
        // Compares areas; an empty image counts as 0, so the first readable one is taken.
        if (image.width() * image.height() > largest.width() * largest.height()) {
            largest = image;
        }
    }
    // a file without an image of the exact size still gives the icon, scaled from its largest image
    const auto scaled = [&largest](int side) {
        return QPixmap::fromImage(
            largest.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    };
    if (big.isNull() && !largest.isNull()) {
        big = scaled(32);
    }
    if (small.isNull() && !largest.isNull()) {
        small = scaled(16);
    }
    if (big.isNull()) {
        showBox(BoxKind::Error, u"Could not load large icon!");
    }
    if (small.isNull()) {
        showBox(BoxKind::Error, u"Could not load small icon!");
    }
    if (big.isNull() && small.isNull()) {
        return;
    }
    QIcon icon;
    if (!big.isNull()) {
        icon.addPixmap(big);
    }
    if (!small.isNull()) {
        icon.addPixmap(small);
    }
    setWindowIcon(icon);
}

void LarkspanWindow::showAbout()
{
    if (!m_services.showAbout(this)) {
        showBox(BoxKind::Notion, QString::fromLatin1(kWindowTitle).toStdU16String());
    }
}

void LarkspanWindow::exchangeRunning(bool running, bool fieldsInUse)
{
    if (running) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
        statusBar()->clearMessage();
    }
    // the login waits on the device as a transfer does: Esc stops either
    m_stopAction->setEnabled(running);
    for (const int id : {kHostField, kPortField, kLoginField, kPasswordField}) {
        if (auto* field = qobject_cast<QLineEdit*>(m_controls.value(id))) {
            field->setReadOnly(fieldsInUse);
        }
    }
    if (running) {
        m_sinceRepaint.restart();
    }
}

bool LarkspanWindow::askYesNo(const std::u16string& question)
{
    const UserCursor cursor(m_workflow.busy());
    return m_services.askYesNo(this, QString::fromStdU16String(question));
}

void LarkspanWindow::refuse(const std::u16string& notice)
{
    m_services.beep();
    statusBar()->showMessage(QString::fromStdU16String(notice), kBusyNoticeMilliseconds);
}

void LarkspanWindow::settingsNotSaved()
{
    // said once; it stays, and a word about a refused command covers it only for a while
    if (m_settingsNotice == nullptr) {
        m_settingsNotice = new QLabel(statusBar());
        m_settingsNotice->setObjectName(QStringLiteral("settingsNotice"));
        statusBar()->addWidget(m_settingsNotice, 1);
    }
    const std::u8string path = m_settings.settingsPath.u8string();
    m_settingsNotice->setText(
        QString::fromStdU16String(fillText(kSettingsNotSavedText.In(m_language),
                                           {platform::Utf8ToUtf16(std::string(path.begin(), path.end()))})));
}

void LarkspanWindow::startNewInstance()
{
    // our own executable by its absolute path, in the start directory, where the same rule finds the same
    // settings; never a program found by a relative name
    const std::u8string dir = m_settings.startDir.u8string();
    const QString startDir = QString::fromUtf8(reinterpret_cast<const char*>(dir.data()),
                                               static_cast<qsizetype>(dir.size()));
    m_services.startProgram(QCoreApplication::applicationFilePath(), startDir);
}

void LarkspanWindow::restart()
{
    m_workflow.restart();
}

void LarkspanWindow::closeEvent(QCloseEvent* event)
{
    if (!m_workflow.closeRequested()) {
        // the running exchange ends first, at once when the user stops it
        event->ignore();
        return;
    }
    event->accept();
}

// Puts held-back captions on their buttons. Ids that belong to no button are skipped and dropped
// with the rest.
void LarkspanWindow::flushCaptions()
{
    for (auto it = m_pendingCaptions.cbegin(); it != m_pendingCaptions.cend(); ++it) {
        if (auto* button = qobject_cast<QPushButton*>(m_controls.value(it.key()))) {
            button->setText(it.value());
        }
    }
    m_pendingCaptions.clear();
}

void LarkspanWindow::showBox(BoxKind kind, const std::u16string& text)
{
    flushCaptions();
    const UserCursor cursor(m_workflow.busy());
    m_services.messageBox(this, kind, QString::fromStdU16String(text));
}

bool LarkspanWindow::confirmUpload(const std::u16string& text)
{
    flushCaptions();
    const UserCursor cursor(m_workflow.busy());
    return m_services.confirm(this, QString::fromStdU16String(text));
}

// An unknown id, or one that is no edit field, gives an empty text, which a caller cannot tell
// from an empty field.
std::u16string LarkspanWindow::fieldText(int id)
{
    if (auto* field = qobject_cast<QLineEdit*>(m_controls.value(id))) {
        return field->text().toStdU16String();
    }
    return {};
}

// For the host, port and login this also emits textChanged, so settings and session follow as if
// the user had typed the text.
void LarkspanWindow::setFieldText(int id, const std::u16string& text)
{
    if (auto* field = qobject_cast<QLineEdit*>(m_controls.value(id))) {
        field->setText(QString::fromStdU16String(text));
    }
}

void LarkspanWindow::setCaption(int id, const std::u16string& text)
{
    const QString caption = QString::fromStdU16String(text);
    if (m_workflow.busy()) {
        m_pendingCaptions.insert(id, caption);
        return;
    }
    if (auto* button = qobject_cast<QPushButton*>(m_controls.value(id))) {
        button->setText(caption);
    }
}

std::optional<std::u16string> LarkspanWindow::chooseUploadFile()
{
    flushCaptions();
    const UserCursor cursor(m_workflow.busy());
    const std::optional<QString> path = m_services.openFile(this, m_lastUploadPath);
    if (!path) {
        return std::nullopt;
    }
    m_lastUploadPath = *path;
    return path->toStdU16String();
}

std::optional<std::u16string> LarkspanWindow::chooseDownloadFile()
{
    flushCaptions();
    const UserCursor cursor(m_workflow.busy());
    const std::optional<QString> path = m_services.saveFile(this, m_lastDownloadPath);
    if (!path) {
        return std::nullopt;
    }
    m_lastDownloadPath = *path;
    return path->toStdU16String();
}

// Handles waiting events, user input included, so commands can start in here while an exchange is
// under way. With `repaint` it also draws, at most once per frame.
void LarkspanWindow::pump(bool repaint)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (repaint && m_sinceRepaint.elapsed() >= kFrameMilliseconds) {
        flushCaptions();
        // Paints at once instead of queueing an update, so progress shows even if the exchange
        // does not come back here for a while.
        QWidget::repaint();
        m_sinceRepaint.restart();
    }
}

}  // namespace larkspan
