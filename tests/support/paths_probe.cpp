// Reports where this program finds its resources, libvoxa and the core
// library and where it keeps its data, one "key=value" line each (UTF-8).
// Copied beside an installed program, it sees what that program sees.
#include "base/app_paths.h"
#include "loudness/voxa_binding.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The file of the library (or program) that holds `address`, as the system's
// loader names it; empty when it cannot tell.
std::string module_file(const void* address)
{
#ifdef _WIN32
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    wchar_t name[32768];
    const DWORD n = GetModuleFileNameW(module, name, 32768);
    return QString::fromWCharArray(name, static_cast<int>(n)).toStdString();
#else
    Dl_info info{};
    return dladdr(address, &info) != 0 && info.dli_fname ? info.dli_fname : "";
#endif
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string core = module_file(reinterpret_cast<const void*>(&mql::resource_dir));
    std::printf("build_tree=%d\n", mql::_running_from_build_tree() ? 1 : 0);
    std::printf("resource_dir=%s\n", mql::resource_dir().toUtf8().constData());
    std::printf("libvoxa=%s\n", mql::_find_libvoxa().toUtf8().constData());
    std::printf("core=%s\n", core.c_str());
    std::printf("data_dir=%s\n", mql::app_data_dir().toUtf8().constData());
    return 0;
}
