#include "sim/bootloader/transfer_line.h"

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

std::chrono::nanoseconds LineByteTime(uint32_t baudRate)
{
    return std::chrono::nanoseconds(10'000'000'000LL / std::max<uint32_t>(baudRate, 300));
}

// ---------------------------------------------------------------------------------------------------------------

LineReceiver::LineReceiver(CommandContext& context) : m_context(context)
{
    m_previousPaceInput = m_context.Settings().paceInput;
    m_context.UpdateSettings([](DeviceSettings& s) { s.paceInput = false; });
}

LineReceiver::~LineReceiver()
{
    const bool previous = m_previousPaceInput;
    m_context.UpdateSettings([previous](DeviceSettings& s) { s.paceInput = previous; });
}

std::vector<uint8_t> LineReceiver::Receive(size_t max, std::chrono::milliseconds silence)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + silence;
    while (!m_context.Stopping()) {
        const auto left = deadline - Clock::now();
        const auto slice = std::min<Clock::duration>(kWaitSlice, std::max<Clock::duration>(left, 0ms));
        std::vector<uint8_t> bytes = m_context.Read(max, std::chrono::ceil<std::chrono::milliseconds>(slice));
        if (!bytes.empty() || Clock::now() >= deadline) {
            return bytes;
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
        // In slices: each write towards the program is bounded, and a long stream must not run into the
        // bound.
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
