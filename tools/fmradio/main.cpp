// fmradio: the command-line radio.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "decode.hpp"
#include "errors.hpp"
#include "listen.hpp"
#include "live_view.hpp"
#include "options.hpp"
#include "scan.hpp"
#include "stack_choice.hpp"

// Turns the arguments into options and hands them to the one function that carries out the chosen
// command, whose return value becomes the exit status. Arguments that do not parse end with a hint
// and the usage status before any command starts. Standard exceptions from parsing or from a
// command are caught here, printed and turned into the failure status.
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
            case fmradio::Command::Version: {
                // Both name the stack that a scan or listen with these options would use.
                std::string stackError;
                const auto stack = fmradio::findStack(*options, &stackError);
                // A failure to find a stack takes the place of its description, so help and
                // version still print in full.
                const std::string line =
                    "stack: " + (stackError.empty() ? fmradio::describeStack(stack) : stackError);
                const bool help = options->command == fmradio::Command::Help;
                std::printf("%s%s%s\n",
                            (help ? fmradio::usageText() : fmradio::versionText()).c_str(),
                            help ? "\n" : "", line.c_str());
                return fmradio::finishOutput();
            }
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
    // Reached after a caught exception, or with a command value the switch does not name.
    return fmradio::kExitFailure;
}
