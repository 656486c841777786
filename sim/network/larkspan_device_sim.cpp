/*
 * Plays the device side of a TCP protocol on the loopback address, for one client at a time, and
 * records what each client did. A background thread accepts a connection, appends a session record
 * and takes the client through login, a mode request and then either a configuration download or a
 * page-by-page upload. The configured fault bends single steps of that dialogue. Records are
 * shared with the calling threads under one mutex, and a condition variable announces their
 * changes. A byte in the wake pipe ends the waits for input, which is how stop gets the thread to
 * return before joining it.
 */
#include "sim/network/larkspan_device_sim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace larkspan_sim {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::string_view kRequestAuth = "REQUEST_AUTH: username/password";
constexpr std::string_view kNotAuthorized = "NOT AUTHORIZED: wrong username/password";
constexpr std::string_view kModes[] = {"USERMODE:WebLoad", "USERMODE:NetLoad", "USERMODE:WriteConf",
                                       "USERMODE:ReadConf"};
// An upload header is 32 bytes: "MESSAGE:LEN:" in bytes 0 to 11, the length field in 12 to 15 and
// the block text in 16 to 31. The end block is 4096 bytes with its header included, so 4064 follow
// it.
constexpr size_t kHeaderSize = 32;
constexpr size_t kEndBlockSize = 4096;
/// A logged-in client may sit idle until its user picks a file.
constexpr auto kIdleTimeout = 600s;
// how long a device with the slow-request fault takes before it asks for the login again
constexpr auto kSlowRequestPause = 2s;

struct FaultEntry {
    Fault fault;
    const char* name;
};
// The single source for both name look-ups and for allFaults. A fault without an entry here would
// be reported as "none" and could not be chosen by name.
constexpr FaultEntry kFaultNames[] = {
    {Fault::None, "none"},
    {Fault::RejectLogin, "reject-login"},
    {Fault::RepeatRequest, "repeat-request"},
    {Fault::RequestForever, "request-forever"},
    {Fault::SlowRequest, "slow-request"},
    {Fault::RequestCrLf, "request-crlf"},
    {Fault::UnexpectedAnswer, "unexpected-answer"},
    {Fault::PartialLogin, "partial-login"},
    {Fault::SilentAfterLogin, "silent-after-login"},
    {Fault::CloseMidUpload, "close-mid-upload"},
    {Fault::SilentMidUpload, "silent-mid-upload"},
    {Fault::ModeReplyCrLf, "mode-reply-crlf"},
    {Fault::OtherModeReply, "other-mode-reply"},
    {Fault::BlockEndAck, "blockend-ack"},
    {Fault::SplitBlockEndAck, "split-blockend-ack"},
    {Fault::SplitTexts, "split-texts"},
    {Fault::Coalesced, "coalesced"},
    {Fault::ReadConfCrLf, "readconf-crlf"},
    {Fault::SilentMidDownload, "silent-mid-download"},
    {Fault::AuthorizedExtra, "authorized-extra"},
    {Fault::ReadConfJoined, "readconf-joined"},
    {Fault::DripDownload, "drip-download"},
    {Fault::NoBlockEnd, "no-blockend"},
    {Fault::StatusFlood, "status-flood"},
    {Fault::ReadConfZeroLate, "readconf-zero-late"},
    {Fault::CutMidPage, "cut-mid-page"},
};

// Repeats a system call that a signal interrupted; other failures come back as -1 with errno
// untouched. The result is narrowed to int, which fits descriptors and the chunk sizes used with
// recv.
int retry(auto&& call)
{
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) {
            return static_cast<int>(result);
        }
    }
}

/// One client connection with a receive buffer; every wait ends at its deadline or at a stop request.
class Link {
public:
    enum class Status { Ok, Closed, TimedOut, Stopped };

    // Both descriptors are borrowed: serve closes the client's after handleConnection returns, and
    // the wake pipe belongs to the simulator.
    Link(int fd, int wakeFd) : m_fd(fd), m_wake(wakeFd) {}

    // Appends one received chunk to the buffer. Ok means that at least one byte was added, so
    // callers loop until they have enough.
    Status fill(Clock::time_point deadline)
    {
        for (;;) {
            // Rounded up, so that a last fraction of a millisecond still counts as time left. The
            // poll below is cut into steps of at most a second, which keeps its argument within
            // int; the loop then works out the rest anew.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                return Status::TimedOut;
            }
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
            const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                return Status::Closed;
            }
            // Looked at before the client's data, so a busy client cannot delay a stop. The wake
            // byte is not read out of the pipe, so each later wait sees the stop as well.
            if (fds[1].revents != 0) {
                return Status::Stopped;
            }
            if (fds[0].revents == 0) {
                continue;
            }
            char chunk[65536];
            const int n = retry([&] { return ::recv(m_fd, chunk, sizeof chunk, 0); });
            // An orderly close (0) and a receive error (-1) are both reported as Closed.
            if (n <= 0) {
                return Status::Closed;
            }
            m_buffer.append(chunk, static_cast<size_t>(n));
            return Status::Ok;
        }
    }

    // Bytes beyond count stay buffered for the next call. On failure, out is left alone and the
    // part that did arrive stays in the buffer.
    Status readExact(size_t count, std::string& out, Clock::time_point deadline)
    {
        while (m_buffer.size() < count) {
            const Status status = fill(deadline);
            if (status != Status::Ok) {
                return status;
            }
        }
        out.assign(m_buffer, 0, count);
        m_buffer.erase(0, count);
        return Status::Ok;
    }

    /// Whatever arrives first, plus what follows it without a pause.
    Status readMessage(std::string& out, Clock::time_point deadline)
    {
        if (m_buffer.empty()) {
            const Status status = fill(deadline);
            if (status != Status::Ok) {
                return status;
            }
        }
        // The login text has no length or terminator, so a pause of 30 ms marks its end; each
        // chunk starts the pause anew. The deadline covers only the wait for the first byte. A
        // close during the pause still yields the message, and the next fill reports the close.
        while (fill(Clock::now() + 30ms) == Status::Ok) {
        }
        out.swap(m_buffer);
        m_buffer.clear();
        return Status::Ok;
    }

    std::string& buffer() { return m_buffer; }

    bool send(std::string_view bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
            // SIGPIPE could end the whole process. A call may take only part of the bytes, hence
            // the loop.
            const int n =
                retry([&] { return ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL); });
            if (n <= 0) {
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }

    /// Waits until the client closes (or the bound or a stop), dropping what it sends.
    void waitForClose(Clock::time_point deadline)
    {
        while (fill(deadline) == Status::Ok) {
            m_buffer.clear();
        }
    }

private:
    int m_fd;
    int m_wake;
    std::string m_buffer;
};

bool allZero(std::string_view bytes)
{
    for (char c : bytes) {
        if (c != '\0') {
            return false;
        }
    }
    return true;
}

bool allDigits(std::string_view bytes)
{
    if (bytes.empty()) {
        return false;
    }
    for (char c : bytes) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

/// Parses "MESSAGE:LEN:" and its field (digits, a zero byte, zero bytes) into msgLen; an error text
/// otherwise.
std::string parseLength(std::string_view header, int& msgLen)
{
    if (header.substr(0, 12) != "MESSAGE:LEN:") {
        return "header does not start with MESSAGE:LEN:";
    }
    const std::string_view field = header.substr(12, 4);
    const size_t zero = field.find('\0');
    // The zero must sit at index 2 or 3, so two or three digits are accepted: "33\0\0" gives 33
    // and "160\0" gives 160, while "5\0\0\0" and "1600" are refused. This also keeps stoi below
    // from throwing.
    if (zero == std::string_view::npos || zero < 2 || !allDigits(field.substr(0, zero)) ||
        !allZero(field.substr(zero))) {
        return "malformed length field";
    }
    msgLen = std::stoi(std::string(field.substr(0, zero)));
    return {};
}

}  // namespace

const char* faultName(Fault fault)
{
    for (const FaultEntry& entry : kFaultNames) {
        if (entry.fault == fault) {
            return entry.name;
        }
    }
    return "none";
}

std::optional<Fault> faultFromName(const std::string& name)
{
    for (const FaultEntry& entry : kFaultNames) {
        if (name == entry.name) {
            return entry.fault;
        }
    }
    return std::nullopt;
}

std::vector<Fault> allFaults()
{
    std::vector<Fault> faults;
    for (const FaultEntry& entry : kFaultNames) {
        faults.push_back(entry.fault);
    }
    return faults;
}

std::vector<std::string> DeviceSimulator::samplePages(int count, size_t size)
{
    std::vector<std::string> pages;
    for (int page = 0; page < count; ++page) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            // The pattern depends on page and offset, so a swapped or shifted page shows up in a
            // comparison. Page 3, offset 20 gives 111 + 220 + 1 = 332, stored as 76 after the
            // mask.
            data[i] = static_cast<char>((static_cast<size_t>(page) * 37 + i * 11 + 1) & 0xFF);
        }
        if (size >= 4) {
            data[1] = '\r';  // configuration bytes may be line ends too
            data[2] = '\n';
        }
        pages.push_back(std::move(data));
    }
    return pages;
}

DeviceSimulator::DeviceSimulator(SimOptions options) : m_options(std::move(options))
{
    int fds[2] = {-1, -1};
    // Non-blocking, so that requestStop cannot hang on a full pipe. If the pipe cannot be made,
    // both ends stay -1 and start refuses to run.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
}

DeviceSimulator::~DeviceSimulator()
{
    // The thread polls these descriptors, so it has to be joined before they are closed.
    stop();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
    }
    if (m_wakeRead >= 0) {
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
    }
}

bool DeviceSimulator::listen()
{
    // Makes a second call harmless: start listens on the caller's thread and serve calls this
    // again on its own.
    if (m_listenFd >= 0) {
        return true;
    }
    const int family = m_options.ipv6 ? AF_INET6 : AF_INET;
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (m_options.ipv6) {
        auto* six = reinterpret_cast<sockaddr_in6*>(&address);
        six->sin6_family = AF_INET6;
        six->sin6_addr = in6addr_loopback;
        six->sin6_port = htons(m_options.port);
        length = sizeof(sockaddr_in6);
    } else {
        auto* four = reinterpret_cast<sockaddr_in*>(&address);
        four->sin_family = AF_INET;
        four->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        four->sin_port = htons(m_options.port);
        length = sizeof(sockaddr_in);
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // With port 0 in the options the kernel picks a free port at bind, so the real number is read
    // back from the socket.
    m_port = m_options.ipv6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                            : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    m_listenFd = fd;
    return true;
}

bool DeviceSimulator::start()
{
    if (!listen() || m_wakeRead < 0) {
        return false;
    }
    // The socket is already listening here, so a client may connect as soon as start returns; the
    // kernel queues it until the thread accepts.
    m_thread = std::thread([this] { serve(); });
    return true;
}

// Only signals and does not wait; stop adds the join. As the byte remains in the pipe, a stopped
// simulator does not serve again.
void DeviceSimulator::requestStop()
{
    if (m_wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &byte, 1);
    }
}

void DeviceSimulator::stop()
{
    requestStop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void DeviceSimulator::serve()
{
    if (!listen()) {
        return;
    }
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        // Waits without a time limit; a new client or the wake pipe ends it.
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0 || fds[1].revents != 0) {
            return;
        }
        const int client = retry([&] { return ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC); });
        if (client < 0) {
            continue;
        }
        const int yes = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // Link::send does not watch the wake pipe. This limit makes a send to a client that has
        // stopped reading fail after 15 seconds, so the thread can still reach a stop.
        timeval sendTimeout{15, 0};
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
        {
            // Clients are handled strictly one after another, so from here until the next accept
            // the last record is the current session.
            const std::lock_guard lock(m_mutex);
            m_sessions.emplace_back();
        }
        handleConnection(client);
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
        {
            // Set after the socket is closed, so whoever waits for a finished session finds the
            // connection already down.
            const std::lock_guard lock(m_mutex);
            m_sessions.back().finished = true;
        }
        m_changed.notify_all();
    }
}

std::vector<SessionRecord> DeviceSimulator::sessions() const
{
    const std::lock_guard lock(m_mutex);
    return m_sessions;
}

bool DeviceSimulator::waitForLatest(const std::function<bool(const SessionRecord&)>& done,
                                    std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The callback runs with the mutex held, so it should only look at the record it is given and
    // not call back into the simulator. With no session yet the wait goes on until the time-out.
    return m_changed.wait_for(lock, timeout, [&] { return !m_sessions.empty() && done(m_sessions.back()); });
}

bool DeviceSimulator::waitForSessions(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        size_t finished = 0;
        for (const SessionRecord& record : m_sessions) {
            finished += record.finished ? 1 : 0;
        }
        return finished >= count;
    });
}

// Runs one whole session on the server thread. Each return simply ends the session, since serve
// closes the socket and marks the record finished.
void DeviceSimulator::handleConnection(int fd)
{
    Link link(fd, m_wakeRead);
    const Fault fault = m_options.fault;
    // Computed anew at each use, so clientTimeout limits a single wait and not the whole session.
    const auto deadline = [this] { return Clock::now() + m_options.clientTimeout; };
    // The one way this method changes its record: under the mutex, followed by a wake-up for the
    // waiting threads. The change must not call sessions(), which takes the same mutex.
    const auto note = [this](auto&& change) {
        const std::lock_guard lock(m_mutex);
        change(m_sessions.back());
        m_changed.notify_all();
    };
    // Only records the text. The caller decides whether the session ends.
    const auto error = [&](std::string what) {
        note([&](SessionRecord& r) { r.errors.push_back(std::move(what)); });
    };
    // A text of the device, with its zero byte; split in two parts when asked to.
    const auto sendText = [&](std::string_view text, bool withZero = true) {
        std::string bytes(text);
        if (withZero) {
            bytes.push_back('\0');
        }
        // "BLOCK#END" with its zero byte is 10 bytes and goes out as 5 and 5, with a pause that
        // lets the client read the first part alone.
        if (fault == Fault::SplitTexts && bytes.size() > 4) {
            const size_t half = bytes.size() / 2;
            if (!link.send(std::string_view(bytes).substr(0, half))) {
                return false;
            }
            std::this_thread::sleep_for(30ms);
            return link.send(std::string_view(bytes).substr(half));
        }
        return link.send(bytes);
    };

    // login: the device speaks first
    sendText(fault == Fault::RequestCrLf ? std::string(kRequestAuth) + "\r\n" : std::string(kRequestAuth),
             fault != Fault::RequestCrLf);
    // Compared byte for byte with the message received, so a trailing zero or line end from the
    // client counts as wrong credentials.
    const std::string expected = m_options.login + "/" + m_options.password;
    for (;;) {
        std::string credentials;
        if (link.readMessage(credentials, deadline()) != Link::Status::Ok) {
            return;
        }
        note([&](SessionRecord& r) { r.credentials.push_back(credentials); });
        if (fault == Fault::RequestForever) {
            sendText(kRequestAuth);
            continue;
        }
        if (fault == Fault::SlowRequest) {
            // Serves as a pause that ends early if the client closes. Anything sent during it is
            // dropped and not recorded, and this fault never lets the login succeed.
            link.waitForClose(Clock::now() + kSlowRequestPause);
            if (!sendText(kRequestAuth)) {
                return;
            }
            continue;
        }
        if (fault == Fault::RepeatRequest && credentials == expected) {
            // The current attempt was recorded above, so a count of 1 means the first one. A
            // correct login is asked for once more and accepted the second time.
            const bool first = sessions().back().credentials.size() == 1;
            if (first) {
                sendText(kRequestAuth);
                continue;
            }
        }
        if (fault == Fault::RejectLogin || credentials != expected) {
            sendText(kNotAuthorized);
            link.waitForClose(deadline());
            return;
        }
        if (fault == Fault::UnexpectedAnswer) {
            sendText("WELCOME");
            link.waitForClose(deadline());
            return;
        }
        if (fault == Fault::PartialLogin) {
            sendText("AUTHORIZED: " + m_options.login.substr(0, m_options.login.size() / 2));
            link.waitForClose(deadline());
            return;
        }
        sendText("AUTHORIZED: " + m_options.login + (fault == Fault::AuthorizedExtra ? " (admin)" : ""));
        break;
    }
    if (fault == Fault::SilentAfterLogin) {
        link.waitForClose(Clock::now() + kIdleTimeout);
        return;
    }

    // the mode request, after any idle time the user takes
    std::string& buffer = link.buffer();
    std::string_view mode;
    for (;;) {
        // Sorts the buffer into three cases. "USERMODE:ReadConf" is a full match, "USERMODE:Re"
        // could still become one and waits for more, and "USERMODE:X" fits no mode and ends the
        // session. An empty buffer counts as a possible start.
        bool prefix = buffer.empty();
        for (std::string_view candidate : kModes) {
            if (buffer.size() >= candidate.size() &&
                std::string_view(buffer).substr(0, candidate.size()) == candidate) {
                mode = candidate;
            } else if (buffer.size() < candidate.size() && candidate.substr(0, buffer.size()) == buffer) {
                prefix = true;
            }
        }
        if (!mode.empty()) {
            break;
        }
        if (!prefix) {
            error("unknown mode request: " + buffer);
            return;
        }
        if (link.fill(Clock::now() + kIdleTimeout) != Link::Status::Ok) {
            return;
        }
    }
    // The view points at the constant table and not at the buffer, so mode stays valid after the
    // erase.
    buffer.erase(0, mode.size());
    note([&](SessionRecord& r) { r.modeRequests.emplace_back(mode); });
    // The client must wait for the reply before it sends more, so surplus bytes here break the
    // protocol.
    if (!buffer.empty()) {
        error("bytes sent before the mode reply");
        return;
    }

    // A download runs one way: the reply, then the raw pages. No end marker follows; the last page
    // is followed by the close of the connection.
    if (mode == "USERMODE:ReadConf") {
        if (fault == Fault::ReadConfCrLf) {
            sendText("USERMODE:ReadConf\r\n", false);
            link.waitForClose(deadline());
            return;
        }
        if (fault == Fault::Coalesced) {
            std::string all("USERMODE:ReadConf");
            all.push_back('\0');
            for (const std::string& page : m_options.configPages) {
                all += page;
            }
            link.send(all);
            return;
        }
        // Under these two faults the first page travels with the reply, so the loop below has to
        // start at the second one. With no pages there is nothing to join.
        const bool firstJoined = (fault == Fault::ReadConfJoined || fault == Fault::ReadConfZeroLate) &&
                                 !m_options.configPages.empty();
        if (fault == Fault::ReadConfJoined) {
            std::string joined("USERMODE:ReadConf");
            if (!m_options.configPages.empty()) {
                joined += m_options.configPages.front();
            }
            link.send(joined);
        } else if (fault == Fault::ReadConfZeroLate) {
            // the text alone, then its zero byte in front of the first page, a moment later
            link.send("USERMODE:ReadConf");
            std::this_thread::sleep_for(30ms);
            std::string zeroAndPage(1, '\0');
            if (!m_options.configPages.empty()) {
                zeroAndPage += m_options.configPages.front();
            }
            link.send(zeroAndPage);
        } else {
            sendText("USERMODE:ReadConf");
        }
        // Counts the pages gone out, a joined first page included. With faultAfterPages at 2, two
        // whole pages are sent and the fault strikes at the third.
        int sent = firstJoined ? 1 : 0;
        for (size_t i = static_cast<size_t>(sent); i < m_options.configPages.size(); ++i) {
            const std::string& page = m_options.configPages[i];
            if (fault == Fault::SilentMidDownload && sent == m_options.faultAfterPages) {
                link.waitForClose(deadline());
                return;
            }
            if (fault == Fault::CutMidPage && sent == m_options.faultAfterPages) {
                link.send(std::string_view(page).substr(0, page.size() / 2));
                return;
            }
            if (fault == Fault::DripDownload && sent == m_options.faultAfterPages) {
                // After each byte the client gets 50 ms in which it must stay silent; data, a
                // close or a stop ends the drip. A 128-byte page takes at least 6.4 seconds this
                // way, though the line is never quiet for long.
                for (const char byte : page) {
                    if (!link.send(std::string_view(&byte, 1)) ||
                        link.fill(Clock::now() + 50ms) != Link::Status::TimedOut) {
                        return;  // the client gave up (or the simulator stops)
                    }
                }
                return;
            }
            if (m_options.pageDelay.count() > 0) {
                std::this_thread::sleep_for(m_options.pageDelay);
            }
            if (!link.send(page)) {
                return;
            }
            ++sent;
            // one page per message, as the device's EEPROM reads come
            std::this_thread::sleep_for(1ms);
        }
        return;
    }

    // an upload
    std::string reply(mode);
    if (fault == Fault::OtherModeReply) {
        // Picks a valid mode that differs from the one asked for: NetLoad is answered with
        // WebLoad, the other upload modes with NetLoad.
        reply = mode == "USERMODE:NetLoad" ? "USERMODE:WebLoad" : "USERMODE:NetLoad";
    }
    if (fault == Fault::ModeReplyCrLf) {
        sendText(reply + "\r\n", false);
    } else {
        sendText(reply);
    }
    // Pages must arrive as 0, 1, 2 and so on; a repeated or skipped number ends the session with
    // an error.
    uint32_t expectedPage = 0;
    bool blockEndSent = false;
    for (;;) {
        std::string header;
        const Link::Status status = link.readExact(kHeaderSize, header, deadline());
        if (status == Link::Status::Closed) {
            error("connection closed before the end block");
            return;
        }
        // A time-out or a stop ends the session without an error; only a close before the end
        // block is held against the client.
        if (status != Link::Status::Ok) {
            return;
        }
        int msgLen = 0;
        if (std::string problem = parseLength(header, msgLen); !problem.empty()) {
            error(problem);
            return;
        }
        // Tested before the page number is parsed, as both kinds of block begin with "BLOCK#". The
        // explicit length keeps the literal's zero byte in the comparison.
        if (std::string_view(header).substr(16, 10) == std::string_view("BLOCK#END\0", 10)) {
            std::string rest;
            // 26 is the 16 bytes in front of the text plus the 10 of "BLOCK#END" with its zero.
            // The field is compared as well because parseLength would also accept "26" followed by
            // two zeros.
            if (msgLen != 26 || std::string_view(header).substr(12, 4) != std::string_view("026\0", 4) ||
                !allZero(std::string_view(header).substr(26))) {
                error("malformed end block header");
                return;
            }
            if (link.readExact(kEndBlockSize - kHeaderSize, rest, deadline()) != Link::Status::Ok) {
                error("end block cut short");
                return;
            }
            if (!allZero(rest)) {
                error("end block holds more than zero bytes");
                return;
            }
            const std::vector<ReceivedPage> pages = sessions().back().pages;
            // Only the last page may be shorter than 160, that is 32 header bytes and 128 of data.
            // Writing i + 1 < size keeps an upload without pages from wrapping below zero. A short
            // page is noted, but the session goes on.
            for (size_t i = 0; i + 1 < pages.size(); ++i) {
                if (pages[i].msgLen != 160) {
                    error("page " + std::to_string(i) + " is not full but not the last");
                }
            }
            note([](SessionRecord& r) { r.endBlock = true; });
            if (fault == Fault::NoBlockEnd) {
                link.waitForClose(deadline());
                return;
            }
            if (fault == Fault::StatusFlood) {
                const auto until = deadline();
                std::string busy("Flash busy");
                busy.push_back('\0');
                // Repeats the status text about every 5 ms until the client sends something or
                // closes, a stop arrives or the deadline passes.
                while (link.send(busy) && link.fill(Clock::now() + 5ms) == Link::Status::TimedOut &&
                       Clock::now() < until) {
                }
                return;
            }
            // Skipped when a short page was already answered with "BLOCK#END". In that case
            // endAcknowledged stays false.
            if (!blockEndSent) {
                if (fault == Fault::Coalesced) {
                    std::string joined("Flash written");
                    joined.push_back('\0');
                    joined += "BLOCK#END";
                    joined.push_back('\0');
                    link.send(joined);
                } else {
                    sendText("BLOCK#END");
                }
                note([](SessionRecord& r) { r.endAcknowledged = true; });
            }
            link.waitForClose(deadline());
            return;
        }
        const std::string_view block = std::string_view(header).substr(16);
        // The 16 bytes are "BLOCK#", nine digits and a zero, as in "BLOCK#000000012". Nine digits
        // reach 999999999 at most, which fits the 32-bit page number.
        if (block.substr(0, 6) != "BLOCK#" || !allDigits(block.substr(6, 9)) || block[15] != '\0') {
            error("malformed page number field");
            return;
        }
        const auto number = static_cast<uint32_t>(std::stoul(std::string(block.substr(6, 9))));
        if (number != expectedPage) {
            error("page " + std::to_string(number) + " where " + std::to_string(expectedPage) + " was due");
            return;
        }
        // The length counts the header, so this allows 1 to 129 data bytes and the subtraction
        // below never gives zero.
        if (msgLen < 33 || msgLen > 161) {
            error("page length " + std::to_string(msgLen) + " out of range");
            return;
        }
        std::string data;
        if (link.readExact(static_cast<size_t>(msgLen) - kHeaderSize, data, deadline()) != Link::Status::Ok) {
            error("page " + std::to_string(number) + " cut short");
            return;
        }
        note([&](SessionRecord& r) { r.pages.push_back({number, msgLen, std::move(data)}); });
        ++expectedPage;
        // expectedPage has just been raised and now equals the number of pages received. With
        // faultAfterPages at 3, the session breaks off after page number 2, which gets no
        // acknowledgement.
        if (fault == Fault::CloseMidUpload && static_cast<int>(expectedPage) == m_options.faultAfterPages) {
            return;
        }
        if (fault == Fault::SilentMidUpload && static_cast<int>(expectedPage) == m_options.faultAfterPages) {
            link.waitForClose(deadline());
            return;
        }
        if (m_options.pageDelay.count() > 0) {
            std::this_thread::sleep_for(m_options.pageDelay);
        }
        // A page that is not full is taken for the last one and answered with the end text instead
        // of the usual acknowledgement. If the last page is full, this does not apply and the end
        // block is answered as normal.
        if ((fault == Fault::BlockEndAck || fault == Fault::SplitBlockEndAck) && msgLen != 160) {
            if (fault == Fault::SplitBlockEndAck) {
                link.send("BLOCK");
                std::this_thread::sleep_for(30ms);
                link.send(std::string_view("#END\0", 5));
            } else {
                sendText("BLOCK#END");
            }
            blockEndSent = true;
        } else if (!sendText(m_options.ack)) {
            return;
        }
        // Nothing has been received since the page was read, so bytes in the buffer arrived along
        // with it and were sent before the client could have seen the acknowledgement.
        if (!link.buffer().empty()) {
            error("page sent before the acknowledgement of the one before");
            return;
        }
    }
}

}  // namespace larkspan_sim
