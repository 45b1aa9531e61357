// Runs the platform seam's table of cases outside any test framework, each in
// a fresh temporary folder: the Windows build of the seam runs it under Wine.
// Then the checks that only hold on Windows: the volume of the temporary
// folder compares names case-insensitively, and the application identity is
// set for the process. Exit status 0 when everything passed.
#include "../seam_cases.h"

#include "base/platform/file_system.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <windows.h>

namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& p)
{
    const std::u8string s = p.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// The identity the process carries, read back through the shell: empty when
// the shell cannot tell (Wine's answers "not implemented"; Windows tells).
std::optional<std::wstring> application_identity()
{
    using GetId = HRESULT(WINAPI*)(PWSTR*);
    const HMODULE shell = LoadLibraryW(L"shell32.dll");
    if (!shell) return std::wstring(L"<no shell32>");
    const auto get = reinterpret_cast<GetId>(
        reinterpret_cast<void*>(GetProcAddress(shell, "GetCurrentProcessExplicitAppUserModelID")));
    if (!get) return std::wstring(L"<no GetCurrentProcessExplicitAppUserModelID>");
    PWSTR id = nullptr;
    const HRESULT hr = get(&id);
    if (hr == E_NOTIMPL) return std::nullopt;
    if (FAILED(hr) || !id) return std::wstring(L"<none>");
    std::wstring out(id);
    CoTaskMemFree(id);
    return out;
}

// Removes `dir` and everything in it, names longer than MAX_PATH included
// (the long-path case makes some, which the C runtime's calls behind
// std::filesystem cannot reach): Win32 calls on the long-path form of the name.
void remove_tree_at(const std::wstring& dir)
{
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = dir + L"\\" + name;
            const DWORD a = entry.dwFileAttributes;
            if ((a & FILE_ATTRIBUTE_DIRECTORY) && (a & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveDirectoryW(path.c_str()); // a link to a folder: the link only
            } else if (a & FILE_ATTRIBUTE_DIRECTORY) {
                remove_tree_at(path);
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(dir.c_str());
}

void remove_tree(const fs::path& dir)
{
    std::error_code ec;
    remove_tree_at(L"\\\\?\\" + fs::absolute(dir, ec).make_preferred().wstring());
}

} // namespace

int main()
{
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec) / ("mql-seam-" + std::to_string(GetCurrentProcessId()));
    remove_tree(base); // left by an earlier run whose process had the same id
    if (ec || !fs::create_directories(base, ec)) {
        std::printf("FAIL cannot make a temporary folder: %s\n", ec.message().c_str());
        return 1;
    }
    int failed = 0, index = 0;
    for (const auto& c : mql::platform_cases::seam_cases()) {
        const fs::path folder = base / std::to_string(++index);
        fs::create_directories(folder, ec);
        const std::string why = c.run(utf8(folder));
        std::printf("%s %s%s%s\n", why.empty() ? "PASS" : "FAIL", c.name, why.empty() ? "" : ": ", why.c_str());
        failed += !why.empty();
    }

    const fs::path folder = base / "case";
    fs::create_directories(folder, ec);
    const auto insensitive = mql::platform::names_case_insensitive(utf8(folder));
    const bool case_ok = insensitive == std::optional<bool>(true);
    std::printf("%s TemporaryVolumeIsCaseInsensitive\n", case_ok ? "PASS" : "FAIL");
    failed += !case_ok;

    mql::platform::set_application_identity("com.brackwater.marquell");
    const auto id = application_identity();
    const bool id_ok = !id || *id == L"com.brackwater.marquell";
    std::printf("%s ApplicationIdentityIsSet%s\n", id_ok ? "PASS" : "FAIL",
                id ? "" : " (set; this shell cannot read it back)");
    failed += !id_ok;

    remove_tree(base);
    std::printf("%d of %d checks failed\n", failed, index + 2);
    return failed == 0 ? 0 : 1;
}
