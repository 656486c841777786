#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace larkspan_sim {

/// How the simulated device misbehaves.
enum class Fault {
    None,
    RejectLogin,        ///< answers every login with "NOT AUTHORIZED: wrong username/password"
    RepeatRequest,      ///< asks for the login a second time before accepting it
    RequestForever,     ///< asks for the login again after every answer
    RequestCrLf,        ///< sends its request followed by CR LF
    UnexpectedAnswer,   ///< answers the login with an unrelated text
    PartialLogin,       ///< answers "AUTHORIZED: " with only the first characters of the login
    SilentAfterLogin,   ///< accepts the login, then never answers again
    CloseMidUpload,     ///< closes the connection after `faultAfterPages` pages
    SilentMidUpload,    ///< stops acknowledging after `faultAfterPages` pages
    ModeReplyCrLf,      ///< answers the mode request with its text and CR LF
    OtherModeReply,     ///< answers an upload mode request with another upload mode text
    BlockEndAck,        ///< acknowledges the last (short) page with "BLOCK#END"
    SplitBlockEndAck,   ///< as BlockEndAck, but that "BLOCK#END" comes in two parts, a moment apart
    SplitTexts,         ///< sends each of its texts in two parts, a moment apart
    Coalesced,          ///< joins texts: a status text and "BLOCK#END" in one message, the download in one go
    ReadConfCrLf,       ///< answers "USERMODE:ReadConf" with CR LF
    SilentMidDownload,  ///< sends `faultAfterPages` configuration pages, then nothing
    AuthorizedExtra,    ///< accepts the login with "AUTHORIZED: ", the login and a few more characters
    ReadConfJoined,     ///< joins "USERMODE:ReadConf" without its zero byte to the first page
    DripDownload,       ///< sends `faultAfterPages` pages, then the next one byte at a time, 50 ms apart
    NoBlockEnd,         ///< acknowledges every page but never the end block
    StatusFlood,        ///< answers the end block with status texts, 5 ms apart, never "BLOCK#END"
    ReadConfZeroLate,   ///< sends "USERMODE:ReadConf" alone and its zero byte joined to the first page
    CutMidPage,         ///< sends `faultAfterPages` pages, then half of the next one, and closes
    SlowRequest,        ///< asks for the login again after every answer, each time 2 s later
};

/// Name used on the command line, e.g. "reject-login".
const char* faultName(Fault fault);
std::optional<Fault> faultFromName(const std::string& name);
std::vector<Fault> allFaults();

struct SimOptions {
    std::string login = "qv410";
    std::string password = "demo";
    Fault fault = Fault::None;
    int faultAfterPages = 2;
    /// Pages served for a download; each sent as one message.
    std::vector<std::string> configPages;
    /// Acknowledgement of each data page.
    std::string ack = "ACK";
    /// Time the device takes for each page: before each acknowledgement of an upload and before each page
    /// of a download (a device on a LAN answers after about 2 ms).
    std::chrono::milliseconds pageDelay{0};
    /// Port on 127.0.0.1 (or ::1); 0 picks a free one.
    uint16_t port = 0;
    /// Listen on the IPv6 loopback ::1 instead of 127.0.0.1.
    bool ipv6 = false;
    /// Bound of every wait for the client.
    std::chrono::milliseconds clientTimeout{15000};
};

struct ReceivedPage {
    uint32_t number = 0;
    int msgLen = 0;
    std::string data;
};

/// What one connection brought.
struct SessionRecord {
    std::vector<std::string> credentials;
    std::vector<std::string> modeRequests;
    std::vector<ReceivedPage> pages;
    bool endBlock = false;
    /// "BLOCK#END" has gone out in answer to the end block.
    bool endAcknowledged = false;
    /// Protocol violations found by the strict checks; the connection was closed at the first.
    std::vector<std::string> errors;
    bool finished = false;
};

/// A networked device on 127.0.0.1 that speaks the login, upload and configuration download protocol
/// strictly, records what it received and can misbehave on purpose. Serves one connection at a time.
class DeviceSimulator {
public:
    explicit DeviceSimulator(SimOptions options);
    ~DeviceSimulator();
    DeviceSimulator(const DeviceSimulator&) = delete;
    DeviceSimulator& operator=(const DeviceSimulator&) = delete;

    /// Binds and listens; false when that failed.
    bool listen();
    uint16_t port() const { return m_port; }
    /// Serves on a thread of its own until stop().
    bool start();
    /// Serves on the calling thread until stop() (from another thread or a signal handler via requestStop()).
    void serve();
    /// Safe from a signal handler.
    void requestStop();
    void stop();

    std::vector<SessionRecord> sessions() const;
    /// Waits until `count` connections have ended; false at the time-out.
    bool waitForSessions(size_t count, std::chrono::milliseconds timeout) const;
    /// Waits until the record of the latest connection says `done`; false at the time-out.
    bool waitForLatest(const std::function<bool(const SessionRecord&)>& done,
                       std::chrono::milliseconds timeout) const;

    /// A configuration page pattern: `count` pages of `size` bytes that hold every byte value, CR and LF too.
    static std::vector<std::string> samplePages(int count, size_t size = 128);

private:
    void handleConnection(int fd);
    SessionRecord& current();

    SimOptions m_options;
    int m_listenFd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<SessionRecord> m_sessions;
};

}  // namespace larkspan_sim
