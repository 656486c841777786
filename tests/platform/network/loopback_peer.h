#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace testsupport {

struct QueueFillers;

/// The far end of one accepted loopback connection.
class LoopbackPeer {
public:
    LoopbackPeer();
    explicit LoopbackPeer(intptr_t socket);
    ~LoopbackPeer();
    LoopbackPeer(LoopbackPeer&& other) noexcept;
    LoopbackPeer& operator=(LoopbackPeer&& other) noexcept;

    bool Valid() const;
    bool Send(const std::string& text);
    /// Exactly `count` bytes, or fewer when the connection ends first.
    std::string ReceiveExactly(size_t count);
    void Close();

private:
    intptr_t m_socket;
};

/// A listening socket on an ephemeral port of 127.0.0.1, or of ::1.
class LoopbackListener {
public:
    enum class Family { Ipv4, Ipv6 };
    /// Throws std::runtime_error without a listener.
    explicit LoopbackListener(int backlog = 4, Family family = Family::Ipv4);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    uint16_t Port() const { return m_port; }
    LoopbackPeer Accept();
    /// Connects to itself until the listen queue is full and nobody accepts: a further connect then gets no
    /// answer. Needs a small backlog and IPv4.
    void FillQueue();

private:
    intptr_t m_socket;
    uint16_t m_port = 0;
    std::unique_ptr<QueueFillers> m_fillers;
};

}  // namespace testsupport
