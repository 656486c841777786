#include "corlette/cli/progress_display.h"

#include <cstdio>

#include "corlette/cli/run_texts.h"
#include "platform/console/console.h"
#include "platform/text/text.h"

namespace corlette::cli {

namespace {

constexpr int kDefaultWidth = 80;
constexpr auto kPipeProgressPeriod = std::chrono::seconds(3);

// Widens char by char, which is right only for ASCII, such as the number texts formatted here.
std::u16string Ascii(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string Size(double bytes)
{
    char text[64];
    // 1536 gives "1.5 KiB" and 1048576 gives "1.0 MiB"; small counts stay in KiB, so 0 gives "0.0
    // KiB".
    if (bytes >= 1024.0 * 1024.0) {
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
    } else {
        std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    }
    return Ascii(text);
}

std::u16string Duration(double seconds)
{
    // Adding one half rounds to the nearest second: 89.6 becomes 90 and prints as "1:30". Hours
    // are not split off, so 3600 prints as "60:00".
    const auto total = static_cast<long long>(seconds + 0.5);
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return Ascii(text);
}

int TerminalWidth(std::FILE* stream)
{
    const platform::ConsoleStream which =
        stream == stdout ? platform::ConsoleStream::Output : platform::ConsoleStream::Error;
    const std::optional<int> width = platform::TerminalWidth(which);
    // A width of 0 counts as unknown too; Update subtracts one and converts to an unsigned type,
    // where -1 would become a huge limit.
    return width && *width > 0 ? *width : kDefaultWidth;
}

void PrintLine(std::FILE* stream, std::u16string_view line)
{
    // as printf's "%s\n": a line ends at a NUL character, its line end still follows
    std::fputs(platform::Utf16ToUtf8(line).c_str(), stream);
    std::fputc('\n', stream);
}

}  // namespace

std::u16string ProgressLine(const PortProgress& port)
{
    std::u16string line = port.port + u"  " + platform::VisibleControlCharacters(port.status);
    if (!port.transferring || port.done) {
        return line;
    }
    if (port.percent >= 0) {
        line += u"  " + platform::NumberText(static_cast<long long>(port.percent)) + u"%";
    }
    line += u"  " + Size(static_cast<double>(port.bytes));
    if (port.bytesPerSecond > 0) {
        line += u"  " + Size(port.bytesPerSecond) + u"/s";
    }
    if (port.secondsLeft >= 0) {
        line += u"  " + Duration(port.secondsLeft) + u" left";
    }
    return line;
}

std::u16string PipeProgressLine(const PortProgress& port, bool english)
{
    const std::u16string bytes = platform::NumberText(static_cast<long long>(port.bytes));
    if (port.percent < 0 || port.total <= 0) {
        return platform::FormatText(text::kPipeProgressBytes.In(english), {port.port, bytes});
    }
    return platform::FormatText(text::kPipeProgress.In(english),
                                {port.port, platform::NumberText(static_cast<long long>(port.percent)), bytes,
                                 platform::NumberText(static_cast<long long>(port.total))});
}

ProgressDisplay::ProgressDisplay(bool terminal, bool quiet, std::FILE* progressStream,
                                 std::FILE* resultStream, bool english)
    : m_terminal(terminal), m_quiet(quiet), m_progress(progressStream), m_results(resultStream),
      m_english(english)
{
}

void ProgressDisplay::Update(const std::vector<PortProgress>& ports)
{
    if (m_quiet) {
        return;
    }
    if (!m_terminal) {
        for (const PortProgress& port : ports) {
            const std::u16string& name = port.port;
            const std::u16string& status = port.status;
            if (status.empty() || port.done || m_lastStatus[name] == status) {
                continue;
            }
            m_lastStatus[name] = status;
            PrintLine(m_progress, name + u": " + platform::VisibleControlCharacters(status));
        }
        const auto now = std::chrono::steady_clock::now();
        for (const PortProgress& port : ports) {
            if (!port.transferring || port.done) {
                m_lastTransferLine.erase(port.port);
                continue;
            }
            // The first line once the transfer runs, then one every period.
            const auto last = m_lastTransferLine.try_emplace(port.port, now - kPipeProgressPeriod).first;
            if (now - last->second >= kPipeProgressPeriod) {
                last->second = now;
                PrintLine(m_progress, PipeProgressLine(port, m_english));
            }
        }
        std::fflush(m_progress);
        return;
    }
    Clear();
    // Lines are cut to the terminal's width, so that none wraps and the block can be redrawn in place.
    const auto width = static_cast<std::size_t>(TerminalWidth(m_progress) - 1);
    for (const PortProgress& port : ports) {
        if (port.done) {
            continue;
        }
        PrintLine(m_progress, ProgressLine(port).substr(0, width));
        ++m_drawnLines;
    }
    std::fflush(m_progress);
}

void ProgressDisplay::Note(std::u16string_view line)
{
    if (m_quiet) {
        return;
    }
    Clear();
    PrintLine(m_progress, line);
    std::fflush(m_progress);
}

void ProgressDisplay::Result(std::u16string_view line)
{
    Clear();
    // a result line carries the device's own texts (identification, menu replies, reports)
    PrintLine(m_results, platform::VisibleControlCharacters(line));
    std::fflush(m_results);
}

void ProgressDisplay::Clear()
{
    // A count of 0 must not reach the sequence below: terminals commonly take it as 1, and the
    // line above would be erased.
    if (!m_terminal || m_drawnLines == 0) {
        return;
    }
    // Up to the block's first line, then erase to the end of the screen.
    std::fprintf(m_progress, "\033[%dA\r\033[J", m_drawnLines);
    std::fflush(m_progress);
    m_drawnLines = 0;
}

}  // namespace corlette::cli
