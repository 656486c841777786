#pragma once

#include <functional>
#include <map>
#include <string>

#include "larkspan/cli/device_list.h"
#include "larkspan/engine/larkspan_ui.h"

namespace larkspan::cli {

/// The window's part for one device of a command-line run: the fields hold the device's address, login and
/// password, the file choice is the file of the run and the confirmation is always yes. The boxes show
/// nothing: the exchanges' outcome tells the device's result.
class TerminalDeviceUi : public LarkspanUi {
public:
    using ProgressCallback = std::function<void(size_t bytesDone, size_t bytesTotal)>;

    TerminalDeviceUi(const DeviceTarget& target, const std::u16string& password, const std::u16string& file,
                     ProgressCallback onProgress);
    ~TerminalDeviceUi() override;
    TerminalDeviceUi(const TerminalDeviceUi&) = delete;
    TerminalDeviceUi& operator=(const TerminalDeviceUi&) = delete;

    void showBox(BoxKind kind, const std::u16string& text) override;
    bool confirmUpload(const std::u16string& text) override;
    std::u16string fieldText(int id) override;
    void setFieldText(int id, const std::u16string& text) override;
    void setCaption(int id, const std::u16string& text) override;
    std::optional<std::u16string> chooseUploadFile() override;
    std::optional<std::u16string> chooseDownloadFile() override;
    void pump(bool repaint) override;
    void restart() override;
    bool stopRequested() override;
    void transferProgress(size_t bytesDone, size_t bytesTotal) override;

    size_t bytesDone() const { return m_bytesDone; }
    int pages() const { return m_pages; }

private:
    std::map<int, std::u16string> m_fields;
    std::u16string m_file;
    ProgressCallback m_onProgress;
    size_t m_bytesDone = 0;
    int m_pages = 0;
};

}  // namespace larkspan::cli
