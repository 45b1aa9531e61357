// The real start-up sequence and main window, pointed at a Pro Tools stand-in on
// another address: shell_harness --ptsl-address HOST:PORT [Qt arguments...]
// For end-to-end checks only; the shipped program has no such option.
#include "app/startup.h"

#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    mql::MainWindowOptions opts;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ptsl-address") == 0 && i + 1 < argc)
            opts.ptsl_address = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    return mql::run_application(n, rest.data(), std::move(opts));
}
