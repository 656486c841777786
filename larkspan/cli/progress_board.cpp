#include "larkspan/cli/progress_board.h"

#include <algorithm>
#include <charconv>

#include "larkspan/cli/cli_texts.h"
#include "larkspan/cli/run_texts.h"
#include "platform/console/console.h"
#include "platform/text/text.h"

namespace larkspan::cli {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
/// Without a terminal (a CI log) a device's progress is one plain line this often at most.
constexpr auto kPlainLineInterval = std::chrono::seconds(3);

/// Blanks and the other separators that a line does not start or end with.
bool isBlank(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

/// Device texts span several lines in a box; a result line holds them on one.
std::u16string oneLine(std::u16string_view text)
{
    std::u16string line;
    line.reserve(text.size());
    for (const char16_t c : text) {
        const bool control = c < 0x20 || c == 0x7f;
        if (!control) {
            line += c;
        } else if (line.empty() || line.back() != u' ') {
            line += u' ';
        }
    }
    const auto first = std::find_if_not(line.begin(), line.end(), isBlank);
    const auto last = std::find_if_not(line.rbegin(), line.rend(), isBlank).base();
    // what is left of a device's or an inventory's text never reaches the terminal raw
    return first < last ? platform::VisibleControlCharacters(std::u16string(first, last)) : std::u16string();
}

std::u16string address(const DeviceTarget& device)
{
    return platform::Utf8ToUtf16(device.address());
}

std::u16string number(unsigned long long value)
{
    return platform::NumberText(value);
}

/// `value` with `decimals` digits after the point, as a line shows seconds and rates.
std::u16string fixed(double value, int decimals)
{
    char buffer[64];
    // to_chars writes a point as decimal mark in every locale; a value that does not fit the
    // buffer shows as "?".
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? platform::Utf8ToUtf16(std::string_view(buffer, result.ptr - buffer))
                                    : std::u16string(u"?");
}

/// `text` right-aligned in `width` characters.
std::u16string padded(std::u16string text, std::size_t width)
{
    if (text.size() < width) {
        text.insert(0, width - text.size(), u' ');
    }
    return text;
}

struct TerminalSize {
    int columns = 80;
    int rows = 24;
};

TerminalSize terminalSize()
{
    TerminalSize size;
    const auto columns = platform::TerminalWidth(platform::ConsoleStream::Error);
    const auto rows = platform::TerminalRows(platform::ConsoleStream::Error);
    // Both values must be known, otherwise the 80 by 24 fallback stays as a pair.
    if (columns && rows) {
        size.columns = *columns;
        size.rows = *rows;
    }
    return size;
}

}  // namespace

ProgressBoard::ProgressBoard(const RunPlan& plan, bool live)
    : m_plan(plan), m_live(live), m_slots(plan.devices.size())
{
    if (m_live) {
        // Started in the body, when the members are all constructed, because drawLoop uses them at
        // once.
        m_drawer = std::thread([this] { drawLoop(); });
    }
}

// Covers the case that finish was not called: destroying a std::thread that is still joinable
// would terminate the program. After finish the thread is no longer joinable and this does nothing
// more.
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

std::u16string ProgressBoard::resultLine(const DeviceResult& result, Language language)
{
    if (result.ok && result.dryRun) {
        return address(result.device) + u"  ok  " + run_text::say(run_text::kLoggedIn, language) + u" in " +
               fixed(result.seconds, 1) + u" s";
    }
    if (result.ok) {
        return address(result.device) + u"  ok  " + number(result.bytes) + u" bytes in " +
               fixed(result.seconds, 1) + u" s";
    }
    // the device's texts are still the engine's string type
    std::u16string line = address(result.device) + u"  FAILED  " + oneLine(result.error);
    // the window's text is kept; what happened follows in plain words
    if (result.cause == LinkFailure::TimedOut) {
        line += u" - " + run_text::say(run_text::kStoppedAnswering, language);
    } else if (result.cause == LinkFailure::ClosedByDevice && result.bytes > 0) {
        line += u" - " + run_text::say(run_text::kClosedMidTransfer, language);
    }
    if (const std::u16string cause = causeText(language, result.cause); !cause.empty()) {
        line += u" (" + cause + u")";
    }
    return line;
}

// For 1536 of 4096 bytes after one second the line reads " 37%  1536/4096 bytes  1.5 KiB/s  2 s
// left" after the device; the percentage is cut, the time left (1.67 s) rounded. A total of 0
// means unknown and shows only the bytes and the rate.
std::u16string ProgressBoard::liveLine(std::u16string_view device, size_t bytesDone, size_t bytesTotal,
                                       double seconds)
{
    const double rate = seconds > 0 ? static_cast<double>(bytesDone) / seconds : 0;
    std::u16string line = std::u16string(device) + u"  ";
    if (bytesTotal > 0) {
        line += padded(number(bytesDone * 100 / bytesTotal), 3) + u"%  " + number(bytesDone) + u"/" +
                number(bytesTotal) + u" bytes";
    } else {
        line += number(bytesDone) + u" bytes";
    }
    line += u"  " + fixed(rate / 1024.0, 1) + u" KiB/s";
    // The first test keeps the unsigned subtraction below from wrapping, the second avoids a
    // division by zero.
    if (bytesTotal > bytesDone && rate > 0) {
        line += u"  " + fixed(static_cast<double>(bytesTotal - bytesDone) / rate, 0) + u" s left";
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
        platform::WriteConsoleText(
            platform::ConsoleStream::Error,
            liveLine(address(m_plan.devices[index]), bytesDone, bytesTotal, seconds) + u'\n');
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
    platform::WriteConsoleText(platform::ConsoleStream::Output, resultLine(result, m_plan.language) + u'\n');
    std::fflush(stdout);
}

void ProgressBoard::note(std::u16string_view text)
{
    const std::lock_guard lock(m_mutex);
    clearLocked();
    platform::WriteConsoleText(platform::ConsoleStream::Error, std::u16string(text) + u'\n');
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
    const auto count = [](int value) { return platform::NumberText(static_cast<long long>(value)); };
    std::u16string summary = platform::FormatText(text::kSummary.In(m_plan.language),
                                                  {count(ok + failed), count(ok), count(failed)}) +
                             u'\n';
    if (notStarted > 0) {
        summary += platform::FormatText(text::kNotStarted.In(m_plan.language), {count(notStarted)}) + u'\n';
    }
    platform::WriteConsoleText(platform::ConsoleStream::Output, summary);
    std::fflush(stdout);
}

void ProgressBoard::drawLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_finishing) {
        drawLocked();
        // The wait gives up m_mutex, which lets the device threads update their slots between
        // redraws, and it ends early once m_finishing is set.
        m_wake.wait_for(lock, kRedrawInterval, [this] { return m_finishing; });
    }
}

void ProgressBoard::clearLocked()
{
    // With nothing drawn the sequence must not be sent: terminals commonly take a move by 0 as a
    // move by 1, which would erase a line that is not the display's.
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
    std::vector<std::u16string> lines;
    lines.push_back(u"[" + platform::NumberText(static_cast<long long>(m_done)) + u"/" +
                    number(m_slots.size()) + u" done, " +
                    platform::NumberText(static_cast<long long>(m_failed)) + u" failed]");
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
        const std::u16string device = address(m_plan.devices[i]);
        if (!slot.transferring) {
            lines.push_back(device + u"  connecting");
        } else {
            const double seconds = std::chrono::duration<double>(now - slot.transferStarted).count();
            lines.push_back(liveLine(device, slot.bytesDone, slot.bytesTotal, seconds));
        }
    }
    if (hidden > 0) {
        lines.back() = u"... " + number(hidden + 1) + u" more";
    }
    clearLocked();
    for (const std::u16string& line : lines) {
        platform::WriteConsoleText(
            platform::ConsoleStream::Error,
            line.substr(0, static_cast<size_t>(std::max(1, size.columns - 1))) + u'\n');
    }
    std::fflush(stderr);
    m_drawnLines = static_cast<int>(lines.size());
}

}  // namespace larkspan::cli
