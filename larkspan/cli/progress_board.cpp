#include "larkspan/cli/progress_board.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "larkspan/cli/cli_texts.h"

namespace larkspan::cli {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
/// Without a terminal (a CI log) a device's progress is one plain line this often at most.
constexpr auto kPlainLineInterval = std::chrono::seconds(3);

void writeOut(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

/// Device texts span several lines in a box; a result line holds them on one.
QString oneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f;
        if (!control) {
            line += c;
        } else if (!line.endsWith(QLatin1Char(' '))) {
            line += QLatin1Char(' ');
        }
    }
    return line.trimmed();
}

QString address(const DeviceTarget& device)
{
    return QString::fromStdString(device.address());
}

struct TerminalSize {
    int columns = 80;
    int rows = 24;
};

TerminalSize terminalSize()
{
    TerminalSize size;
    winsize window{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        size.columns = window.ws_col;
        size.rows = window.ws_row;
    }
    return size;
}

}  // namespace

ProgressBoard::ProgressBoard(const RunPlan& plan, bool live)
    : m_plan(plan), m_live(live), m_slots(plan.devices.size())
{
    if (m_live) {
        m_drawer = std::thread([this] { drawLoop(); });
    }
}

ProgressBoard::~ProgressBoard()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finishing = true;
    }
    m_wake.notify_all();
    if (m_drawer.joinable()) {
        m_drawer.join();
    }
}

QString ProgressBoard::resultLine(const DeviceResult& result, Language language)
{
    if (result.ok) {
        return QStringLiteral("%1  ok  %2 bytes in %3 s")
            .arg(address(result.device))
            .arg(static_cast<qulonglong>(result.bytes))
            .arg(result.seconds, 0, 'f', 1);
    }
    QString line = QStringLiteral("%1  FAILED  %2").arg(address(result.device), oneLine(result.error));
    if (const QString cause = causeText(language, result.cause); !cause.isEmpty()) {
        line += QStringLiteral(" (%1)").arg(cause);
    }
    return line;
}

QString ProgressBoard::liveLine(const QString& device, size_t bytesDone, size_t bytesTotal, double seconds)
{
    const double rate = seconds > 0 ? static_cast<double>(bytesDone) / seconds : 0;
    QString line = device + QStringLiteral("  ");
    if (bytesTotal > 0) {
        line += QStringLiteral("%1%  %2/%3 bytes")
                    .arg(static_cast<qulonglong>(bytesDone * 100 / bytesTotal), 3)
                    .arg(static_cast<qulonglong>(bytesDone))
                    .arg(static_cast<qulonglong>(bytesTotal));
    } else {
        line += QStringLiteral("%1 bytes").arg(static_cast<qulonglong>(bytesDone));
    }
    line += QStringLiteral("  %1 KiB/s").arg(rate / 1024.0, 0, 'f', 1);
    if (bytesTotal > bytesDone && rate > 0) {
        line +=
            QStringLiteral("  %1 s left").arg(static_cast<double>(bytesTotal - bytesDone) / rate, 0, 'f', 0);
    }
    return line;
}

void ProgressBoard::deviceStarted(size_t index)
{
    const std::lock_guard lock(m_mutex);
    m_slots[index].running = true;
}

void ProgressBoard::deviceProgress(size_t index, size_t bytesDone, size_t bytesTotal)
{
    const std::lock_guard lock(m_mutex);
    Slot& slot = m_slots[index];
    const auto now = Clock::now();
    if (!slot.transferring) {
        slot.transferring = true;
        slot.transferStarted = now;
        slot.plainLineShown = now;
    }
    slot.bytesDone = bytesDone;
    slot.bytesTotal = bytesTotal;
    // a log gets a plain line now and then instead of the live display, so that a long run shows progress
    if (!m_live && !m_plan.quiet && now - slot.plainLineShown >= kPlainLineInterval) {
        slot.plainLineShown = now;
        const double seconds = std::chrono::duration<double>(now - slot.transferStarted).count();
        writeOut(stderr, liveLine(address(m_plan.devices[index]), bytesDone, bytesTotal, seconds) +
                             QLatin1Char('\n'));
        std::fflush(stderr);
    }
}

void ProgressBoard::deviceFinished(size_t index, const DeviceResult& result)
{
    const std::lock_guard lock(m_mutex);
    m_slots[index].running = false;
    ++m_done;
    m_failed += result.ok ? 0 : 1;
    if (m_plan.quiet && result.ok) {
        return;
    }
    clearLocked();
    writeOut(stdout, resultLine(result, m_plan.language) + QLatin1Char('\n'));
    std::fflush(stdout);
}

void ProgressBoard::note(const QString& text)
{
    const std::lock_guard lock(m_mutex);
    clearLocked();
    writeOut(stderr, text + QLatin1Char('\n'));
    std::fflush(stderr);
}

void ProgressBoard::finish(int ok, int failed, int notStarted)
{
    {
        const std::lock_guard lock(m_mutex);
        m_finishing = true;
        clearLocked();
    }
    m_wake.notify_all();
    if (m_drawer.joinable()) {
        m_drawer.join();
    }
    QString summary = fillText(cliText(m_plan.language, CliText::Summary),
                               {QString::number(ok + failed), QString::number(ok), QString::number(failed)});
    summary += QLatin1Char('\n');
    if (notStarted > 0) {
        summary += fillText(cliText(m_plan.language, CliText::NotStarted), {QString::number(notStarted)});
        summary += QLatin1Char('\n');
    }
    writeOut(stdout, summary);
    std::fflush(stdout);
}

void ProgressBoard::drawLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_finishing) {
        drawLocked();
        m_wake.wait_for(lock, kRedrawInterval, [this] { return m_finishing; });
    }
}

void ProgressBoard::clearLocked()
{
    if (m_drawnLines > 0) {
        // back to the first line of the display, then erase it and everything below
        std::fprintf(stderr, "\x1b[%dA\r\x1b[J", m_drawnLines);
        std::fflush(stderr);
        m_drawnLines = 0;
    }
}

void ProgressBoard::drawLocked()
{
    const TerminalSize size = terminalSize();
    const auto now = Clock::now();
    std::vector<QString> lines;
    lines.push_back(QStringLiteral("[%1/%2 done, %3 failed]").arg(m_done).arg(m_slots.size()).arg(m_failed));
    const size_t room = static_cast<size_t>(std::max(1, size.rows - 2));
    size_t hidden = 0;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const Slot& slot = m_slots[i];
        if (!slot.running) {
            continue;
        }
        if (lines.size() >= room) {
            ++hidden;
            continue;
        }
        const QString device = address(m_plan.devices[i]);
        if (!slot.transferring) {
            lines.push_back(device + QStringLiteral("  connecting"));
        } else {
            const double seconds = std::chrono::duration<double>(now - slot.transferStarted).count();
            lines.push_back(liveLine(device, slot.bytesDone, slot.bytesTotal, seconds));
        }
    }
    if (hidden > 0) {
        lines.back() = QStringLiteral("... %1 more").arg(hidden + 1);
    }
    clearLocked();
    for (const QString& line : lines) {
        writeOut(stderr, line.left(std::max(1, size.columns - 1)) + QLatin1Char('\n'));
    }
    std::fflush(stderr);
    m_drawnLines = static_cast<int>(lines.size());
}

}  // namespace larkspan::cli
