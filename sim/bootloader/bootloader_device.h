#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/common/pseudo_terminal.h"

namespace sim::bootloader {

/// The two families of devices behind the device list: row 0 (PIC32, menu protocol, 115200 baud) and rows 1
/// to 3 (ZEZ, "BOOT " line, 57600 baud).
enum class DeviceKind { Pic32, Zez };

/// What the simulated bootloader answers. Every text is sent as raw bytes (one char = one byte).
struct DeviceSettings {
    DeviceKind kind = DeviceKind::Pic32;

    // ---- Answer to the probe "BoOt\r" ----
    /// PIC32: any text with a lower-case 'l' tells the program that the bootloader listens.
    std::string pic32Answer = "\r\nBootloader bereit\r\n";
    /// ZEZ: the "BOOT " line is preceded by CR LF when set.
    bool bootLineLeadingCrLf = true;
    /// Fault mode: "BOOT" is followed by '-' instead of the space, which the program must not recognise.
    bool bootWithoutSpace = false;
    std::string zezHeader = "ZEZ Bootloader 2.0";  ///< padded to 21 characters behind "BOOT "
    std::string zezSoftware = "QV380MUX";          ///< 8 characters
    std::string zezVersion = "V 2.13  ";           ///< 8 characters
    std::string zezDate = "03.11.25";              ///< 8 characters

    // ---- Menu reply of a PIC32 device ----
    std::string menuPrefix = "\r\n";  ///< text before "Bootloader"; empty puts the marker at position 0
    std::string producer = "Quorvane GmbH";  ///< value behind "Hersteller:", padded to 16
    std::string hardware = "ALDERON6-R2";    ///< value behind "Hardware  :", padded to 16 (may be 16 x 0xFF)
    std::string bootloaderVersion = "2.04";
    std::string bootloaderDate = "14.03.2025";
    std::string runningSoftware = "ALD6-FW";
    std::string runningVersion = "3.08";
    std::string runningDate = "02.12.25";
    bool flashHasFirmware = true;  ///< false answers "Keine Firmware geladen."
    std::string flashSoftware = "ALD6-FW";
    std::string flashVersion = "3.10";
    std::string flashDate = "12.01.26";
    bool previousUpdateKnown = true;  ///< false leaves the previous-update line out
    int previousUpdateError = 0;      ///< 0: "erfolgreich"; otherwise "Fehlercode: N" (one character)
    /// The next N menu queries get an answer without any marker.
    int markerlessReplies = 0;

    // ---- Line ----
    uint32_t baudRate = 115200;
    bool paceOutput = false;  ///< send at the line rate (10 bits a byte) instead of all at once
    bool paceInput = true;    ///< take bytes off the line no faster than the line rate, as a UART does

    // ---- Power ----
    /// Seconds after each reset after which the device switches itself on again (empty: stays off).
    std::optional<std::chrono::milliseconds> powerOnAfterReset;
    /// A production station's board cycle: this long after each finished load (the first menu reply after
    /// the copy into the chip of a PIC32 device, which shows the update's result; the last chunk of a ZEZ
    /// device) the board is taken away and the next one, switched on and waiting for the probe, takes its
    /// place (empty: the board stays).
    std::optional<std::chrono::milliseconds> boardCycle;

    // ---- Plug ----
    /// A fixed name for the port: a symbolic link to the pseudo-terminal, made at the start and at each
    /// plug-in and removed at each unplugging, as a USB adapter's port comes and goes (empty: none).
    std::string linkPath;

    // ---- Recording ----
    bool recordReceived = true;
    size_t recordLimit = 16 * 1024 * 1024;  ///< oldest bytes are dropped beyond this

    /// Free-form options for command handlers added next to this file (fault modes of the transfers), and
    /// the adapter pulled out in the middle: unplug.on=WORD (once, at the first frame of that command),
    /// unplug.after_bytes=N (that many bytes received after the frame; default 0, before the command is
    /// served), unplug.replug_ms=N (plugged in again that long after; default: stays out).
    std::map<std::string, std::string> options;
};

class BootloaderDevice;

/// What a command handler may do: talk on the line, reach the flash image and the settings, switch off.
class CommandContext {
public:
    explicit CommandContext(BootloaderDevice& device) : m_device(device) {}

    /// Sends bytes towards the program (at the line rate when the settings pace output).
    void Write(const std::string& bytes);
    void Write(const std::vector<uint8_t>& bytes);
    /// Up to `max` received bytes, waiting at most `timeout` for the first; empty on silence or shut-down.
    std::vector<uint8_t> Read(size_t max, std::chrono::milliseconds timeout);
    /// Exactly `count` bytes unless the line stays silent for `silence`; returns what arrived.
    std::vector<uint8_t> ReadExactly(size_t count, std::chrono::milliseconds silence);
    /// Hands bytes a handler took but that were not meant for it back to the command parser, before anything
    /// newer.
    void Unread(const std::vector<uint8_t>& bytes);
    /// Waits, returning early (false) when the device is being destroyed.
    bool Sleep(std::chrono::milliseconds duration);
    /// Whether the command answers once the line falls silent (the end of a file's chunks): until it has, its
    /// waits for input do not count as idle (BootloaderDevice::WaitUntilIdle). Ends with the command.
    void AnswersSilence(bool answers);

    /// Copy of the settings, and a change to them under the device's lock.
    DeviceSettings Settings() const;
    void UpdateSettings(const std::function<void(DeviceSettings&)>& change);
    /// The flash image under the device's lock.
    void WithFlash(const std::function<void(std::vector<uint8_t>&)>& use);

    /// Switches the device off (as the reset command does).
    void PowerOff();
    bool Stopping() const;
    BootloaderDevice& Device() { return m_device; }

private:
    BootloaderDevice& m_device;
};

using CommandHandler = std::function<void(CommandContext&)>;

/// Adds a command word ("load" for "\rSload\r") to every device of this program. Call it from a static object
/// in a file next to this one:
///   static const sim::bootloader::CommandRegistration kLoad{"load", &HandleLoad};
void RegisterCommand(const std::string& word, CommandHandler handler);
struct CommandRegistration {
    CommandRegistration(const std::string& word, CommandHandler handler)
    {
        RegisterCommand(word, std::move(handler));
    }
};

/// A device with a bootloader on the device end of a pseudo-terminal. It runs on its own thread. Switched off
/// it reads and ignores its input; switched on it answers the first probe and then serves commands framed as
/// "\rS<word>\r" until a reset switches it off again.
class BootloaderDevice {
public:
    explicit BootloaderDevice(DeviceSettings settings = {});
    ~BootloaderDevice();
    BootloaderDevice(const BootloaderDevice&) = delete;
    BootloaderDevice& operator=(const BootloaderDevice&) = delete;

    /// What the program opens as its serial port: the link when the settings name one, else the
    /// pseudo-terminal (which changes with each plug-in).
    std::string PortPath() const;

    /// The adapter pulled out (PseudoTerminal::Unplug; the link goes too). Done by the device thread; returns
    /// once it is done.
    void Unplug();
    /// The adapter plugged in again: a new pseudo-terminal behind the link, and the board waits for the probe
    /// again, as one that has stayed on in its bootloader does after the line went. Returns once done.
    void PlugIn();
    bool Plugged() const;
    /// How often the adapter was pulled out so far.
    size_t Unplugs() const;

    void PowerOn();
    void PowerOff();
    /// Switches on once `delay` has passed.
    void PowerOnAfter(std::chrono::milliseconds delay);
    /// Boards put in by the board cycle so far (the first board not counted).
    size_t BoardsSwapped() const;
    bool PoweredOn() const;
    /// Switched on and the probe answered: the bootloader serves commands.
    bool InBootloader() const;

    DeviceSettings Settings() const;
    void UpdateSettings(const std::function<void(DeviceSettings&)>& change);
    void WithFlash(const std::function<void(std::vector<uint8_t>&)>& use);

    /// Every byte received since the start (or the last ClearReceived), in order.
    std::vector<uint8_t> Received() const;
    void ClearReceived();
    /// Command words served, in order ("menu", "reset", ...).
    std::vector<std::string> Commands() const;
    size_t CommandCount(const std::string& word) const;
    /// When the first byte after the last frame of command `word` came off the line (none yet: empty). A
    /// byte that came together with the frame counts as coming at once.
    std::optional<std::chrono::steady_clock::time_point> FirstByteAfter(const std::string& word) const;
    size_t ProbeAnswers() const;
    /// How many menu replies carried the markers.
    size_t MenuReplies() const;

    /// Blocks until `predicate` holds or `timeout` passed; checks every 10 ms.
    bool WaitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) const;
    /// Blocks until the device has taken every byte off the line and waits for more (or pauses in a command,
    /// as a device busy with its flash does): whatever it answers to what it got so far has been sent. A
    /// test's stand-in for a device that is always quicker than the program's fixed waits, however busy the
    /// machine. False after `timeout`.
    bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

private:
    friend class CommandContext;
    using Clock = std::chrono::steady_clock;

    void Run();
    void Feed(uint8_t byte);
    void Dispatch(const std::string& word);
    void AnswerProbe();
    void AnswerMenu();
    /// Takes at most `max` bytes off the line, obeying input pacing; records them.
    size_t ReadLine(uint8_t* buffer, size_t max, std::chrono::milliseconds timeout);
    std::optional<uint8_t> NextByte(std::chrono::milliseconds timeout);
    void WriteLine(const std::vector<uint8_t>& bytes);
    std::chrono::nanoseconds ByteTime() const;
    /// Device thread: carries out a requested or due unplugging or plug-in.
    void ServePlug();
    void DoUnplug();
    void DoPlugIn();
    void UpdateLink();

    PseudoTerminal m_pty;
    mutable std::mutex m_mutex;
    DeviceSettings m_settings;
    std::vector<uint8_t> m_flash;
    std::vector<uint8_t> m_received;
    std::vector<std::string> m_commands;
    std::map<std::string, Clock::time_point> m_firstByteAfter;
    std::optional<std::string> m_awaitingFirstByte;  ///< the command whose next byte is still to come
    size_t m_probeAnswers = 0;
    size_t m_menuReplies = 0;
    bool m_poweredOn = false;
    bool m_inBootloader = false;
    std::optional<Clock::time_point> m_powerOnAt;
    std::optional<Clock::time_point> m_nextBoardAt;
    bool m_boardCycleAfterMenu = false;  ///< the copy command came: the cycle starts with the next menu
    size_t m_boardsSwapped = 0;

    // Owned by the device thread.
    std::deque<uint8_t> m_pending;
    std::string m_window;
    Clock::time_point m_inputClock{};
    Clock::time_point m_outputClock{};

    // The plug: requests from other threads, carried out by the device thread.
    std::atomic<bool> m_unplugRequested{false};
    std::atomic<bool> m_plugInRequested{false};
    std::atomic<bool> m_plugged{true};
    std::atomic<int> m_masterFd{-1};
    std::string m_slavePath;  // guarded by m_mutex
    size_t m_unplugs = 0;     // guarded by m_mutex
    std::optional<Clock::time_point> m_plugInAt;  // device thread
    std::optional<long long> m_unplugCountdown;   // device thread: bytes still to come before the unplugging
    bool m_unplugTriggered = false;               // device thread

    std::atomic<bool> m_stop{false};
    /// The device thread waits for input with nothing unread in hand, or pauses in a command.
    std::atomic<bool> m_idle{false};
    bool m_answersSilence = false;  ///< owned by the device thread (CommandContext::AnswersSilence)
    std::thread m_thread;
};

/// The menu reply of a PIC32 device for `settings` (begins with the prefix, then "Bootloader:").
std::string BuildMenuReply(const DeviceSettings& settings);
/// The "BOOT " line of a ZEZ device for `settings`.
std::string BuildBootLine(const DeviceSettings& settings);

}  // namespace sim::bootloader
