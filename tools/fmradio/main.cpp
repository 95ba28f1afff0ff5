// fmradio: the command-line radio.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "decode.hpp"
#include "listen.hpp"
#include "live_view.hpp"
#include "options.hpp"
#include "scan.hpp"

int main(int argc, char **argv) {
    try {
        std::string error;
        const auto options =
            fmradio::parseOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
        if (!options) {
            std::fprintf(stderr, "fmradio: %s\nTry 'fmradio --help'.\n", error.c_str());
            return fmradio::kExitUsage;
        }
        switch (options->command) {
            case fmradio::Command::Help:
                std::fputs(fmradio::usageText().c_str(), stdout);
                return fmradio::kExitSuccess;
            case fmradio::Command::Version:
                std::fputs(fmradio::versionText().c_str(), stdout);
                return fmradio::kExitSuccess;
            case fmradio::Command::Scan:
                return fmradio::runScan(*options);
            case fmradio::Command::Listen:
                return fmradio::runListen(*options);
            case fmradio::Command::Live:
                return fmradio::runLive(*options);
            case fmradio::Command::Decode:
                return fmradio::runDecode(*options);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fmradio: %s\n", e.what());
    }
    return fmradio::kExitFailure;
}
