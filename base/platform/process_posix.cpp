/*
 * Implements the process seam for Linux and macOS with plain POSIX calls, plus glibc or Apple
 * extras chosen by the preprocessor. Stop requests travel from a signal through one file-level
 * pointer to the installed handler. The diagnostic functions build their text and lists afresh on
 * each call and keep no state.
 */
#include "base/platform/process.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <signal.h>
#include <unistd.h>
#if defined(__linux__)
#include <link.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#if defined(__GLIBC__) || defined(__APPLE__)
#include <cxxabi.h>
#include <execinfo.h>
#define MQL_HAVE_BACKTRACE 1
#endif

namespace mql::platform {

void prepare_child_process() {
    ::setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // An ignored signal stays ignored across exec, as a blocked one stays blocked, so both are
    // reset here.
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(sig, SIG_DFL);
}

namespace {
void (*volatile stop_handler)() = nullptr;
extern "C" void on_stop_signal(int) {
    // Copied once, so the pointer tested is the pointer called even if it is replaced in between.
    if (auto h = stop_handler) h();
}
} // namespace

void on_stop_request(void (*handler)()) {
    // Stored before the signals are hooked, so the first one already finds it.
    stop_handler = handler;
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART; // a stop request never makes a read or write fail
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

void set_console_utf8() {}

bool thread_local_destructors_are_safe() { return true; }

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

std::string call_stack() {
#if defined(MQL_HAVE_BACKTRACE)
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    char** symbols = ::backtrace_symbols(frames, n);
    if (!symbols) return {};
    std::string text = "Call stack:";
    for (int i = 0; i < n; ++i) {
        std::string line = symbols[i];
        // "module(mangled+0x1f) [0x...]": demangle the symbol part when there is one.
        const auto open = line.find('(');
        const auto plus = line.find('+', open == std::string::npos ? 0 : open);
        // In "app(_Z3foov+0x1f)" open is 3 and plus is 11, so the 7 characters between become
        // "foo()"; "app(+0x1f)" has no symbol and stays as it is.
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
            const std::string mangled = line.substr(open + 1, plus - open - 1);
            int status = 0;
            char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
            if (status == 0 && name) line = line.substr(0, open + 1) + name + line.substr(plus);
            std::free(name);
        }
        text += "\n  " + line;
    }
    // The strings live in the same block as the array, so this one call frees them all.
    std::free(symbols);
    return text;
#else
    return {};
#endif
}

std::optional<std::vector<std::string>> loaded_library_names() {
#if defined(__linux__)
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole
            // name.
            if (!path.empty()) static_cast<std::vector<std::string>*>(data)->push_back(path.substr(path.rfind('/') + 1));
            // Any other value would end the iteration early.
            return 0;
        },
        &names);
    return names;
#elif defined(__APPLE__)
    std::vector<std::string> names;
    for (std::uint32_t i = 0, n = _dyld_image_count(); i < n; ++i) {
        const char* image = _dyld_get_image_name(i);
        // An image unloaded since the count was taken can leave an index without a name.
        if (!image) continue;
        const std::string path = image;
        names.push_back(path.substr(path.rfind('/') + 1));
    }
    return names;
#else
    return std::nullopt;
#endif
}

} // namespace mql::platform
