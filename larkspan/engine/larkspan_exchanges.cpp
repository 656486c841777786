#include "larkspan/engine/larkspan_exchanges.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "larkspan/engine/backup_pages.h"
#include "larkspan/engine/windows_1252.h"
#include "platform/posix_io.h"

namespace larkspan {

namespace {

/// Requests for the login answered before a further one counts as an unexpected answer.
constexpr int kMaxLoginRequests = 8;

QString number(long long value)
{
    return QString::number(value);
}

std::string pathBytes(const QString& path)
{
    return path.toUtf8().toStdString();
}

/// True when `path` names something other than a regular file (a FIFO, a device, a directory). Opening such a
/// thing may wait without end, so it is looked at, never opened.
bool isSomethingElseThanAFile(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

/// True when the folder of `path` is there but takes no new file from this user: the backup is written
/// beside its target first, so such a folder cannot hold one.
bool folderTakesNoNewFile(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) != 0 &&
           (errno == EACCES || errno == EPERM || errno == EROFS);
}

/// Opens a regular file for reading; a FIFO put in its place after the look is not waited on.
bool openRegularFile(const QString& path, QFile& file)
{
    platform::posix::UniqueFd fd(platform::posix::RetryOnInterrupt(
        [&] { return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
    struct stat info {};
    if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (!file.open(fd.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        return false;
    }
    fd.Release();
    return true;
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

void LarkspanExchanges::showText(BoxKind kind, int number)
{
    m_ui.showBox(kind, tr(number));
}

QString LarkspanExchanges::rxQString() const
{
    return fromWindows1252(m_session.rxText());
}

QString LarkspanExchanges::transferFailure(const QString& headline, bool download) const
{
    return headline + QLatin1Char('\n') +
           extraText(m_language, download ? ExtraText::FileKept : ExtraText::FileLine) + QLatin1Char('\n') +
           extraText(m_language, ExtraText::ClosedAgain);
}

ExtraText LarkspanExchanges::receiveFailure(int result)
{
    switch (result) {
        case kReceiveStopped:
            return ExtraText::TransferStopped;
        case kReceiveTimedOut:
            return ExtraText::DeviceTooSlow;
        default:
            return ExtraText::ConnectionBroken;
    }
}

void LarkspanExchanges::restart()
{
    m_session.closeDevice();
    m_restartRequested = true;
    m_ui.restart();
}

void LarkspanExchanges::connectCommand()
{
    if (m_session.connected == 0) {
        login();
    } else {
        disconnect();
    }
}

void LarkspanExchanges::login()
{
    const QString login = m_ui.fieldText(kLoginField);
    const QString password = m_ui.fieldText(kPasswordField);
    // the device knows its code page only; a character outside it would never match there
    for (const auto& [value, label] : {std::pair{&login, 9}, std::pair{&password, 10}}) {
        if (!toWindows1252(*value)) {
            m_ui.showBox(BoxKind::Error,
                         fillText(extraText(m_language, ExtraText::CharacterNotInCodePage), {tr(label)}));
            return;
        }
    }
    m_session.setHost(pathBytes(m_ui.fieldText(kHostField)));
    m_session.setPortText(pathBytes(m_ui.fieldText(kPortField)));
    m_session.setLogin(pathBytes(login));
    m_session.setPassword(pathBytes(password));

    const int setup = m_session.connectDevice();
    if (setup != 0) {
        m_session.closeDevice();
        showText(BoxKind::Error, 29 + setup);  // results 1 to 4 are texts 30 to 33
        return;
    }

    const std::string credentials = m_session.credentials();
    const std::string expected = std::string(kAuthorizedPrefix) + m_session.loginOnWire();
    int n = 0;
    // the device speaks first; nothing is sent before its request, and every request is answered
    // A device that keeps asking does not take the login: after a few rounds its request counts as an
    // unexpected answer.
    for (int round = 0;; ++round) {
        m_ui.pump(false);
        n = m_session.receiveText(m_session.timeouts().reply, {kRequestAuth, expected, kNotAuthorized});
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
        m_ui.setCaption(kConnectButton, tr(16));
        m_ui.setFieldText(kMessageField, rxQString());
        m_settings.host = m_session.host();
        m_settings.portText = m_session.portText();
        m_settings.login = m_session.login();
        writeSettings(m_settings, m_diag);
        showText(BoxKind::Notion, 21);
        return;
    }
    if (n >= 1 && leadsWithText(m_session.rxBuf.data(), static_cast<size_t>(n), kNotAuthorized)) {
        m_session.closeDevice();
        m_ui.setFieldText(kMessageField, QString::fromLatin1(kNotAuthorized.data(), kNotAuthorized.size()));
        showText(BoxKind::Error, 22);
        restart();
        return;
    }
    m_ui.setFieldText(kMessageField, n >= 1 ? rxQString() : QString());
    m_session.closeDevice();
    showText(BoxKind::Error, 23);
    restart();
}

void LarkspanExchanges::disconnect()
{
    m_session.connected = 0;
    m_ui.setCaption(kConnectButton, tr(15));
    m_ui.setFieldText(kMessageField, QString());
    m_session.closeDevice();
    m_ui.showBox(BoxKind::Notion, fillText(tr(20), {hostText(), number(m_session.portNumber())}));
}

void LarkspanExchanges::endStep(const QString& fileName, int captionId, int captionText,
                                const QString& failureText)
{
    m_session.closeDevice();
    m_ui.setCaption(kConnectButton, tr(15));
    const QStringList args = {fileName, hostText(), number(m_session.portNumber())};
    if (failureText.isEmpty()) {
        m_ui.showBox(BoxKind::Notion, fillText(tr(26), args));
    } else {
        m_ui.showBox(BoxKind::Error, fillText(failureText, args));
    }
    m_ui.setFieldText(kFileField, QString());
    m_ui.setCaption(captionId, tr(captionText));
}

void LarkspanExchanges::upload()
{
    if (m_session.connected == 0) {
        showText(BoxKind::Error, 24);
        return;
    }
    const std::optional<QString> chosen = m_ui.chooseUploadFile();
    if (!chosen) {
        return;
    }
    const QString path = *chosen;
    m_uploadPath = path;
    const std::string pathText = pathBytes(path);
    m_ui.setFieldText(kFileField, path);
    m_settings.dataPath = cutToLimit(pathText, kPathLimit);

    if (isSomethingElseThanAFile(path)) {
        m_ui.showBox(BoxKind::Error, extraText(m_language, ExtraText::NotARegularFile) + QLatin1Char('\n') +
                                         fillText(extraText(m_language, ExtraText::FileLine), {path}));
        return;
    }
    QFile file;
    if (!openRegularFile(path, file)) {
        showText(BoxKind::Error, 27);
        return;
    }
    const QString readFailed = transferFailure(ExtraText::FileReadFailed, false);
    const long long size = file.size();
    if (size == 0) {
        // an empty image would leave the device with nothing after it dropped its old one
        m_ui.showBox(BoxKind::Error, extraText(m_language, ExtraText::EmptyUploadFile) + QLatin1Char('\n') +
                                         fillText(extraText(m_language, ExtraText::FileLine), {path}));
        return;
    }
    const ConfirmCounts counts = confirmationCounts(pathText, size);
    if (!m_ui.confirmUpload(
            fillText(tr(25), {path, number(size), number(counts.pages), number(counts.rest)}))) {
        m_ui.setFieldText(kFileField, QString());
        return;
    }

    const std::optional<UploadMode> mode = chooseUploadMode(pathText);
    if (!mode) {
        showText(BoxKind::Error, 34);
        file.close();
        restart();
        return;
    }

    const StopWatch stopWatch(*this);
    bool endBlockSent = false;
    const auto endStopped = [&] {
        m_diag.flush();
        // once the end block is out, the device may already be writing the image
        endStep(m_uploadPath, kUploadButton, 17,
                transferFailure(endBlockSent ? ExtraText::StoppedAfterEndBlock : ExtraText::TransferStopped,
                                false));
    };
    const bool requestSent = m_session.sendText(mode->request);
    const int replyLength =
        requestSent ? m_session.receiveText(m_session.timeouts().reply, {kWebLoad, kNetLoad, kWriteConf})
                    : kReceiveFailed;
    if (replyLength == kReceiveStopped) {
        endStopped();
        return;
    }
    if (replyLength <= 0 || !isUploadModeReply(m_session.rxBuf.data(), static_cast<size_t>(replyLength))) {
        diagf("USERMODE mismatch! Close sockets and restart!");
        m_diag.flush();
        restart();
        return;
    }
    diagf("%s\r\n", std::string(m_session.rxText()).c_str());

    // the file image: size plus one bytes, zero-filled
    std::vector<char> image;
    try {
        image.assign(static_cast<size_t>(size) + 1, '\0');
    } catch (const std::bad_alloc&) {
        endStep(m_uploadPath, kUploadButton, 17, readFailed);
        return;
    }
    if (file.read(image.data(), size) != size) {
        file.close();
        endStep(m_uploadPath, kUploadButton, 17, readFailed);
        return;
    }

    const int blockSize = mode->blockSize;
    const int fReadBlockSize = mode->fReadBlockSize;
    std::array<char, kTxBufSize> tx{};
    long long fileOffset = 0;
    uint32_t pageNumber = 0;
    while (fileOffset < size) {
        m_ui.pump(true);
        if (m_ui.stopRequested()) {
            endStopped();
            return;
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
            endStopped();
            return;
        }
        if (n <= 0) {
            m_diag.flush();
            showText(BoxKind::Error, 34);
            restart();
            return;
        }
        m_ui.transferProgress(static_cast<size_t>(std::min(fileOffset, size)), static_cast<size_t>(size));
        if (pageNumber % 4 == 0) {
            m_ui.setCaption(kUploadButton, number(pageNumber / 4));
        }
    }

    const EndBlock endBlock = buildEndBlock();
    const bool endSent = m_session.sendBytes(endBlock.data(), endBlock.size());
    endBlockSent = true;
    file.close();
    if (!endSent) {
        m_diag.flush();
        showText(BoxKind::Error, 34);
        restart();
        return;
    }

    // the last acknowledgement (or, without pages, the mode reply) may already be the end acknowledgement
    // Status messages before the end acknowledgement are shown and read past, all within one bound: a device
    // that keeps talking without ever sending it is given up at that bound as well.
    const auto endDeadline = std::chrono::steady_clock::now() + m_session.timeouts().endAck;
    while (!holdsBlockEnd(m_session.rxBuf.data(), m_session.rxCount())) {
        m_ui.pump(true);
        if (m_ui.stopRequested()) {
            endStopped();
            return;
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
            endStopped();
            return;
        }
        if (n <= 0) {
            m_diag.flush();
            showText(BoxKind::Error, 34);
            restart();
            return;
        }
        m_ui.setFieldText(kMessageField, rxQString().left(15));
    }
    m_diag.flush();
    image.clear();
    endStep(m_uploadPath, kUploadButton, 17);
}

void LarkspanExchanges::download()
{
    if (m_session.connected == 0) {
        showText(BoxKind::Error, 24);
        return;
    }
    diagf("USERMODE:ReadConf - started\r\n");
    const std::optional<QString> chosen = m_ui.chooseDownloadFile();
    if (!chosen) {
        m_diag.flush();
        endStep(QString(), kDownloadButton, 18);
        return;
    }
    const QString path = *chosen;
    diagf("USERMODE:ReadConf - GetSaveFile successful\r\n");
    m_ui.setFieldText(kFileField, path);
    m_settings.dataPath = cutToLimit(pathBytes(path), kPathLimit);
    // The backup goes into a temporary file beside the target, which replaces the target only after a
    // download that ended normally; on every other way out the old file stays as it was.
    QSaveFile file(path);
    const auto fail = [&](const QString& headline) {
        if (file.isOpen()) {
            file.cancelWriting();
            file.commit();  // removes the temporary file
        }
        m_diag.flush();
        endStep(path, kDownloadButton, 18, transferFailure(headline, true));
    };
    const auto failWith = [&](ExtraText headline) { fail(extraText(m_language, headline)); };

    if (isSomethingElseThanAFile(path)) {
        failWith(ExtraText::NotARegularFile);
        return;
    }
    if (folderTakesNoNewFile(path)) {
        diagf("USERMODE:ReadConf - CreateFile return value %d\r\n", -1);
        diagf("USERMODE:ReadConf - CreateFile failed, return value %d\r\n", -1);
        // the end step fills the slots of the whole text once more: a percent sign in the folder stays one
        QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        folder.replace(QLatin1Char('%'), QStringLiteral("%%"));
        fail(fillText(extraText(m_language, ExtraText::FolderNotWritable), {folder}));
        return;
    }
    const bool created = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    diagf("USERMODE:ReadConf - CreateFile return value %d\r\n", created ? file.handle() : -1);
    if (!created) {
        diagf("USERMODE:ReadConf - CreateFile failed, return value %d\r\n", -1);
        failWith(ExtraText::FileWriteFailed);
        return;
    }

    const StopWatch stopWatch(*this);
    const bool requestSent = m_session.sendText(kReadConf);
    const int replyLength =
        requestSent ? m_session.receiveText(m_session.timeouts().reply, {kReadConf}) : kReceiveFailed;
    diagf("USERMODE:ReadConf - QV410 response: %s\r\n", std::string(m_session.rxText()).c_str());
    if (replyLength <= 0) {
        failWith(receiveFailure(replyLength));
        return;
    }
    if (!startsWithReadConf(m_session.rxBuf.data(), static_cast<size_t>(replyLength))) {
        failWith(ExtraText::DownloadRefused);
        return;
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
    const QString tooLarge = fillText(extraText(m_language, ExtraText::DownloadTooLarge),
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
            m_ui.transferProgress(shownPages * recordBytes, 0);
        }
        return true;
    };
    if (!takeProgress()) {
        fail(tooLarge);
        return;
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
            failWith(ExtraText::TransferStopped);
            return;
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
            failWith(n == kReceiveTimedOut && refusing ? ExtraText::DownloadRefused : receiveFailure(n));
            return;
        }
        stream.append(std::string_view(m_session.rxBuf.data(), static_cast<size_t>(n)));
        if (!takeProgress()) {
            fail(tooLarge);
            return;
        }
        if (stream.pageMarks() != marks || refusing != stream.onlyLineEnd()) {
            marks = stream.pageMarks();
            pageDeadline = nextBound();
        } else if (pastBound) {
            failWith(ExtraText::DeviceTooSlow);
            return;
        }
    }
    switch (stream.finish()) {
        case BackupStream::End::Refused:
            failWith(ExtraText::DownloadRefused);
            return;
        case BackupStream::End::NoPage:
            failWith(ExtraText::NoConfiguration);
            return;
        case BackupStream::End::CutOff:
            failWith(ExtraText::BackupCutOff);
            return;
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
        m_ui.transferProgress(page * recordBytes, 0);
    }

    diagf("USERMODE:ReadConf - WriteFile %d: %d\r\n", static_cast<int>(total), pageCounter);
    m_diag.flush();
    // Unbuffered: a write error reaches this write, not a flush that commit would not report.
    const bool written =
        file.write(image.data(), static_cast<qint64>(image.size())) == static_cast<qint64>(image.size());
    if (!written || !file.commit()) {
        failWith(ExtraText::FileWriteFailed);
        return;
    }
    endStep(path, kDownloadButton, 18);
}

}  // namespace larkspan
