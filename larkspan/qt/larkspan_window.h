#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <ostream>

#include "larkspan/engine/device_session.h"
#include "larkspan/engine/larkspan_exchanges.h"
#include "larkspan/engine/larkspan_settings.h"
#include "larkspan/engine/larkspan_ui.h"
#include "larkspan/engine/text_table.h"
#include "larkspan/engine/window_workflow.h"
#include "larkspan/qt/window_services.h"

class QComboBox;
class QLabel;

namespace larkspan {

/// The main window: fields, language box, buttons and menus at their fixed places; it runs every command and
/// serves the exchanges with the device.
class LarkspanWindow : public QMainWindow, public LarkspanUi, private WorkflowWindow {
    Q_OBJECT
public:
    LarkspanWindow(LarkspanSettings& settings, DeviceSession& session, WindowServices& services,
                   std::ostream& diag, QWidget* parent = nullptr);

    /// Sets the big (32 x 32) and small (16 x 16) icon from `iconFile`, scaled from its largest image where
    /// it has none of that size; a file without any image is reported in a box per icon.
    void loadIcons(const QString& iconFile);

    QWidget* control(int id) const { return m_controls.value(id); }
    Language language() const { return m_language; }
    LarkspanExchanges& exchanges() { return m_exchanges; }
    bool exchangeRunning() const { return m_workflow.busy(); }

    // LarkspanUi
    void showBox(BoxKind kind, const std::u16string& text) override;
    bool confirmUpload(const std::u16string& text) override;
    std::u16string fieldText(int id) override;
    void setFieldText(int id, const std::u16string& text) override;
    void setCaption(int id, const std::u16string& text) override;
    std::optional<std::u16string> chooseUploadFile() override;
    std::optional<std::u16string> chooseDownloadFile() override;
    void pump(bool repaint) override;
    void restart() override;
    bool stopRequested() override { return m_workflow.stopRequested(); }
    void settingsNotSaved() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // WorkflowWindow
    void exchangeRunning(bool running, bool fieldsInUse) override;
    bool askYesNo(const std::u16string& question) override;
    void refuse(const std::u16string& notice) override;
    void flushCaptions() override;
    void showAbout() override;
    void startNewInstance() override;
    void closeWindow() override { close(); }
    void closeFromMenu() override { close(); }
    void exitProgram() override { m_services.quit(0); }

    void buildMenus();
    void buildControls();
    QString tr(TextNumber number) const { return QString::fromStdU16String(text(m_language, number)); }

    LarkspanSettings& m_settings;
    WindowServices& m_services;
    Language m_language;
    LarkspanExchanges m_exchanges;
    WindowWorkflow m_workflow;
    QHash<int, QWidget*> m_controls;
    QComboBox* m_languageBox = nullptr;
    /// The standing notice in the status bar that the settings are not saved; made when first needed.
    QLabel* m_settingsNotice = nullptr;
    /// Esc while a transfer runs.
    QAction* m_stopAction = nullptr;
    /// Captions set during an exchange wait here for the next frame.
    QHash<int, QString> m_pendingCaptions;
    QElapsedTimer m_sinceRepaint;
    QString m_lastUploadPath;
    QString m_lastDownloadPath = QStringLiteral(".qvconf");
};

}  // namespace larkspan
