#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "larkspan/engine/device_session.h"
#include "larkspan/engine/exchange_outcome.h"
#include "larkspan/engine/larkspan_settings.h"
#include "larkspan/engine/larkspan_ui.h"
#include "larkspan/engine/text_table.h"

namespace larkspan {

/// Sizes of the configuration download.
struct DownloadLimits {
    /// Bytes of one EEPROM page of the device: the stream of pages is cut into records of this size. Each
    /// page must arrive whole within the reply bound.
    size_t pageSize = 128;
    /// The image starts this large and grows as pages arrive ...
    size_t initialImageBytes = 65536;
    /// ... up to this bound; a larger configuration is not saved and the user is told.
    size_t maxImageBytes = 4u * 1024u * 1024u;
};

/// The login, disconnect, upload and download exchanges with the device, run on the window's thread.
class LarkspanExchanges {
public:
    LarkspanExchanges(DeviceSession& session, LarkspanSettings& settings, Language language, LarkspanUi& ui,
                      std::ostream& diag);
    LarkspanExchanges(const LarkspanExchanges&) = delete;
    LarkspanExchanges& operator=(const LarkspanExchanges&) = delete;

    void setDownloadLimits(const DownloadLimits& limits) { m_limits = limits; }
    /// The upload file's bytes, read once by the caller for many devices: the upload sends these instead of
    /// opening and reading the file it is given (whose name still decides the mode).
    void setUploadImage(std::shared_ptr<const std::vector<char>> image) { m_uploadImage = std::move(image); }

    /// Connect command: login while unconnected, disconnect while connected.
    ExchangeOutcome connectCommand();
    /// Upload command.
    ExchangeOutcome upload();
    /// Download command.
    ExchangeOutcome download();

    /// True once an exchange has asked for the program's restart.
    bool restartRequested() const { return m_restartRequested; }

private:
    ExchangeOutcome login();
    ExchangeOutcome disconnect();
    void restart();
    /// The common end of a transfer; with `failureText` an "Error" box says what went wrong instead of
    /// text 26.
    void endStep(const std::u16string& fileName, int captionId, TextNumber captionText,
                 const std::u16string& failureText = {});
    /// The "Error" box text of a broken transfer: the headline, then the file (an upload's path, or that a
    /// download left its target as it was), then that the connection was closed; slots for endStep.
    std::u16string transferFailure(std::u16string_view headline, bool download) const;
    std::u16string transferFailure(const platform::Bilingual& headline, bool download) const
    {
        return transferFailure(headline.In(m_language), download);
    }
    /// Shows a box and keeps its text for the outcome.
    void showBox(BoxKind kind, const std::u16string& text);
    /// Tells the window of a page and keeps the bytes for the outcome.
    void progress(size_t bytesDone, size_t bytesTotal);
    /// The outcome of the running command with `result`; `cause` as the session learned it.
    ExchangeOutcome finish(ExchangeResult result, LinkFailure cause);
    ExchangeOutcome finish(ExchangeResult result) { return finish(result, m_session.lastFailure()); }
    /// The headline for a receive that brought no message.
    static const platform::Bilingual& receiveFailure(int result);
    /// While a transfer runs, every wait of the session asks the window whether the user wants to stop.
    class StopWatch;
    /// The box of a connection set-up that failed with `setup` (DeviceSession::connectDevice, 1 to 4).
    static TextNumber setupFailureText(int setup);
    void showText(BoxKind kind, TextNumber number);
    std::u16string tr(TextNumber number) const { return text(m_language, number); }
    std::u16string hostText() const;
    std::u16string portNumberText() const;
    /// The last message of the device as a text.
    std::u16string rxText() const;
    void diagf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    DeviceSession& m_session;
    LarkspanSettings& m_settings;
    Language m_language;
    LarkspanUi& m_ui;
    std::ostream& m_diag;
    DownloadLimits m_limits;
    std::shared_ptr<const std::vector<char>> m_uploadImage;
    bool m_restartRequested = false;
    /// The path last chosen for an upload in this run.
    std::u16string m_uploadPath;
    std::string m_line;
    /// What the running command has come to so far.
    ExchangeOutcome m_outcome;
};

}  // namespace larkspan
