#pragma once

#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "larkspan/cli/device_list.h"
#include "larkspan/engine/larkspan_ui.h"

namespace larkspan::cli {

/// The window's part for one device of a command-line run: the fields hold the device's address, login and
/// password, the file choice is the file of the run, the confirmation is always yes, and what a box would
/// say is kept to decide the device's result.
class TerminalDeviceUi : public LarkspanUi {
public:
    using ProgressCallback = std::function<void(size_t bytesDone, size_t bytesTotal)>;

    TerminalDeviceUi(const DeviceTarget& target, const QString& password, const QString& file,
                     ProgressCallback onProgress);

    void showBox(BoxKind kind, const QString& text) override;
    bool confirmUpload(const QString& text) override;
    QString fieldText(int id) override;
    void setFieldText(int id, const QString& text) override;
    void setCaption(int id, const QString& text) override;
    std::optional<QString> chooseUploadFile() override;
    std::optional<QString> chooseDownloadFile() override;
    void pump(bool repaint) override;
    void restart() override;
    bool stopRequested() override;
    void transferProgress(size_t bytesDone, size_t bytesTotal) override;

    /// The first "Error" box's text; empty when none was shown.
    QString firstError() const { return m_errors.empty() ? QString() : m_errors.front(); }
    int notionBoxes() const { return m_notionBoxes; }
    bool restartRequested() const { return m_restartRequested; }
    size_t bytesDone() const { return m_bytesDone; }
    int pages() const { return m_pages; }

private:
    std::map<int, QString> m_fields;
    QString m_file;
    ProgressCallback m_onProgress;
    std::vector<QString> m_errors;
    int m_notionBoxes = 0;
    bool m_restartRequested = false;
    size_t m_bytesDone = 0;
    int m_pages = 0;
};

}  // namespace larkspan::cli
