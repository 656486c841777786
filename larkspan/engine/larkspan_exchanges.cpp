#include "larkspan/engine/larkspan_exchanges.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "larkspan/engine/backup_pages.h"
#include "platform/files/files.h"
#include "platform/files/file_access.h"
#include "platform/files/path_text.h"
#include "platform/files/readable_file.h"
#include "platform/process/secret_memory.h"
#include "platform/text/text.h"

namespace larkspan {

namespace {

/// Requests for the login answered before a further one counts as an unexpected answer.
constexpr int kMaxLoginRequests = 8;


std::u16string number(long long value)
{
    return platform::NumberText(value);
}

std::string pathBytes(std::u16string_view path)
{
    return platform::Utf16ToUtf8(path);
}

/// True when `path` names something other than a regular file (a FIFO, a device, a directory). Opening such a
/// thing may wait without end, so it is looked at, never opened.
bool isSomethingElseThanAFile(const std::string& path)
{
    return platform::CheckRegularFile(path) == platform::FileError::NotARegularFile;
}

/// The folder that holds `path`, as an absolute path without "." or "..".
std::string absoluteFolder(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::path full = std::filesystem::absolute(platform::PathFromUtf8(path), ignored);
    full = full.lexically_normal();
    if (!full.has_filename()) {
        full = full.parent_path();
    }
    return platform::Utf8FromPath(full.parent_path());
}

/// True when the folder of `path` is there but takes no new file from this user: the backup is written
/// beside its target first, so such a folder cannot hold one.
bool folderTakesNoNewFile(const std::string& path)
{
    return platform::FolderTakesNewFile(absoluteFolder(path)) == platform::Access::Denied;
}

}  // namespace

class LarkspanExchanges::StopWatch {
public:
    explicit StopWatch(LarkspanExchanges& exchanges) : m_session(exchanges.m_session)
    {
        m_session.setStopCheck([&ui = exchanges.m_ui] { return ui.stopRequested(); });
    }
    ~StopWatch() { m_session.setStopCheck({}); }
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

private:
    DeviceSession& m_session;
};

LarkspanExchanges::LarkspanExchanges(DeviceSession& session, LarkspanSettings& settings, Language language,
                                     LarkspanUi& ui, std::ostream& diag)
    : m_session(session), m_settings(settings), m_language(language), m_ui(ui), m_diag(diag)
{
}

void LarkspanExchanges::diagf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    char small[512];
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        m_diag.write(small, length);
    } else {
        m_line.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(m_line.data(), m_line.size(), format, again);
        m_diag.write(m_line.data(), length);
    }
    va_end(again);
}

TextNumber LarkspanExchanges::setupFailureText(int setup)
{
    switch (setup) {
        case 1:
            return kSocketStartFailedText;
        case 2:
            return kSocketSetupFailedText;
        case 3:
            return kHostNotFoundText;
        default:
            return kUnreachableText;
    }
}

void LarkspanExchanges::showText(BoxKind kind, TextNumber number)
{
    showBox(kind, tr(number));
}

void LarkspanExchanges::showBox(BoxKind kind, const std::u16string& text)
{
    m_outcome.boxText = text;
    m_outcome.boxKind = kind;
    m_ui.showBox(kind, text);
}

void LarkspanExchanges::progress(size_t bytesDone, size_t bytesTotal)
{
    m_outcome.bytes = bytesDone;
    m_ui.transferProgress(bytesDone, bytesTotal);
}

ExchangeOutcome LarkspanExchanges::finish(ExchangeResult result, LinkFailure cause)
{
    m_outcome.result = result;
    // a stop between two waits finds the link as the last wait left it: what ended the command is the stop
    m_outcome.cause = result == ExchangeResult::Done      ? LinkFailure::None
                      : result == ExchangeResult::Stopped ? LinkFailure::Stopped
                                                          : cause;
    return m_outcome;
}

std::u16string LarkspanExchanges::hostText() const
{
    return platform::Utf8ToUtf16(m_session.host());
}

std::u16string LarkspanExchanges::portNumberText() const
{
    return number(m_session.portNumber());
}

std::u16string LarkspanExchanges::rxText() const
{
    return platform::Windows1252ToUtf16(m_session.rxText());
}

std::u16string LarkspanExchanges::transferFailure(std::u16string_view headline, bool download) const
{
    std::u16string failure(headline);
    failure += u'\n';
    failure += (download ? kFileKeptText : kFileLineText).In(m_language);
    failure += u'\n';
    failure += kClosedAgainText.In(m_language);
    return failure;
}

const platform::Bilingual& LarkspanExchanges::receiveFailure(int result)
{
    switch (result) {
        case kReceiveStopped:
            return kTransferStoppedText;
        case kReceiveTimedOut:
            return kDeviceTooSlowText;
        default:
            return kConnectionBrokenText;
    }
}

void LarkspanExchanges::restart()
{
    m_session.closeDevice();
    m_restartRequested = true;
    m_ui.restart();
}

ExchangeOutcome LarkspanExchanges::connectCommand()
{
    m_outcome = {};
    return m_session.connected == 0 ? login() : disconnect();
}

ExchangeOutcome LarkspanExchanges::login()
{
    const std::u16string login = m_ui.fieldText(kLoginField);
    // every copy of the password this exchange makes is wiped on the way out, whatever the outcome
    std::u16string password = m_ui.fieldText(kPasswordField);
    const platform::WipedOnExit wipePassword(password);
    struct PasswordForgotten {
        DeviceSession& session;
        ~PasswordForgotten() { session.forgetPassword(); }
    } const passwordForgotten{m_session};
    // the device knows its code page only; a character outside it would never match there
    for (const auto& [value, label] : {std::pair<const std::u16string*, TextNumber>{&login, kLoginLabelText},
                                       {&password, kPasswordLabelText}}) {
        platform::Windows1252Result onWire = platform::Utf16ToWindows1252(*value);
        const bool ok = onWire.Ok();
        platform::WipeText(onWire.bytes);
        if (!ok) {
            showBox(BoxKind::Error, fillText(kCharacterNotInCodePageText.In(m_language), {tr(label)}));
            return finish(ExchangeResult::Failed, LinkFailure::None);
        }
    }
    m_session.setHost(pathBytes(m_ui.fieldText(kHostField)));
    m_session.setPortText(pathBytes(m_ui.fieldText(kPortField)));
    m_session.setLogin(pathBytes(login));
    {
        std::string passwordBytes = pathBytes(password);
        m_session.setPassword(passwordBytes);
        platform::WipeText(passwordBytes);
    }

    // the user may stop the look-up, the connect and the login rounds as a transfer
    const StopWatch stopWatch(*this);
    const auto stopped = [&] {
        m_session.closeDevice();
        showBox(BoxKind::Error, std::u16string(kLoginStoppedText.In(m_language)));
        return finish(ExchangeResult::Stopped);
    };
    const int setup = m_session.connectDevice();
    if (setup == kReceiveStopped) {
        return stopped();
    }
    if (setup != 0) {
        m_session.closeDevice();
        showText(BoxKind::Error, setupFailureText(setup));
        return finish(setup == kReceiveStopped ? ExchangeResult::Stopped : ExchangeResult::Failed);
    }

    std::string credentials = m_session.credentials();
    const platform::WipedOnExit wipeCredentials(credentials);
    const std::string expected = std::string(kAuthorizedPrefix) + m_session.loginOnWire();
    int n = 0;
    // the device speaks first; nothing is sent before its request, and every request is answered
    // A device that keeps asking does not take the login: after a few rounds its request counts as an
    // unexpected answer.
    for (int round = 0;; ++round) {
        m_ui.pump(false);
        // a device that keeps asking answers every wait at once: the stop is asked for in every round too
        if (m_ui.stopRequested()) {
            return stopped();
        }
        n = m_session.receiveText(m_session.timeouts().reply, {kRequestAuth, expected, kNotAuthorized});
        if (n == kReceiveStopped) {
            return stopped();
        }
        if (round < kMaxLoginRequests && n >= 1 &&
            leadsWithText(m_session.rxBuf.data(), static_cast<size_t>(n), kRequestAuth)) {
            m_session.sendText(credentials);
            continue;
        }
        break;
    }

    const std::string_view received(m_session.rxBuf.data(), n > 0 ? static_cast<size_t>(n) : 0);
    if (n >= 1 && received.substr(0, expected.size()) == expected) {
        m_session.connected = 1;
        m_ui.setCaption(kConnectButton, tr(kDisconnectCaption));
        m_ui.setFieldText(kMessageField, rxText());
        m_settings.host = m_session.host();
        m_settings.portText = m_session.portText();
        m_settings.login = m_session.login();
        if (!writeSettings(m_settings, m_diag) && !m_settings.readOnly) {
            m_ui.settingsNotSaved();
        }
        showText(BoxKind::Notion, kLoginDoneText);
        return finish(ExchangeResult::Done);
    }
    if (n >= 1 && leadsWithText(m_session.rxBuf.data(), static_cast<size_t>(n), kNotAuthorized)) {
        m_session.closeDevice();
        m_ui.setFieldText(kMessageField, platform::Utf8ToUtf16(kNotAuthorized));
        showText(BoxKind::Error, kLoginRejectedText);
        restart();
        return finish(ExchangeResult::Refused);
    }
    m_ui.setFieldText(kMessageField, n >= 1 ? rxText() : std::u16string());
    m_session.closeDevice();
    showText(BoxKind::Error, kUnexpectedText);
    restart();
    return finish(ExchangeResult::Failed);
}

ExchangeOutcome LarkspanExchanges::disconnect()
{
    m_session.connected = 0;
    m_ui.setCaption(kConnectButton, tr(kConnectCaption));
    m_ui.setFieldText(kMessageField, std::u16string());
    m_session.closeDevice();
    showBox(BoxKind::Notion, fillText(tr(kClosedText), {hostText(), portNumberText()}));
    return finish(ExchangeResult::Done);
}

void LarkspanExchanges::endStep(const std::u16string& fileName, int captionId, TextNumber captionText,
                                const std::u16string& failureText)
{
    m_session.closeDevice();
    m_ui.setCaption(kConnectButton, tr(kConnectCaption));
    const std::u16string host = hostText();
    const std::u16string port = portNumberText();
    if (failureText.empty()) {
        showBox(BoxKind::Notion, fillText(tr(kUploadedText), {fileName, host, port}));
    } else {
        showBox(BoxKind::Error, fillText(failureText, {fileName, host, port}));
    }
    m_ui.setFieldText(kFileField, std::u16string());
    m_ui.setCaption(captionId, tr(captionText));
}

ExchangeOutcome LarkspanExchanges::upload()
{
    m_outcome = {};
    if (m_session.connected == 0) {
        showText(BoxKind::Error, kNotConnectedText);
        return finish(ExchangeResult::Failed, LinkFailure::None);
    }
    const std::optional<std::u16string> chosen = m_ui.chooseUploadFile();
    if (!chosen) {
        return finish(ExchangeResult::Cancelled, LinkFailure::None);
    }
    const std::u16string path = *chosen;
    m_uploadPath = path;
    const std::string pathText = pathBytes(path);
    m_ui.setFieldText(kFileField, path);
    m_settings.dataPath = cutToLimit(pathText, kPathLimit);
    const auto fileProblem = [&](const platform::Bilingual& headline) {
        std::u16string problem(headline.In(m_language));
        problem += u'\n';
        problem += fillText(kFileLineText.In(m_language), {path});
        showBox(BoxKind::Error, problem);
        return finish(ExchangeResult::Failed, LinkFailure::None);
    };

    if (isSomethingElseThanAFile(pathText)) {
        return fileProblem(kNotARegularFileText);
    }
    // a FIFO put in its place after the look is not waited on; bytes read once for a fleet need no file
    platform::ReadableFile file;
    if (!m_uploadImage && file.Open(pathText) != platform::FileError::None) {
        showText(BoxKind::Error, kOpenFailedText);
        return finish(ExchangeResult::Failed, LinkFailure::None);
    }
    const long long size = m_uploadImage ? static_cast<long long>(m_uploadImage->size()) : file.Size();
    const std::u16string readFailed = transferFailure(kFileReadFailedText, false);
    if (size == 0) {
        // an empty image would leave the device with nothing after it dropped its old one
        return fileProblem(kEmptyUploadFileText);
    }
    const ConfirmCounts counts = confirmationCounts(pathText, size);
    if (!m_ui.confirmUpload(fillText(tr(kUploadQuestionText),
                                     {path, number(size), number(counts.pages), number(counts.rest)}))) {
        m_ui.setFieldText(kFileField, std::u16string());
        return finish(ExchangeResult::Cancelled, LinkFailure::None);
    }

    const std::optional<UploadMode> mode = chooseUploadMode(pathText);
    if (!mode) {
        showText(BoxKind::Error, kWrongFileText);
        file.Close();
        restart();
        return finish(ExchangeResult::Failed, LinkFailure::None);
    }

    const StopWatch stopWatch(*this);
    bool endBlockSent = false;
    const auto endStopped = [&] {
        m_diag.flush();
        // once the end block is out, the device may already be writing the image
        endStep(m_uploadPath, kUploadButton, kUploadCaption,
                transferFailure(endBlockSent ? kStoppedAfterEndBlockText : kTransferStoppedText, false));
        return finish(ExchangeResult::Stopped);
    };
    const bool requestSent = m_session.sendText(mode->request);
    const int replyLength =
        requestSent ? m_session.receiveText(m_session.timeouts().reply, {kWebLoad, kNetLoad, kWriteConf})
                    : kReceiveFailed;
    if (replyLength == kReceiveStopped) {
        return endStopped();
    }
    if (replyLength <= 0 || !isUploadModeReply(m_session.rxBuf.data(), static_cast<size_t>(replyLength))) {
        diagf("USERMODE mismatch! Close sockets and restart!");
        m_diag.flush();
        restart();
        // a device that answered, but not with an upload mode, does not take this file
        return finish(replyLength > 0 ? ExchangeResult::Refused : ExchangeResult::Failed);
    }
    diagf("%s\r\n", std::string(m_session.rxText()).c_str());

    // the file image: size plus one bytes, zero-filled, unless the caller read it once for many devices
    std::vector<char> ownImage;
    if (!m_uploadImage) {
        try {
            ownImage.assign(static_cast<size_t>(size) + 1, '\0');
        } catch (const std::bad_alloc&) {
            endStep(m_uploadPath, kUploadButton, kUploadCaption, readFailed);
            return finish(ExchangeResult::Failed, LinkFailure::None);
        }
        if (!file.ReadAt(0, ownImage.data(), static_cast<std::size_t>(size))) {
            file.Close();
            endStep(m_uploadPath, kUploadButton, kUploadCaption, readFailed);
            return finish(ExchangeResult::Failed, LinkFailure::None);
        }
    }
    const std::vector<char>& image = m_uploadImage ? *m_uploadImage : ownImage;

    const int blockSize = mode->blockSize;
    const int fReadBlockSize = mode->fReadBlockSize;
    std::array<char, kTxBufSize> tx{};
    long long fileOffset = 0;
    uint32_t pageNumber = 0;
    while (fileOffset < size) {
        m_ui.pump(true);
        if (m_ui.stopRequested()) {
            return endStopped();
        }
        const int txBlockSize =
            size - fileOffset < fReadBlockSize ? static_cast<int>(size - fileOffset) : blockSize;
        tx.fill(0);
        const PageHeader header =
            buildPageHeader(txBlockSize + static_cast<int>(kPageHeaderSize), pageNumber);
        std::memcpy(tx.data(), header.data(), header.size());
        std::memcpy(tx.data() + kPageHeaderSize, image.data() + fileOffset, static_cast<size_t>(txBlockSize));
        const size_t dataTextLength = strnlen(tx.data() + kPageHeaderSize, tx.size() - kPageHeaderSize);
        diagf("Send Page - txBlockSize %d, blockSize %d, fReadBlockSize %d, fileOffset %lld, msgLen %d\r\n",
              txBlockSize, blockSize, fReadBlockSize, fileOffset,
              static_cast<int>(kPageHeaderSize + dataTextLength));
        const bool sent = m_session.sendBytes(tx.data(), static_cast<size_t>(txBlockSize) + kPageHeaderSize);
        fileOffset += fReadBlockSize;
        ++pageNumber;
        diagf("%s\r\n", headerTexts(header).c_str());
        // The acknowledgement of the last page may already be the end acknowledgement: a part of it waits
        // for its rest. A page that did not go out has no acknowledgement; its line shows an empty one.
        const bool lastPage = fileOffset >= size;
        const int n = !sent      ? kReceiveFailed
                      : lastPage ? m_session.receiveText(m_session.timeouts().reply, {kBlockEnd})
                                 : m_session.receiveMessage();
        diagf("rxBuf: %s\r\n", sent ? std::string(m_session.rxText()).c_str() : "");
        if (n == kReceiveStopped) {
            return endStopped();
        }
        if (n <= 0) {
            m_diag.flush();
            showText(BoxKind::Error, kWrongFileText);
            restart();
            return finish(ExchangeResult::Failed);
        }
        progress(static_cast<size_t>(std::min(fileOffset, size)), static_cast<size_t>(size));
        if (pageNumber % 4 == 0) {
            m_ui.setCaption(kUploadButton, number(pageNumber / 4));
        }
    }

    const EndBlock endBlock = buildEndBlock();
    const bool endSent = m_session.sendBytes(endBlock.data(), endBlock.size());
    endBlockSent = true;
    file.Close();
    if (!endSent) {
        m_diag.flush();
        showText(BoxKind::Error, kWrongFileText);
        restart();
        return finish(ExchangeResult::Failed);
    }

    // the last acknowledgement (or, without pages, the mode reply) may already be the end acknowledgement
    // Status messages before the end acknowledgement are shown and read past, all within one bound: a device
    // that keeps talking without ever sending it is given up at that bound as well.
    const auto endDeadline = std::chrono::steady_clock::now() + m_session.timeouts().endAck;
    while (!holdsBlockEnd(m_session.rxBuf.data(), m_session.rxCount())) {
        m_ui.pump(true);
        if (m_ui.stopRequested()) {
            return endStopped();
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(endDeadline - std::chrono::steady_clock::now());
        // Past the bound (the user may have taken long over the stop question) what has arrived is still
        // read once: an end acknowledgement already waiting is a success. Anything else is the time-out.
        const bool pastBound = left.count() <= 0;
        int n = m_session.receiveText(std::max(left, std::chrono::milliseconds(0)), {kBlockEnd});
        diagf("rxBuf: %s\r\n", n > 0 ? std::string(m_session.rxText()).c_str() : "");
        if (pastBound && n > 0 && !holdsBlockEnd(m_session.rxBuf.data(), m_session.rxCount())) {
            n = kReceiveTimedOut;
        }
        if (n == kReceiveStopped) {
            return endStopped();
        }
        if (n <= 0) {
            m_diag.flush();
            showText(BoxKind::Error, kWrongFileText);
            restart();
            return finish(ExchangeResult::Failed);
        }
        m_ui.setFieldText(kMessageField, rxText().substr(0, 15));
    }
    m_diag.flush();
    ownImage.clear();
    endStep(m_uploadPath, kUploadButton, kUploadCaption);
    return finish(ExchangeResult::Done);
}

ExchangeOutcome LarkspanExchanges::download()
{
    m_outcome = {};
    if (m_session.connected == 0) {
        showText(BoxKind::Error, kNotConnectedText);
        return finish(ExchangeResult::Failed, LinkFailure::None);
    }
    diagf("USERMODE:ReadConf - started\r\n");
    const std::optional<std::u16string> chosen = m_ui.chooseDownloadFile();
    if (!chosen) {
        m_diag.flush();
        endStep(std::u16string(), kDownloadButton, kDownloadCaption);
        return finish(ExchangeResult::Cancelled, LinkFailure::None);
    }
    const std::u16string path = *chosen;
    const std::string pathText = pathBytes(path);
    diagf("USERMODE:ReadConf - GetSaveFile successful\r\n");
    m_ui.setFieldText(kFileField, path);
    m_settings.dataPath = cutToLimit(pathText, kPathLimit);
    // The backup goes into a temporary file beside the target, which replaces the target only after a
    // download that ended normally; on every other way out the old file stays as it was.
    platform::AtomicFileWriter file;
    // the device ends a download by closing the connection: that alone is no cause of a failure
    const auto downloadCause = [&] {
        const LinkFailure cause = m_session.lastFailure();
        return cause == LinkFailure::ClosedByDevice ? LinkFailure::None : cause;
    };
    const auto fail = [&](std::u16string_view headline, ExchangeResult result = ExchangeResult::Failed) {
        file.Discard();
        m_diag.flush();
        endStep(path, kDownloadButton, kDownloadCaption, transferFailure(headline, true));
        return finish(result, downloadCause());
    };
    const auto failWith = [&](const platform::Bilingual& headline) {
        const ExchangeResult result = &headline == &kTransferStoppedText   ? ExchangeResult::Stopped
                                      : &headline == &kDownloadRefusedText ? ExchangeResult::Refused
                                                                           : ExchangeResult::Failed;
        return fail(std::u16string(headline.In(m_language)), result);
    };

    if (isSomethingElseThanAFile(pathText)) {
        return failWith(kNotARegularFileText);
    }
    if (folderTakesNoNewFile(pathText)) {
        diagf("USERMODE:ReadConf - CreateFile return value %d\r\n", -1);
        diagf("USERMODE:ReadConf - CreateFile failed, return value %d\r\n", -1);
        // the end step fills the slots of the whole text once more: a percent sign in the folder stays one
        std::u16string folder;
        for (const char16_t c : platform::Utf8ToUtf16(absoluteFolder(pathText))) {
            folder += c == u'%' ? std::u16string(u"%%") : std::u16string(1, c);
        }
        return fail(fillText(kFolderNotWritableText.In(m_language), {folder}));
    }
    const bool created = file.Open(pathText) == platform::FileError::None;
    // the handle number the diagnostics always showed; the temporary file stands in for it
    diagf("USERMODE:ReadConf - CreateFile return value %d\r\n", created ? 1 : -1);
    if (!created) {
        diagf("USERMODE:ReadConf - CreateFile failed, return value %d\r\n", -1);
        return failWith(kFileWriteFailedText);
    }

    const StopWatch stopWatch(*this);
    const bool requestSent = m_session.sendText(kReadConf);
    const int replyLength =
        requestSent ? m_session.receiveText(m_session.timeouts().reply, {kReadConf}) : kReceiveFailed;
    diagf("USERMODE:ReadConf - QV410 response: %s\r\n", std::string(m_session.rxText()).c_str());
    if (replyLength <= 0) {
        return failWith(receiveFailure(replyLength));
    }
    if (!startsWithReadConf(m_session.rxBuf.data(), static_cast<size_t>(replyLength))) {
        return failWith(kDownloadRefusedText);
    }

    std::string image;
    image.reserve(m_limits.initialImageBytes);
    {
        const auto address = reinterpret_cast<intptr_t>(image.data());
        diagf("USERMODE:ReadConf - Buf ptr %d: %d\r\n", static_cast<int>(address), static_cast<int>(address));
    }
    // Everything behind the reply text is kept until the device closes: only the length of the whole stream
    // tells whether a zero byte after the text ends the reply or begins the first page.
    BackupStream stream(m_limits.pageSize);
    stream.append(std::string_view(m_session.rxBuf.data() + kReadConf.size(),
                                   static_cast<size_t>(replyLength) - kReadConf.size()));
    const size_t recordBytes = m_limits.pageSize + 2;
    const std::u16string tooLarge = fillText(kDownloadTooLargeText.In(m_language),
                                             {number(static_cast<long long>(m_limits.maxImageBytes))});
    size_t shownPages = 0;
    // False when the pages so far no longer fit into the image.
    const auto takeProgress = [&] {
        const size_t pages = stream.pagesSoFar();
        if (pages * recordBytes > m_limits.maxImageBytes) {
            return false;
        }
        // every page counts up on the caption, also those that came in one read
        while (shownPages < pages) {
            ++shownPages;
            m_ui.setCaption(kDownloadButton, number(static_cast<long long>(shownPages)));
            progress(shownPages * recordBytes, 0);
        }
        return true;
    };
    if (!takeProgress()) {
        return fail(tooLarge);
    }
    // Each page must be whole within the reply bound, counted from the end of the page before: a device
    // that drips its bytes is cut off as surely as a silent one. A reply that ended in a line end is a
    // refusal unless page bytes follow at once.
    using Clock = std::chrono::steady_clock;
    const auto nextBound = [&] {
        return Clock::now() +
               (stream.onlyLineEnd() ? m_session.timeouts().fragment : m_session.timeouts().reply);
    };
    auto pageDeadline = nextBound();
    size_t marks = stream.pageMarks();
    for (;;) {
        m_ui.pump(true);
        if (m_ui.stopRequested()) {
            return failWith(kTransferStoppedText);
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(pageDeadline - Clock::now());
        // past the bound, what has arrived is still read once: it may complete the page
        const bool pastBound = left.count() <= 0;
        const bool refusing = stream.onlyLineEnd();
        const int n = m_session.receiveMessage(std::max(left, std::chrono::milliseconds(0)));
        if (n == 0) {
            break;  // the device closed the connection after its pages: the normal end
        }
        if (n < 0) {
            return failWith(n == kReceiveTimedOut && refusing ? kDownloadRefusedText : receiveFailure(n));
        }
        stream.append(std::string_view(m_session.rxBuf.data(), static_cast<size_t>(n)));
        if (!takeProgress()) {
            return fail(tooLarge);
        }
        if (stream.pageMarks() != marks || refusing != stream.onlyLineEnd()) {
            marks = stream.pageMarks();
            pageDeadline = nextBound();
        } else if (pastBound) {
            return failWith(kDeviceTooSlowText);
        }
    }
    switch (stream.finish()) {
        case BackupStream::End::Refused:
            return failWith(kDownloadRefusedText);
        case BackupStream::End::NoPage:
            return failWith(kNoConfigurationText);
        case BackupStream::End::CutOff:
            return failWith(kBackupCutOffText);
        case BackupStream::End::Pages:
            break;
    }
    size_t total = 0;
    int pageCounter = 0;
    for (const std::string_view page : stream.pages()) {
        image += configRecord(page);
        total += page.size() + 2;
        ++pageCounter;
        diagf("USERMODE:ReadConf - EEPROM page # %d: %s\r\n", pageCounter,
              std::string(messageText(page.data(), page.size())).c_str());
    }
    // the last page, when the length told only at the end that the first byte began a page
    for (size_t page = shownPages + 1; page <= static_cast<size_t>(pageCounter); ++page) {
        m_ui.setCaption(kDownloadButton, number(static_cast<long long>(page)));
        progress(page * recordBytes, 0);
    }

    diagf("USERMODE:ReadConf - WriteFile %d: %d\r\n", static_cast<int>(total), pageCounter);
    m_diag.flush();
    if (file.Write(image) != platform::FileError::None || file.Commit() != platform::FileError::None) {
        return failWith(kFileWriteFailedText);
    }
    endStep(path, kDownloadButton, kDownloadCaption);
    return finish(ExchangeResult::Done);
}

}  // namespace larkspan
