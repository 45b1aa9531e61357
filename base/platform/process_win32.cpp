#include "base/platform/process.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

namespace mql::platform {

void prepare_child_process() {}

namespace {
void (*volatile stop_handler)() = nullptr;

extern "C" void on_stop_signal(int sig) {
    std::signal(sig, on_stop_signal); // the C runtime resets the handler before calling it
    if (auto h = stop_handler) h();
}

// Runs on a thread the system starts for the event. For a closed console,
// logoff or shutdown the process ends when this returns: give the program a
// moment to stop its children and remove what it has not finished.
BOOL WINAPI on_console_event(DWORD event) {
    auto h = stop_handler;
    if (!h) return FALSE;
    h();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(3000);
    return TRUE;
}
} // namespace

void on_stop_request(void (*handler)()) {
    stop_handler = handler;
    SetConsoleCtrlHandler(on_console_event, TRUE);
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
}

void set_console_utf8() {
    SetConsoleOutputCP(CP_UTF8);
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    // CommandLineToArgvW splits as the C runtime does; looked up at run time
    // like the other shell32 call, so that no import library is added.
    using Split = LPWSTR*(WINAPI*)(LPCWSTR, int*);
    const HMODULE shell = LoadLibraryW(L"shell32.dll");
    const auto split =
        shell ? reinterpret_cast<Split>(reinterpret_cast<void*>(GetProcAddress(shell, "CommandLineToArgvW"))) : nullptr;
    int n = 0;
    LPWSTR* wide = split ? split(GetCommandLineW(), &n) : nullptr;
    std::vector<std::string> args;
    if (!wide) {
        for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
        return args;
    }
    for (int i = 1; i < n; ++i) {
        const int len = static_cast<int>(std::wcslen(wide[i]));
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], len, nullptr, 0, nullptr, nullptr);
        std::string s(static_cast<std::size_t>(bytes), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], len, s.data(), bytes, nullptr, nullptr);
        args.push_back(std::move(s));
    }
    LocalFree(wide);
    return args;
}

bool thread_local_destructors_are_safe() {
#if defined(__GNUC__) && !defined(__clang__)
    return false; // GCC's emulated thread-local storage (see the header)
#else
    return true;
#endif
}

} // namespace mql::platform

namespace mql::platform {

// Return addresses with their module and offset: no symbol files are shipped,
// and a module offset is what a developer needs to find the place.
std::string call_stack() {
    void* frames[62];
    const USHORT n = CaptureStackBackTrace(0, 62, frames, nullptr);
    if (n == 0) return {};
    std::string text = "Call stack:";
    for (USHORT i = 0; i < n; ++i) {
        HMODULE module = nullptr;
        char name[MAX_PATH] = "?";
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(frames[i]), &module) &&
            module) {
            char path[MAX_PATH];
            const DWORD len = GetModuleFileNameA(module, path, MAX_PATH);
            if (len > 0) {
                const char* base = path + len;
                while (base > path && base[-1] != '\\' && base[-1] != '/') --base;
                std::snprintf(name, sizeof name, "%s", base);
            }
        }
        char line[MAX_PATH + 64];
        const auto offset = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(frames[i]) -
                                                            reinterpret_cast<std::uintptr_t>(module));
        std::snprintf(line, sizeof line, "\n  %s+0x%llx", name, module ? offset : 0ULL);
        text += line;
    }
    return text;
}

std::optional<std::vector<std::string>> loaded_library_names() {
    HANDLE snapshot = INVALID_HANDLE_VALUE;
    // A snapshot can fail while modules are being loaded (ERROR_BAD_LENGTH): try again.
    for (int attempt = 0; attempt < 5 && snapshot == INVALID_HANDLE_VALUE; ++attempt) {
        snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
        if (snapshot == INVALID_HANDLE_VALUE && GetLastError() != ERROR_BAD_LENGTH) break;
    }
    if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<std::string> names;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry)) {
        const int len = WideCharToMultiByte(CP_UTF8, 0, entry.szModule, -1, nullptr, 0, nullptr, nullptr);
        if (len <= 1) continue;
        std::string name(static_cast<std::size_t>(len - 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, entry.szModule, -1, name.data(), len, nullptr, nullptr);
        names.push_back(std::move(name));
    }
    CloseHandle(snapshot);
    return names;
}

} // namespace mql::platform
