#include "corlette/cli/progress_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace corlette::cli {

namespace {

QString Size(double bytes)
{
    if (bytes >= 1024.0 * 1024.0) {
        return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
    }
    return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral(" KiB");
}

QString Duration(double seconds)
{
    const auto total = static_cast<long long>(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

int TerminalWidth(std::FILE* stream)
{
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

}  // namespace

ProgressDisplay::ProgressDisplay(bool terminal, bool quiet, std::FILE* progressStream,
                                 std::FILE* resultStream)
    : m_terminal(terminal), m_quiet(quiet), m_progress(progressStream), m_results(resultStream)
{
}

QString ProgressDisplay::ProgressLine(const PortProgress& port)
{
    QString line = port.port + QStringLiteral("  ") + port.status;
    if (!port.transferring || port.done) {
        return line;
    }
    if (port.percent >= 0) {
        line += QStringLiteral("  %1%").arg(port.percent);
    }
    line += QStringLiteral("  ") + Size(static_cast<double>(port.bytes));
    if (port.bytesPerSecond > 0) {
        line += QStringLiteral("  ") + Size(port.bytesPerSecond) + QStringLiteral("/s");
    }
    if (port.secondsLeft >= 0) {
        line += QStringLiteral("  ") + Duration(port.secondsLeft) + QStringLiteral(" left");
    }
    return line;
}

void ProgressDisplay::Update(const std::vector<PortProgress>& ports)
{
    if (m_quiet) {
        return;
    }
    if (!m_terminal) {
        for (const PortProgress& port : ports) {
            if (port.status.isEmpty() || port.done || m_lastStatus[port.port] == port.status) {
                continue;
            }
            m_lastStatus[port.port] = port.status;
            std::fprintf(m_progress, "%s: %s\n", qPrintable(port.port), qPrintable(port.status));
        }
        std::fflush(m_progress);
        return;
    }
    Clear();
    // Lines are cut to the terminal's width, so that none wraps and the block can be redrawn in place.
    const int width = TerminalWidth(m_progress) - 1;
    for (const PortProgress& port : ports) {
        if (port.done) {
            continue;
        }
        std::fprintf(m_progress, "%s\n", qPrintable(ProgressLine(port).left(width)));
        ++m_drawnLines;
    }
    std::fflush(m_progress);
}

void ProgressDisplay::Result(const QString& line)
{
    Clear();
    std::fprintf(m_results, "%s\n", qPrintable(line));
    std::fflush(m_results);
}

void ProgressDisplay::Clear()
{
    if (!m_terminal || m_drawnLines == 0) {
        return;
    }
    // Up to the block's first line, then erase to the end of the screen.
    std::fprintf(m_progress, "\033[%dA\r\033[J", m_drawnLines);
    std::fflush(m_progress);
    m_drawnLines = 0;
}

}  // namespace corlette::cli
