/*
 * Plays an rtl_tcp server for one client on a thread of its own. The constructor listens before it
 * starts the thread, serve() takes the client, and stream() greets it and then both paces the
 * samples and collects commands in a single poll loop. The commands are shared with the test's
 * thread under mutex_, and changed_ wakes whoever waits for one. Writing to stopFd_ ends either
 * poll, which lets the destructor join the thread.
 */
#include "fake_rtl_tcp_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace fmsdr_test {
namespace {

// The stream goes out in pieces of this many milliseconds.
constexpr uint32_t kPieceMs = 5;

// The greeting's numbers go out high byte first whatever the host's order: 29 becomes 00 00 00 1D.
void putBigEndian(uint32_t v, uint8_t *p) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

}  // namespace

FakeRtlTcpServer::FakeRtlTcpServer(std::vector<uint8_t> iq, uint32_t bytesPerSecond,
                                   uint32_t tunerType, uint32_t gainCount)
    : iq_(std::move(iq)),
      bytesPerSecond_(bytesPerSecond),
      tunerType_(tunerType),
      gainCount_(gainCount) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    // With port 0 the system picks a free port at bind, and getsockname() reads it back for
    // setting(). As the socket already listens here, a client can connect before serve() gets to
    // accept.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        throw std::runtime_error("the fake rtl_tcp server cannot listen");
    port_ = ntohs(a.sin_port);
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { serve(); });
}

FakeRtlTcpServer::~FakeRtlTcpServer() {
    // Nothing reads the eventfd, so it stays readable and stops the thread in whichever poll it
    // reaches next. The descriptors are closed only after the join, since the thread still polls
    // them.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopFd_, &one, sizeof one);
    thread_.join();
    ::close(listener_);
    ::close(stopFd_);
}

std::string FakeRtlTcpServer::setting() const {
    return "rtl_tcp:127.0.0.1:" + std::to_string(port_);
}

std::vector<ReceivedCommand> FakeRtlTcpServer::commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

// The argument after is an index into commands_: a test takes commands().size() before it acts, so
// that earlier commands do not count. One that has already come returns at once; after 10 s
// without a match the result is false and value is left alone.
bool FakeRtlTcpServer::waitForCommand(uint8_t code, uint32_t *value, size_t after) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
        for (size_t i = after; i < commands_.size(); ++i) {
            if (commands_[i].code == code) {
                if (value != nullptr) *value = commands_[i].value;
                return true;
            }
        }
        return false;
    });
}

// Passes over commands with the right code but another value, such as an earlier tuning.
bool FakeRtlTcpServer::waitForCommandWith(uint8_t code, uint32_t value, size_t after) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
        for (size_t i = after; i < commands_.size(); ++i)
            if (commands_[i].code == code && commands_[i].value == value) return true;
        return false;
    });
}

void FakeRtlTcpServer::serve() {
    pollfd fds[2] = {{stopFd_, POLLIN, 0}, {listener_, POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || (fds[0].revents & POLLIN) != 0) return;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    stream(client);
    ::close(client);
}

void FakeRtlTcpServer::stream(int client) {
    uint8_t header[12] = {'R', 'T', 'L', '0'};
    putBigEndian(tunerType_, header + 4);
    putBigEndian(gainCount_, header + 8);
    if (::send(client, header, sizeof header, MSG_NOSIGNAL) != sizeof header) return;
    // Rounded down to whole I/Q pairs: 2048000 bytes a second give 10240 a piece, and 100200 give
    // 500 rather than 501. Below 400 a second the piece is empty and nothing is streamed.
    const size_t piece = static_cast<size_t>(bytesPerSecond_) * kPieceMs / 1000 / 2 * 2;
    size_t at = 0;
    std::vector<uint8_t> partial;
    std::vector<uint8_t> out(piece);
    auto next = std::chrono::steady_clock::now();
    while (true) {
        const bool sending = piece > 0 && !iq_.empty();
        // A piece that is overdue waits 0 ms; with nothing to send, -1 waits for a command or the
        // stop alone.
        const int wait = sending ? static_cast<int>(std::max<int64_t>(
                                       0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              next - std::chrono::steady_clock::now())
                                              .count()))
                                 : -1;
        pollfd fds[2] = {{stopFd_, POLLIN, 0}, {client, POLLIN, 0}};
        if (::poll(fds, 2, wait) < 0) return;
        if ((fds[0].revents & POLLIN) != 0) return;
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            uint8_t buf[64];
            const ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0) return;  // the client has gone
            partial.insert(partial.end(), buf, buf + n);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // TCP keeps no message borders, so commands are cut out five bytes at a time and a
                // remainder waits in partial. 01 05 D5 12 90 is code 1 with the value 97850000.
                while (partial.size() >= 5) {
                    commands_.push_back({partial[0], static_cast<uint32_t>(partial[1]) << 24 |
                                                         static_cast<uint32_t>(partial[2]) << 16 |
                                                         static_cast<uint32_t>(partial[3]) << 8 |
                                                         partial[4]});
                    partial.erase(partial.begin(), partial.begin() + 5);
                }
            }
            changed_.notify_all();
        }
        // The poll also ends early for a command, or because the wait was cut to whole
        // milliseconds; the samples still keep to their time.
        if (!sending || std::chrono::steady_clock::now() < next) continue;
        for (size_t i = 0; i < piece; ++i) out[i] = iq_[(at + i) % iq_.size()];
        at = (at + piece) % iq_.size();
        // A blocking send to a client that does not read would keep the thread from seeing
        // stopFd_. When the socket is full the piece is dropped, and MSG_NOSIGNAL turns a closed
        // connection into an error instead of a signal that ends the test program.
        if (::send(client, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
            errno != EAGAIN)
            return;
        // Counted from the planned time and not from now, so a delay is made up by pieces sent
        // back to back and the average pace holds.
        next += std::chrono::milliseconds(kPieceMs);
    }
}

}  // namespace fmsdr_test
