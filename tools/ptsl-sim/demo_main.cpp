// ptsl-sim-demo: writes the demo session for the Pro Tools stand-in.
#include "demo_session.h"

#include <chrono>
#include <iostream>
#include <string>

// Takes the target directory from --out, has the session generated there and turns the outcome
// into an exit status: 2 for a bad command line, 1 when generation fails, 0 otherwise. All reports
// go to standard error; the help text alone uses standard output.
int main(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A trailing --out with no value fails this test and ends up as an unexpected argument.
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a.rfind("--out=", 0) == 0) {
            out = a.substr(6);
        } else if (a == "-h" || a == "--help") {
            std::cout << "usage: ptsl-sim-demo --out DIR\n"
                         "Writes DIR/session.json and its audio under \"DIR/Audio Files/\".\n";
            return 0;
        } else {
            std::cerr << "ptsl-sim-demo: unexpected argument \"" << a << "\"\nusage: ptsl-sim-demo --out DIR\n";
            return 2;
        }
    }
    if (out.empty()) {
        std::cerr << "usage: ptsl-sim-demo --out DIR\n";
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    std::string message;
    const bool ok = mql::sim::generate_demo_session(out, &message);
    if (!ok) {
        std::cerr << "ptsl-sim-demo: " << message << "\n";
        return 1;
    }
    // Success can still carry a message, which is then a warning and leaves the status at 0.
    if (!message.empty()) std::cerr << "ptsl-sim-demo: warning: " << message << "\n";
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::cerr << "ptsl-sim-demo: wrote " << out << "/session.json in " << s << " s\n";
    return 0;
}
