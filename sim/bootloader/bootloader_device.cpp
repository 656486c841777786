#include "sim/bootloader/bootloader_device.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace sim::bootloader {

namespace {

using namespace std::chrono_literals;

constexpr char kProbe[] = "BoOt\r";
constexpr size_t kWindowSize = 64;  // longest command frame kept while parsing

// Local statics are built on first use, so commands can be registered from static objects in other
// source files, whatever order those are initialised in.
std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, CommandHandler>& Registry()
{
    static std::map<std::string, CommandHandler> registry;
    return registry;
}

// Hands back a copy, so the handler runs with the registry unlocked; an unknown word gives an
// empty handler, which Dispatch tests as false.
CommandHandler FindCommand(const std::string& word)
{
    std::lock_guard lock(RegistryMutex());
    const auto it = Registry().find(word);
    return it == Registry().end() ? CommandHandler{} : it->second;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// A second registration of a word replaces the first. Dispatch tests for menu and reset before it
// asks the registry, so handlers under those words are not reached.
void RegisterCommand(const std::string& word, CommandHandler handler)
{
    std::lock_guard lock(RegistryMutex());
    Registry()[word] = std::move(handler);
}

// ---------------------------------------------------------------------------------------------------------------

void CommandContext::Write(const std::string& bytes)
{
    m_device.WriteLine(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void CommandContext::Write(const std::vector<uint8_t>& bytes)
{
    m_device.WriteLine(bytes);
}

std::vector<uint8_t> CommandContext::Read(size_t max, std::chrono::milliseconds timeout)
{
    std::vector<uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < max && !m_device.m_stop) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Only the first byte is waited for; after it the timeout is 0, which takes what has
        // already arrived. The lower bound of 0 matters because poll() waits without end on a
        // negative timeout.
        const auto byte = m_device.NextByte(bytes.empty() ? std::max(left, 0ms) : 0ms);
        if (!byte) {
            break;
        }
        bytes.push_back(*byte);
    }
    return bytes;
}

std::vector<uint8_t> CommandContext::ReadExactly(size_t count, std::chrono::milliseconds silence)
{
    std::vector<uint8_t> bytes;
    while (bytes.size() < count && !m_device.m_stop) {
        // Each round gets the full silence again, so a slow but steady sender may take far longer
        // than that in total; only a gap of this length or a shut-down ends the read early.
        const auto more = Read(count - bytes.size(), silence);
        if (more.empty()) {
            break;
        }
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    return bytes;
}

void CommandContext::Unread(const std::vector<uint8_t>& bytes)
{
    // Goes in front with its order kept: with 4 pending, handing back 2 and 3 gives 2, 3, 4.
    m_device.m_pending.insert(m_device.m_pending.begin(), bytes.begin(), bytes.end());
}

bool CommandContext::Sleep(std::chrono::milliseconds duration)
{
    m_device.m_idle = m_device.m_pending.empty();
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        if (m_device.m_stop) {
            break;
        }
        m_device.ServePlug();
        std::this_thread::sleep_for(
            std::min<std::chrono::nanoseconds>(5ms, deadline - std::chrono::steady_clock::now()));
    }
    m_device.m_idle = false;
    return !m_device.m_stop;
}

void CommandContext::AnswersSilence(bool answers)
{
    m_device.m_answersSilence = answers;
}

DeviceSettings CommandContext::Settings() const
{
    return m_device.Settings();
}

void CommandContext::UpdateSettings(const std::function<void(DeviceSettings&)>& change)
{
    m_device.UpdateSettings(change);
}

void CommandContext::WithFlash(const std::function<void(std::vector<uint8_t>&)>& use)
{
    m_device.WithFlash(use);
}

void CommandContext::PowerOff()
{
    m_device.PowerOff();
}

bool CommandContext::Stopping() const
{
    return m_device.m_stop;
}

// ---------------------------------------------------------------------------------------------------------------

BootloaderDevice::BootloaderDevice(DeviceSettings settings) : m_settings(std::move(settings))
{
    m_slavePath = m_pty.SlavePath();
    m_masterFd = m_pty.MasterFd();
    UpdateLink();
    m_thread = std::thread([this] { Run(); });
}

BootloaderDevice::~BootloaderDevice()
{
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::lock_guard lock(m_mutex);
    if (!m_settings.linkPath.empty()) {
        ::unlink(m_settings.linkPath.c_str());
    }
}

std::string BootloaderDevice::PortPath() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.linkPath.empty() ? m_slavePath : m_settings.linkPath;
}

void BootloaderDevice::Unplug()
{
    m_unplugRequested = true;
    WaitFor([this] { return !m_plugged || m_stop; }, 10s);
}

void BootloaderDevice::PlugIn()
{
    m_plugInRequested = true;
    WaitFor([this] { return m_plugged || m_stop; }, 10s);
}

bool BootloaderDevice::Plugged() const
{
    return m_plugged;
}

size_t BootloaderDevice::Unplugs() const
{
    std::lock_guard lock(m_mutex);
    return m_unplugs;
}

// The link is replaced in one step (a new link renamed over the old one), so that the program never finds
// the name missing or half made while the adapter is in.
void BootloaderDevice::UpdateLink()
{
    std::lock_guard lock(m_mutex);
    const std::string& link = m_settings.linkPath;
    if (link.empty()) {
        return;
    }
    if (!m_plugged) {
        ::unlink(link.c_str());
        return;
    }
    const std::string fresh = link + ".new";
    ::unlink(fresh.c_str());
    if (::symlink(m_slavePath.c_str(), fresh.c_str()) != 0 || ::rename(fresh.c_str(), link.c_str()) != 0) {
        std::perror("bootloader-sim: link");
    }
}

void BootloaderDevice::DoUnplug()
{
    m_pty.Unplug();
    m_masterFd = -1;
    m_plugged = false;
    m_pending.clear();
    m_window.clear();
    {
        std::lock_guard lock(m_mutex);
        ++m_unplugs;
    }
    UpdateLink();
    const auto options = Settings().options;
    const auto replug = options.find("unplug.replug_ms");
    if (replug != options.end()) {
        m_plugInAt = Clock::now() + std::chrono::milliseconds(std::atoll(replug->second.c_str()));
    }
}

void BootloaderDevice::DoPlugIn()
{
    try {
        m_pty.PlugIn();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bootloader-sim: cannot plug in: %s\n", error.what());
        m_plugInAt.reset();
        return;  // stays out
    }
    {
        std::lock_guard lock(m_mutex);
        m_slavePath = m_pty.SlavePath();
        // The board stayed on; its bootloader lost the line and waits for the probe again.
        m_poweredOn = true;
        m_inBootloader = false;
    }
    m_masterFd = m_pty.MasterFd();
    m_plugged = true;
    m_plugInAt.reset();
    UpdateLink();
}

void BootloaderDevice::ServePlug()
{
    if (m_unplugRequested.exchange(false) && m_plugged) {
        DoUnplug();
    }
    const bool due = m_plugInAt && Clock::now() >= *m_plugInAt;
    if ((m_plugInRequested.exchange(false) || due) && !m_plugged) {
        DoPlugIn();
    }
}

void BootloaderDevice::PowerOn()
{
    std::lock_guard lock(m_mutex);
    m_poweredOn = true;
    m_inBootloader = false;
    m_powerOnAt.reset();
}

void BootloaderDevice::PowerOff()
{
    std::lock_guard lock(m_mutex);
    m_poweredOn = false;
    m_inBootloader = false;
    m_powerOnAt.reset();
    // Applies to every switch-off, by the reset command, a handler or a caller, and replaces a
    // time set by PowerOnAfter.
    if (m_settings.powerOnAfterReset) {
        m_powerOnAt = Clock::now() + *m_settings.powerOnAfterReset;
    }
}

void BootloaderDevice::PowerOnAfter(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_powerOnAt = Clock::now() + delay;
}

size_t BootloaderDevice::BoardsSwapped() const
{
    std::lock_guard lock(m_mutex);
    return m_boardsSwapped;
}

bool BootloaderDevice::PoweredOn() const
{
    std::lock_guard lock(m_mutex);
    return m_poweredOn;
}

bool BootloaderDevice::InBootloader() const
{
    std::lock_guard lock(m_mutex);
    return m_inBootloader;
}

DeviceSettings BootloaderDevice::Settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void BootloaderDevice::UpdateSettings(const std::function<void(DeviceSettings&)>& change)
{
    std::lock_guard lock(m_mutex);
    // Runs with m_mutex held: the callback must not call a method that locks it, such as Settings,
    // or the thread blocks itself.
    change(m_settings);
}

void BootloaderDevice::WithFlash(const std::function<void(std::vector<uint8_t>&)>& use)
{
    std::lock_guard lock(m_mutex);
    use(m_flash);
}

std::vector<uint8_t> BootloaderDevice::Received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void BootloaderDevice::ClearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
}

std::vector<std::string> BootloaderDevice::Commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

size_t BootloaderDevice::CommandCount(const std::string& word) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count(m_commands.begin(), m_commands.end(), word));
}

// Empty for a word not yet served and also when nothing has followed its latest frame, because
// Dispatch drops the time of the previous one.
std::optional<std::chrono::steady_clock::time_point> BootloaderDevice::FirstByteAfter(
    const std::string& word) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_firstByteAfter.find(word);
    return it == m_firstByteAfter.end() ? std::nullopt : std::optional(it->second);
}

size_t BootloaderDevice::ProbeAnswers() const
{
    std::lock_guard lock(m_mutex);
    return m_probeAnswers;
}

size_t BootloaderDevice::MenuReplies() const
{
    std::lock_guard lock(m_mutex);
    return m_menuReplies;
}

bool BootloaderDevice::WaitUntilIdle(std::chrono::milliseconds timeout) const
{
    return WaitFor(
        [this] {
            int unread = 0;
            const bool lineEmpty = ::ioctl(m_masterFd.load(), FIONREAD, &unread) == 0 && unread == 0;
            return m_stop || !m_plugged || (m_idle && lineEmpty);
        },
        timeout);
}

bool BootloaderDevice::WaitFor(const std::function<bool()>& predicate,
                               std::chrono::milliseconds timeout) const
{
    const auto deadline = Clock::now() + timeout;
    // The predicate runs without m_mutex, so it may call the locking accessors, and it is tested
    // at least once even with a timeout of 0.
    while (!predicate()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::chrono::nanoseconds BootloaderDevice::ByteTime() const
{
    std::lock_guard lock(m_mutex);
    // The floor of 300 keeps a baud rate of 0 from dividing by zero. 115200 baud gives 86805 ns a
    // byte, 57600 gives 173611 ns.
    const uint32_t baud = std::max<uint32_t>(m_settings.baudRate, 300);
    return std::chrono::nanoseconds(10'000'000'000LL / baud);  // start bit, 8 data bits, stop bit
}

void BootloaderDevice::Run()
{
    while (!m_stop) {
        ServePlug();
        {
            std::lock_guard lock(m_mutex);
            if (m_powerOnAt && Clock::now() >= *m_powerOnAt) {
                m_powerOnAt.reset();
                m_poweredOn = true;
                m_inBootloader = false;
            }
            if (m_nextBoardAt && Clock::now() >= *m_nextBoardAt) {
                // The finished board is gone; the next one is on and listens for the probe.
                m_nextBoardAt.reset();
                m_powerOnAt.reset();
                m_poweredOn = true;
                m_inBootloader = false;
                ++m_boardsSwapped;
            }
        }
        const auto byte = NextByte(20ms);
        if (!byte) {
            continue;
        }
        bool on = false;
        {
            std::lock_guard lock(m_mutex);
            on = m_poweredOn;
        }
        if (!on) {
            m_window.clear();  // switched off: the byte is lost
            continue;
        }
        Feed(*byte);
    }
}

void BootloaderDevice::Feed(uint8_t byte)
{
    m_window.push_back(static_cast<char>(byte));
    if (m_window.size() > kWindowSize) {
        m_window.erase(0, m_window.size() - kWindowSize);
    }
    if (byte != '\r') {
        return;
    }
    bool inBootloader = false;
    {
        std::lock_guard lock(m_mutex);
        inBootloader = m_inBootloader;
    }
    if (!inBootloader) {
        if (EndsWith(m_window, kProbe)) {
            m_window.clear();
            AnswerProbe();
        }
        return;
    }
    // A command frame: CR, 'S', a lower-case word, CR.
    const size_t open = m_window.rfind("\rS", m_window.size() - 2);
    // Rejects a CR without a frame start and the empty word: "\rS\r" has open 0 and size 3, so 2
    // >= 2 returns.
    if (open == std::string::npos || open + 2 >= m_window.size() - 1) {
        return;
    }
    // For "\rSload\r" the size is 7 and open is 0, so 4 characters from index 2 give "load".
    const std::string word = m_window.substr(open + 2, m_window.size() - 1 - (open + 2));
    if (!std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        return;
    }
    // Keep the closing CR: it may open the next frame.
    m_window = "\r";
    Dispatch(word);
}

void BootloaderDevice::Dispatch(const std::string& word)
{
    if (!m_unplugTriggered) {
        const auto options = Settings().options;
        const auto on = options.find("unplug.on");
        if (on != options.end() && on->second == word) {
            m_unplugTriggered = true;
            const auto after = options.find("unplug.after_bytes");
            const long long bytes = after == options.end() ? 0 : std::atoll(after->second.c_str());
            if (bytes <= 0) {
                DoUnplug();
            } else {
                m_unplugCountdown = bytes;
            }
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(word);
        m_firstByteAfter.erase(word);
        if (m_pending.empty()) {
            m_awaitingFirstByte = word;
        } else {
            m_firstByteAfter[word] = Clock::now();
            m_awaitingFirstByte.reset();
        }
    }
    if (word == "menu") {
        AnswerMenu();
    } else if (word == "reset") {
        PowerOff();
    } else if (const CommandHandler handler = FindCommand(word)) {
        CommandContext context(*this);
        handler(context);
        m_answersSilence = false;
    }
    std::lock_guard lock(m_mutex);
    if (!m_settings.boardCycle) {
        return;
    }
    if (word == "prog") {
        // A PIC32 board is done once its menu has shown how the copy into the chip went.
        m_boardCycleAfterMenu = true;
    } else if (word == "load" && m_settings.kind == DeviceKind::Zez) {
        m_nextBoardAt = Clock::now() + *m_settings.boardCycle;
    }
}

void BootloaderDevice::AnswerProbe()
{
    std::string answer;
    {
        std::lock_guard lock(m_mutex);
        m_inBootloader = true;
        ++m_probeAnswers;
        answer = m_settings.kind == DeviceKind::Pic32 ? m_settings.pic32Answer : BuildBootLine(m_settings);
    }
    WriteLine(std::vector<uint8_t>(answer.begin(), answer.end()));
}

void BootloaderDevice::AnswerMenu()
{
    std::string reply;
    {
        std::lock_guard lock(m_mutex);
        if (m_settings.kind != DeviceKind::Pic32) {
            return;  // ZEZ bootloaders have no menu
        }
        if (m_settings.markerlessReplies > 0) {
            --m_settings.markerlessReplies;
            reply = "\r\n?\r\n";
        } else {
            reply = BuildMenuReply(m_settings);
            ++m_menuReplies;
            if (m_boardCycleAfterMenu && m_settings.boardCycle) {
                m_boardCycleAfterMenu = false;
                m_nextBoardAt = Clock::now() + *m_settings.boardCycle;
            }
        }
    }
    WriteLine(std::vector<uint8_t>(reply.begin(), reply.end()));
}

std::optional<uint8_t> BootloaderDevice::NextByte(std::chrono::milliseconds timeout)
{
    if (m_pending.empty()) {
        uint8_t buffer[256];
        const size_t got = ReadLine(buffer, sizeof buffer, timeout);
        m_pending.insert(m_pending.end(), buffer, buffer + got);
    }
    if (m_pending.empty()) {
        return std::nullopt;
    }
    const uint8_t byte = m_pending.front();
    m_pending.pop_front();
    return byte;
}

size_t BootloaderDevice::ReadLine(uint8_t* buffer, size_t max, std::chrono::milliseconds timeout)
{
    ServePlug();
    if (!m_plugged) {
        // Pulled out: nothing comes.
        m_idle = !m_answersSilence;
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(timeout, 20ms));
        m_idle = false;
        return 0;
    }
    bool pace = false;
    {
        std::lock_guard lock(m_mutex);
        pace = m_settings.paceInput;
    }
    const auto byteTime = ByteTime();
    if (pace) {
        // A UART takes one byte per byte time; allow at most 2 ms of credit so that bursts stay short.
        auto now = Clock::now();
        if (m_inputClock < now - 2ms) {
            m_inputClock = now - 2ms;
        }
        if (now - m_inputClock < byteTime) {
            std::this_thread::sleep_until(m_inputClock + byteTime);
            now = Clock::now();
        }
        const auto allowed = static_cast<size_t>((now - m_inputClock) / byteTime);
        max = std::clamp<size_t>(allowed, 1, max);
    }
    if (m_pending.empty()) {
        // Idle only while nothing is on the line: busy again before the first byte is taken, so that a test
        // waiting for idleness never sees the device idle with bytes in hand.
        // In short steps, so that a request to pull the adapter out is served at once.
        pollfd line{m_pty.MasterFd(), POLLIN, 0};
        m_idle = !m_answersSilence;
        const auto deadline = Clock::now() + timeout;
        int ready = 0;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            ready = ::poll(&line, 1, static_cast<int>(std::clamp<long long>(left.count(), 0, 20)));
            if (ready != 0 || Clock::now() >= deadline || m_unplugRequested || m_stop) {
                break;
            }
        }
        m_idle = false;
        if (ready == 0) {
            ServePlug();
            return 0;
        }
    }
    const std::vector<uint8_t> bytes = m_pty.ReadSome(timeout, max);
    if (pace) {
        m_inputClock += byteTime * static_cast<int64_t>(bytes.size());
    }
    if (m_unplugCountdown) {
        *m_unplugCountdown -= static_cast<long long>(bytes.size());
        if (*m_unplugCountdown <= 0) {
            m_unplugCountdown.reset();
            DoUnplug();  // the bytes in hand are the last that came over the line
        }
    }
    if (!bytes.empty()) {
        std::copy(bytes.begin(), bytes.end(), buffer);
        std::lock_guard lock(m_mutex);
        if (m_awaitingFirstByte) {
            m_firstByteAfter[*m_awaitingFirstByte] = Clock::now();
            m_awaitingFirstByte.reset();
        }
        if (m_settings.recordReceived) {
            m_received.insert(m_received.end(), bytes.begin(), bytes.end());
            if (m_received.size() > m_settings.recordLimit) {
                m_received.erase(m_received.begin(),
                                 m_received.begin() +
                                     static_cast<std::ptrdiff_t>(m_received.size() - m_settings.recordLimit));
            }
        }
    }
    return bytes.size();
}

void BootloaderDevice::WriteLine(const std::vector<uint8_t>& bytes)
{
    bool pace = false;
    {
        std::lock_guard lock(m_mutex);
        pace = m_settings.paceOutput;
    }
    ServePlug();
    if (!m_plugged) {
        return;  // pulled out: the bytes go nowhere
    }
    if (!pace) {
        m_pty.Write(bytes, 2s);
        return;
    }
    const auto byteTime = ByteTime();
    constexpr size_t kChunk = 8;
    for (size_t at = 0; at < bytes.size() && !m_stop && m_plugged; at += kChunk) {
        const size_t n = std::min(kChunk, bytes.size() - at);
        const auto now = Clock::now();
        if (m_outputClock < now) {
            m_outputClock = now;
        }
        std::this_thread::sleep_until(m_outputClock);
        m_pty.Write(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(at + n)),
                    2s);
        m_outputClock += byteTime * static_cast<int64_t>(n);
    }
}

}  // namespace sim::bootloader
