// A stand-in for rtl_tcp: listens on 127.0.0.1 on a port of the system's choice, greets the
// one client it takes with the 12-byte header, streams a buffer of unsigned 8-bit I/Q in a
// loop at a given pace (or not at all, a server that has stalled), and records the commands
// it receives.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace fmsdr_test {

struct ReceivedCommand {
    uint8_t code;
    uint32_t value;
};

class FakeRtlTcpServer {
  public:
    // bytesPerSecond 0: greets and then sends nothing. tunerType and gainCount go into the
    // greeting.
    FakeRtlTcpServer(std::vector<uint8_t> iq, uint32_t bytesPerSecond, uint32_t tunerType = 5,
                     uint32_t gainCount = 29);
    ~FakeRtlTcpServer();
    FakeRtlTcpServer(const FakeRtlTcpServer &) = delete;
    FakeRtlTcpServer &operator=(const FakeRtlTcpServer &) = delete;

    uint16_t port() const { return port_; }
    // "rtl_tcp:127.0.0.1:PORT"
    std::string setting() const;
    std::vector<ReceivedCommand> commands() const;
    // Waits (at most a generous bound) until a command with this code has come; its value.
    bool waitForCommand(uint8_t code, uint32_t *value, size_t after = 0);
    // Waits likewise for a command with this code and value.
    bool waitForCommandWith(uint8_t code, uint32_t value, size_t after = 0);

  private:
    void serve();
    void stream(int client);

    const std::vector<uint8_t> iq_;
    const uint32_t bytesPerSecond_;
    const uint32_t tunerType_;
    const uint32_t gainCount_;
    int listener_ = -1;
    int stopFd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ReceivedCommand> commands_;
};

}  // namespace fmsdr_test
