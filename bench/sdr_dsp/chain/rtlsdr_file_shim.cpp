// A stand-in for librtlsdr that plays a recording: loaded with LD_PRELOAD, it lets rtl_fm,
// which reads only a dongle, demodulate the same unsigned 8-bit I/Q file as the stack. The
// file (FM_SHIM_IQ) plays once at the rate rtl_fm sets, paced to real time as a dongle's USB
// transfers are, since rtl_fm drops what comes while it is busy; at its end the shim stops
// rtl_fm as Ctrl-C would. Every other call succeeds and changes nothing.
#include <rtl-sdr.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

std::atomic<uint32_t> rateHz{2400000};
std::atomic<bool> cancelled{false};
char device;

}  // namespace

extern "C" {

uint32_t rtlsdr_get_device_count(void) {
    return 1;
}
const char *rtlsdr_get_device_name(uint32_t) {
    return "recording";
}
int rtlsdr_get_device_usb_strings(uint32_t, char *manufact, char *product, char *serial) {
    if (manufact) std::strcpy(manufact, "file");
    if (product) std::strcpy(product, "recording");
    if (serial) std::strcpy(serial, "00000001");
    return 0;
}
int rtlsdr_open(rtlsdr_dev_t **dev, uint32_t) {
    *dev = reinterpret_cast<rtlsdr_dev_t *>(&device);
    return 0;
}
int rtlsdr_close(rtlsdr_dev_t *) {
    return 0;
}
int rtlsdr_set_sample_rate(rtlsdr_dev_t *, uint32_t rate) {
    rateHz = rate;
    return 0;
}
int rtlsdr_set_center_freq(rtlsdr_dev_t *, uint32_t) {
    return 0;
}
int rtlsdr_set_freq_correction(rtlsdr_dev_t *, int) {
    return 0;
}
int rtlsdr_get_tuner_gains(rtlsdr_dev_t *, int *gains) {
    if (gains) gains[0] = 0;
    return 1;
}
int rtlsdr_set_tuner_gain(rtlsdr_dev_t *, int) {
    return 0;
}
int rtlsdr_set_tuner_gain_mode(rtlsdr_dev_t *, int) {
    return 0;
}
int rtlsdr_set_direct_sampling(rtlsdr_dev_t *, int) {
    return 0;
}
int rtlsdr_set_offset_tuning(rtlsdr_dev_t *, int) {
    return 0;
}
int rtlsdr_set_bias_tee(rtlsdr_dev_t *, int) {
    return 0;
}
int rtlsdr_reset_buffer(rtlsdr_dev_t *) {
    return 0;
}
int rtlsdr_cancel_async(rtlsdr_dev_t *) {
    cancelled = true;
    return 0;
}

int rtlsdr_read_async(rtlsdr_dev_t *, rtlsdr_read_async_cb_t cb, void *ctx, uint32_t,
                      uint32_t bufLen) {
    const char *path = std::getenv("FM_SHIM_IQ");
    std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        std::fprintf(stderr, "rtlsdr_file_shim: cannot open FM_SHIM_IQ=%s\n", path ? path : "");
        std::raise(SIGINT);
        return -1;
    }
    std::vector<unsigned char> buffer(bufLen ? bufLen : 16 * 16384);
    const auto start = std::chrono::steady_clock::now();
    uint64_t samples = 0;
    while (!cancelled) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
        if (n < 2) break;
        // A transfer is handed over when its last sample has arrived.
        samples += n / 2;
        std::this_thread::sleep_until(
            start + std::chrono::duration<double>(double(samples) / double(rateHz.load())));
        cb(buffer.data(), uint32_t(n), ctx);
    }
    std::fclose(file);
    if (!cancelled) std::raise(SIGINT);
    return 0;
}
}
