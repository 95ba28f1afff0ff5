/*
 * Receives samples from an rtl_tcp server over one non-blocking TCP socket. Opening connects,
 * checks the greeting and sends the tuner's settings, the frequency last; a failure on the way
 * gives no source. Afterwards two paths share the socket: the radio thread receives 8-bit I/Q
 * pairs in read(), while retune() may send from another thread, with a mutex around the command
 * and the remembered centre. interrupt() raises an eventfd that read() polls beside the socket,
 * and it stays raised until resume() drains it.
 */
#include "rtl_tcp_source.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sample_format.hpp"
#include "tuner_coverage.hpp"

namespace fmsdr {
namespace {

constexpr uint8_t kMagic[4] = {'R', 'T', 'L', '0'};

uint32_t bigEndianAt(const uint8_t *p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Rounds up so that the last fraction of a millisecond is waited out, not polled in a busy loop;
// past the deadline it gives 0 and poll only looks.
int waitMs(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Connects to one address within the deadline; the socket, or -1 with errno set.
int connectTo(const addrinfo *a, std::chrono::steady_clock::time_point deadline) {
    const int s =
        ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (s < 0) return -1;
    if (::connect(s, a->ai_addr, a->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            // close may change errno, which the caller reports.
            const int e = errno;
            ::close(s);
            errno = e;
            return -1;
        }
        // A connect in progress ends when the socket turns writable, for success and failure
        // alike; SO_ERROR tells which. After a timeout e keeps ETIMEDOUT.
        pollfd p{s, POLLOUT, 0};
        int r = 0;
        do {
            r = ::poll(&p, 1, waitMs(deadline));
        } while (r < 0 && errno == EINTR);
        int e = ETIMEDOUT;
        socklen_t len = sizeof e;
        if (r > 0) ::getsockopt(s, SOL_SOCKET, SO_ERROR, &e, &len);
        if (e != 0) {
            ::close(s);
            errno = e;
            return -1;
        }
    }
    return s;
}

// Reads exactly n bytes within the deadline; false on a timeout, an error or the end.
bool readExactly(int s, uint8_t *out, size_t n, std::chrono::steady_clock::time_point deadline,
                 std::string *why) {
    size_t got = 0;
    while (got < n) {
        pollfd p{s, POLLIN, 0};
        const int r = ::poll(&p, 1, waitMs(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            *why = r == 0 ? "no greeting from the server in time" : std::strerror(errno);
            return false;
        }
        const ssize_t k = ::recv(s, out + got, n - got, 0);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (k <= 0) {
            *why = k == 0 ? "the server closed the connection before its greeting"
                          : std::strerror(errno);
            return false;
        }
        got += static_cast<size_t>(k);
    }
    return true;
}

}  // namespace

std::unique_ptr<RtlTcpSource> RtlTcpSource::open(const RtlTcpSetting &setting, uint32_t rateHz,
                                                 uint32_t centreHz, std::chrono::milliseconds wait,
                                                 std::string *error) {
    // One deadline spans the addresses tried and the greeting: what a slow address uses up is lost
    // to the next.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string port = std::to_string(setting.port);
    if (const int r = ::getaddrinfo(setting.host.c_str(), port.c_str(), &hints, &found); r != 0) {
        *error = "cannot find the host " + setting.host + ": " + ::gai_strerror(r);
        return nullptr;
    }
    int s = -1;
    int lastError = ECONNREFUSED;
    for (const addrinfo *a = found; a != nullptr && s < 0; a = a->ai_next) {
        s = connectTo(a, deadline);
        if (s < 0) lastError = errno;
    }
    ::freeaddrinfo(found);
    if (s < 0) {
        *error = std::string("cannot connect: ") + std::strerror(lastError) +
                 (lastError == ECONNREFUSED ? " (is rtl_tcp running there?)" : "");
        return nullptr;
    }
    uint8_t header[kRtlTcpHeaderBytes];
    std::string why;
    if (!readExactly(s, header, sizeof header, deadline, &why)) {
        ::close(s);
        *error = why;
        return nullptr;
    }
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        ::close(s);
        *error = "not an rtl_tcp server (its greeting does not begin with RTL0)";
        return nullptr;
    }
    // Commands are a few bytes each; without this the system may hold one back to join it with
    // later data.
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        *error = std::strerror(errno);
        ::close(s);
        return nullptr;
    }
    // The source owns both descriptors from here, so a failed command below closes them through
    // the destructor. The tuner type is the four bytes after the magic.
    std::unique_ptr<RtlTcpSource> source(
        new RtlTcpSource(s, wakeFd, rateHz, bigEndianAt(header + 4)));
    const bool manual = !setting.gain.automatic;
    // Stops at the first command that fails, which has set *error. Manual mode goes before the
    // gain value, which applies only in that mode. A negative ppm travels as two's complement: -1
    // becomes 0xFFFFFFFF.
    const bool sent =
        source->send(RtlTcpCommand::SampleRate, rateHz, error) &&
        source->send(RtlTcpCommand::FrequencyCorrection, static_cast<uint32_t>(setting.ppm),
                     error) &&
        source->send(RtlTcpCommand::GainMode, manual ? 1 : 0, error) &&
        (!manual ||
         source->send(RtlTcpCommand::Gain, static_cast<uint32_t>(setting.gain.tenthsDb), error)) &&
        source->send(RtlTcpCommand::AgcMode, manual ? 0 : 1, error) &&
        source->retune(centreHz, error);
    if (!sent) return nullptr;
    return source;
}

RtlTcpSource::RtlTcpSource(int socket, int wakeFd, uint32_t rateHz, uint32_t tunerType)
    : socket_(socket), wakeFd_(wakeFd), rateHz_(rateHz), tunerType_(tunerType) {}

RtlTcpSource::~RtlTcpSource() {
    ::close(socket_);
    ::close(wakeFd_);
}

Coverage RtlTcpSource::coverage() const {
    return kTunerCoverage;
}

uint32_t RtlTcpSource::centreHz() const {
    std::lock_guard<std::mutex> lock(sendMutex_);
    return centreHz_;
}

// Sends the command byte, then the value high byte first: 100000000 Hz is 0x05F5E100 and goes out
// as 05 F5 E1 00. Callers must keep other senders out: retune() holds sendMutex_, and open() sends
// before it hands the source over.
bool RtlTcpSource::send(RtlTcpCommand command, uint32_t value, std::string *error) {
    const uint8_t message[kRtlTcpCommandBytes] = {
        static_cast<uint8_t>(command), static_cast<uint8_t>(value >> 24),
        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
        static_cast<uint8_t>(value)};
    size_t sent = 0;
    while (sent < sizeof message) {
        // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that could end
        // the process. A partial send goes on where it stopped, or the server would misread the
        // commands that follow.
        const ssize_t n = ::send(socket_, message + sent, sizeof message - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{socket_, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) {
                *error = "the server takes no commands";
                return false;
            }
            continue;
        }
        if (n <= 0) {
            *error = std::string("cannot send to the server: ") + std::strerror(errno);
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool RtlTcpSource::retune(uint32_t hz, std::string *error) {
    // Held for the whole send so that two retunes cannot mix their bytes, and centreHz_ follows
    // the order of sending.
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (!send(RtlTcpCommand::CentreFrequency, hz, error)) return false;
    centreHz_ = hz;
    return true;
}

void RtlTcpSource::interrupt() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// One read sets the eventfd's count back to zero however many interrupts came; with none it
// returns at once, the descriptor being non-blocking.
void RtlTcpSource::resume() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
}

size_t RtlTcpSource::read(std::span<std::complex<float>> out, std::chrono::milliseconds wait,
                          std::string *error) {
    if (out.empty() || failed_) return 0;
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {socket_, POLLIN, 0}};
    const int r = ::poll(fds, 2, static_cast<int>(wait.count()));
    // The wake descriptor decides first, so an interrupt wins even when samples are waiting.
    if (r <= 0 || (fds[0].revents & POLLIN) != 0) return 0;  // in time nothing, or interrupted
    bytes_.resize(out.size() * 2);
    size_t have = 0;
    // TCP may cut a pair in two. With a byte held over and 4 received, have is 5: two samples go
    // out and the fifth byte waits for the next read.
    if (hasOddByte_) bytes_[have++] = oddByte_;
    const ssize_t n = ::recv(socket_, bytes_.data() + have, bytes_.size() - have, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    if (n <= 0) {
        *error = n == 0 ? "the server closed the connection"
                        : std::string("connection lost: ") + std::strerror(errno);
        failed_ = true;
        return 0;
    }
    have += static_cast<size_t>(n);
    const size_t samples = have / 2;
    hasOddByte_ = (have % 2) != 0;
    if (hasOddByte_) oddByte_ = bytes_[have - 1];
    convertSamples(SampleFormat::Cu8, bytes_.data(), out.first(samples));
    return samples;
}

}  // namespace fmsdr
