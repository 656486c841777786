#include "sim/bootloader/transfer_line.h"

#include <termios.h>

#include <algorithm>
#include <thread>

namespace sim::bootloader {

using namespace std::chrono_literals;

namespace {

// A sender that was late by up to this much may catch up; beyond it the lost time stays lost.
constexpr auto kCatchUpCredit = 2ms;
constexpr size_t kSendSlice = 64;  // bytes written per wake-up when sending at the line rate
constexpr size_t kUnpacedSlice = 1024;
constexpr auto kWaitSlice = 20ms;  // how long one wait for input lasts, so that a shut-down is noticed

}  // namespace

int CommandContext::ProgramSideFd() const
{
    return m_device.m_pty.SlaveFd();
}

std::chrono::nanoseconds LineByteTime(uint32_t baudRate)
{
    return std::chrono::nanoseconds(10'000'000'000LL / std::max<uint32_t>(baudRate, 300));
}

// ---------------------------------------------------------------------------------------------------------------

LineReceiver::LineReceiver(CommandContext& context) : m_context(context)
{
    const DeviceSettings settings = m_context.Settings();
    m_previousPaceInput = settings.paceInput;
    m_paced = settings.paceInput;
    m_byteTime = LineByteTime(settings.baudRate);
    m_fd = m_context.ProgramSideFd();
    m_lineFreeAt = Clock::now();
    m_context.UpdateSettings([](DeviceSettings& s) { s.paceInput = false; });
}

LineReceiver::~LineReceiver()
{
    Hold(false);
    const bool previous = m_previousPaceInput;
    m_context.UpdateSettings([previous](DeviceSettings& s) { s.paceInput = previous; });
}

void LineReceiver::Hold(bool hold)
{
    if (hold == m_held || m_fd < 0) {
        return;
    }
    ::tcflow(m_fd, hold ? TCOOFF : TCOON);
    m_held = hold;
}

void LineReceiver::ReleaseWhenDue()
{
    if (m_held && Clock::now() >= m_lineFreeAt) {
        Hold(false);
    }
}

void LineReceiver::Account(size_t count)
{
    if (!m_paced) {
        return;
    }
    const auto now = Clock::now();
    m_lineFreeAt = std::max(m_lineFreeAt, now - kCatchUpCredit) + m_byteTime * static_cast<Clock::rep>(count);
    if (m_lineFreeAt > now) {
        Hold(true);
    }
}

std::vector<uint8_t> LineReceiver::Receive(size_t max, std::chrono::milliseconds silence)
{
    Clock::duration silent{};
    while (!m_context.Stopping()) {
        if (m_held) {
            // The wire is busy with what was taken. Bytes the program managed to write before it was held are
            // taken at once (its write has returned, so they count as sent); then the hold ends on time.
            const auto busy = std::min<Clock::duration>(m_lineFreeAt - Clock::now(), kWaitSlice);
            std::vector<uint8_t> early = m_context.Read(
                max, std::chrono::floor<std::chrono::milliseconds>(std::max<Clock::duration>(busy, 0ms)));
            if (!early.empty()) {
                Account(early.size());
                return early;
            }
            std::this_thread::sleep_until(std::min(m_lineFreeAt, Clock::now() + kWaitSlice));
            ReleaseWhenDue();
            if (m_held) {
                continue;
            }
        }
        const auto slice = std::min<Clock::duration>(kWaitSlice, silence - silent);
        const auto started = Clock::now();
        std::vector<uint8_t> bytes =
            m_context.Read(max, std::chrono::ceil<std::chrono::milliseconds>(std::max<Clock::duration>(slice, 0ms)));
        if (!bytes.empty()) {
            Account(bytes.size());
            return bytes;
        }
        silent += Clock::now() - started;
        if (silent >= silence) {
            break;
        }
    }
    return {};
}

std::vector<uint8_t> LineReceiver::ReceiveExactly(size_t count, std::chrono::milliseconds silence)
{
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
        const std::vector<uint8_t> more = Receive(count - bytes.size(), silence);
        if (more.empty()) {
            break;
        }
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------------------------

LineSender::LineSender(CommandContext& context) : m_context(context)
{
    const DeviceSettings settings = m_context.Settings();
    m_paced = settings.paceOutput;
    m_byteTime = LineByteTime(settings.baudRate);
    m_next = Clock::now();
    if (m_paced) {
        m_context.UpdateSettings([](DeviceSettings& s) { s.paceOutput = false; });
    }
}

LineSender::~LineSender()
{
    if (m_paced) {
        m_context.UpdateSettings([](DeviceSettings& s) { s.paceOutput = true; });
    }
}

bool LineSender::Send(const std::vector<uint8_t>& bytes)
{
    if (!m_paced) {
        // In slices: each write towards the program is bounded, and a long stream must not run into the bound.
        for (size_t at = 0; at < bytes.size() && !m_context.Stopping(); at += kUnpacedSlice) {
            const size_t n = std::min(kUnpacedSlice, bytes.size() - at);
            m_context.Write(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                 bytes.begin() + static_cast<std::ptrdiff_t>(at + n)));
        }
        return !m_context.Stopping();
    }
    for (size_t at = 0; at < bytes.size(); at += kSendSlice) {
        if (m_context.Stopping()) {
            return false;
        }
        const size_t n = std::min(kSendSlice, bytes.size() - at);
        m_next = std::max(m_next, Clock::now() - kCatchUpCredit);
        std::this_thread::sleep_until(m_next);
        m_context.Write(std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                             bytes.begin() + static_cast<std::ptrdiff_t>(at + n)));
        // The slice occupies the wire for its line time: the next one follows when it has gone out.
        m_next += m_byteTime * static_cast<Clock::rep>(n);
    }
    return !m_context.Stopping();
}

bool LineSender::Send(const std::string& text)
{
    return Send(std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace sim::bootloader
