// The C library's calls, taken over for the fake device's path and its descriptors.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "fake_radio.hpp"

namespace fakeradio {
namespace {

// The C library's function of that name, looked up once. Kept in atomics rather than
// function-local statics: under a sanitizer these run inside its interceptors, which do not
// show it the guard of a static's initialisation.
template <class F>
struct Next {
    const char *name;
    std::atomic<F> fn{nullptr};
    // Two threads may both find nullptr and both look the name up; they get the same address, so
    // the second store changes nothing.
    F get() {
        F f = fn.load(std::memory_order_acquire);
        if (f == nullptr) {
            // RTLD_NEXT skips this object's own definition of the name. An ordinary lookup could
            // find the fake's function again, which would then call itself without end.
            f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
            fn.store(f, std::memory_order_release);
        }
        return f;
    }
};

using OpenFn = int (*)(const char *, int, ...);
using CloseFn = int (*)(int);
using ReadFn = ssize_t (*)(int, void *, size_t);
using IoctlFn = int (*)(int, unsigned long, ...);
using PollFn = int (*)(pollfd *, nfds_t, int);

Next<OpenFn> gOpen{"open"};
Next<OpenFn> gOpen64{"open64"};
Next<CloseFn> gClose{"close"};
Next<ReadFn> gRead{"read"};
Next<IoctlFn> gIoctl{"ioctl"};
Next<PollFn> gPoll{"poll"};

// The open devices by descriptor, and the one opened last. Never destroyed: the fake serves
// calls until the process has ended.
struct Devices {
    // Guards the map and last, and is held just for a lookup or a change, not while a tuner works:
    // a blocking read or a long seek on one device must not hold up calls on other descriptors.
    std::mutex lock;
    std::map<int, std::shared_ptr<FakeTuner>> open;
    // Keeps the newest device alive after its descriptor is closed, so that a test can still read
    // its state. The next successful open replaces it.
    std::shared_ptr<FakeTuner> last;
};
Devices &devices() {
    static std::atomic<Devices *> made{nullptr};  // constant-initialised: no guard
    Devices *d = made.load(std::memory_order_acquire);
    if (d == nullptr) {
        auto *fresh = new Devices;
        // Several threads may build one at first use, but a single exchange succeeds. For a loser
        // the failed exchange has loaded the winner's pointer into d, so it deletes its own and
        // goes on with the shared one.
        if (made.compare_exchange_strong(d, fresh, std::memory_order_acq_rel)) {
            d = fresh;
        } else {
            delete fresh;
        }
    }
    return *d;
}

// Hands out a shared pointer, not a bare one: another thread may close the descriptor meanwhile,
// and the tuner has to outlive the call that is running on it.
std::shared_ptr<FakeTuner> deviceFor(int fd) {
    Devices &d = devices();
    std::lock_guard<std::mutex> lock(d.lock);
    const auto it = d.open.find(fd);
    return it == d.open.end() ? nullptr : it->second;
}

// The variable is read at each call and compared as plain text, so another spelling of the same
// path or a symbolic link to it is not taken over. Unset or empty, it leaves the fake switched
// off.
bool isFakePath(const char *path) {
    const char *fake = std::getenv(kDeviceVariable);
    return path != nullptr && fake != nullptr && *fake != '\0' && std::strcmp(path, fake) == 0;
}

int openFake(int flags) {
    FakeConfig config = defaultConfig();
    if (const char *file = std::getenv(kConfigVariable); file != nullptr && *file != '\0') {
        std::string error;
        if (!readConfig(file, &config, &error)) {
            std::fprintf(stderr, "fake radio: %s\n", error.c_str());
            // A settings file that cannot be used fails the open with EIO and says why on stderr,
            // rather than running the test on half-read settings.
            errno = EIO;
            return -1;
        }
    }
    if (config.openError != 0) {
        errno = config.openError;
        return -1;
    }
    // The counter starts at 0, so a new device does not poll readable. The eventfd is non-blocking
    // whatever the caller asked for, since the tuner drains it with its lock held; the caller's
    // own O_NONBLOCK is handed to the tuner below.
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return -1;
    // The duplicate shares the eventfd's counter, so what the tuner writes to its copy makes the
    // client's descriptor readable.
    const int signal = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (signal < 0) {
        gClose.get()(fd);
        return -1;
    }
    // The tuner owns signal from here on and starts its producer thread at once.
    auto tuner = std::make_shared<FakeTuner>(std::move(config), signal, (flags & O_NONBLOCK) != 0);
    Devices &d = devices();
    std::lock_guard<std::mutex> lock(d.lock);
    d.open[fd] = tuner;
    d.last = tuner;
    return fd;
}

// real names the entry point the program came in by, so that a call to open64() for another path
// goes on to the library's open64() and not to open().
int openAny(const char *path, int flags, mode_t mode, const char *real) {
    if (isFakePath(path)) return openFake(flags);
    return (std::strcmp(real, "open64") == 0 ? gOpen64.get() : gOpen.get())(path, flags, mode);
}

mode_t modeOf(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

// The pointer is copied under the registry's lock and the tuner asked after its release, so the
// two locks are not nested here. Before the first open the answer is a default Snapshot.
Snapshot lastDevice() {
    Devices &d = devices();
    std::shared_ptr<FakeTuner> t;
    {
        std::lock_guard<std::mutex> lock(d.lock);
        t = d.last;
    }
    return t ? t->snapshot() : Snapshot{};
}

std::vector<v4l2_rds_data> lastDeviceRecords() {
    Devices &d = devices();
    std::shared_ptr<FakeTuner> t;
    {
        std::lock_guard<std::mutex> lock(d.lock);
        t = d.last;
    }
    return t ? t->delivered() : std::vector<v4l2_rds_data>{};
}

void liftFaults() {
    Devices &d = devices();
    std::shared_ptr<FakeTuner> t;
    {
        std::lock_guard<std::mutex> lock(d.lock);
        t = d.last;
    }
    if (t) t->liftFaults();
}

void sendRds(size_t count) {
    Devices &d = devices();
    std::shared_ptr<FakeTuner> t;
    {
        std::lock_guard<std::mutex> lock(d.lock);
        t = d.last;
    }
    // Without an opened device nothing happens; pushBlocks() also drops the request while a seek
    // runs or no station with RDS is tuned.
    if (t) t->pushBlocks(count);
}

}  // namespace fakeradio

using fakeradio::deviceFor;

// C linkage gives the plain names that callers are bound to, and default visibility exports them
// even where the build hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT int open(const char *path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = fakeradio::modeOf(flags, args);
    va_end(args);
    return fakeradio::openAny(path, flags, mode, "open");
}

FAKE_EXPORT int open64(const char *path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = fakeradio::modeOf(flags, args);
    va_end(args);
    return fakeradio::openAny(path, flags, mode, "open64");
}

// What the fortified open() calls.
FAKE_EXPORT int __open_2(const char *path, int flags) {
    return fakeradio::openAny(path, flags, 0, "open");
}

FAKE_EXPORT int __open64_2(const char *path, int flags) {
    return fakeradio::openAny(path, flags, 0, "open64");
}

// The entry leaves the map before the real close() frees the number; the other way round, another
// thread could be given the same number for an ordinary file and have its calls answered by the
// fake. The tuner is closed outside the registry's lock because that joins its thread, and before
// the descriptor itself goes.
FAKE_EXPORT int close(int fd) {
    std::shared_ptr<fakeradio::FakeTuner> tuner;
    {
        fakeradio::Devices &d = fakeradio::devices();
        std::lock_guard<std::mutex> lock(d.lock);
        const auto it = d.open.find(fd);
        if (it != d.open.end()) {
            tuner = it->second;
            d.open.erase(it);
        }
    }
    if (tuner) tuner->close();
    return fakeradio::gClose.get()(fd);
}

FAKE_EXPORT int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    if (auto tuner = deviceFor(fd)) return tuner->ioctl(request, arg);
    return fakeradio::gIoctl.get()(fd, request, arg);
}

FAKE_EXPORT ssize_t read(int fd, void *buf, size_t count) {
    if (auto tuner = deviceFor(fd)) return tuner->read(buf, count);
    return fakeradio::gRead.get()(fd, buf, count);
}

FAKE_EXPORT ssize_t __read_chk(int fd, void *buf, size_t count, size_t) {
    // Goes through read() above so that a fortified build reaches the fake as well.
    return read(fd, buf, count);
}

// The device's eventfd is readable exactly while records wait (or a faulty RDS side polls
// readable); only its other conditions (always writable) are the fake's to hide, and an RDS
// fault's POLLERR or POLLHUP the fake's to add.
FAKE_EXPORT int poll(pollfd *fds, nfds_t n, int timeout) {
    const int r = fakeradio::gPoll.get()(fds, n, timeout);
    if (r <= 0) return r;
    // The library's count cannot be kept, as the mask below may clear an entry: a fake descriptor
    // with just POLLOUT set drops to 0 and is no longer counted.
    int ready = 0;
    for (nfds_t i = 0; i < n; ++i) {
        if (fds[i].revents != 0) {
            if (auto tuner = deviceFor(fds[i].fd)) {
                fds[i].revents &= static_cast<short>(POLLIN | POLLRDNORM | POLLERR | POLLHUP);
                // The real poll() never reports these flags for the eventfd. During a fault the
                // eventfd is held readable, which is what brings a caller waiting for POLLIN as
                // far as this line.
                fds[i].revents |= tuner->pollFlags();
            }
        }
        if (fds[i].revents != 0) ++ready;
    }
    return ready;
}

FAKE_EXPORT int __poll_chk(pollfd *fds, nfds_t n, int timeout, size_t) {
    return poll(fds, n, timeout);
}
