// fm_signal: test signals for the software radio, an I/Q recording of a band of FM stations
// with RDS, or one station's multiplex.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "band_writer.hpp"
#include "signal_options.hpp"

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const std::optional<fmsignal::SignalOptions> options =
        fmsignal::parseSignalOptions(args, &error);
    if (!options) {
        std::cerr << "fm_signal: " << error << "\n"
                  << "Try fm_signal --help.\n";
        return 2;
    }
    if (options->help) {
        std::cout << fmsignal::usageText();
        return 0;
    }
    try {
        const bool ok = options->mpxWav.empty() ? fmsignal::writeBand(*options, &error)
                                                : fmsignal::writeMultiplex(*options, &error);
        if (!ok) {
            std::cerr << "fm_signal: " << error << "\n";
            return 1;
        }
    } catch (const std::exception &e) {
        std::cerr << "fm_signal: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
