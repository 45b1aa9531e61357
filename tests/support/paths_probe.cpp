// Reports where this program finds its resources, libvoxa and the core
// library, one "key=value" line each. Copied beside an installed program, it sees
// what that program sees.
#include "base/app_paths.h"
#include "loudness/voxa_binding.h"

#include <QCoreApplication>

#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Dl_info info{};
    const bool found = dladdr(reinterpret_cast<void*>(&mql::resource_dir), &info) != 0;
    std::printf("build_tree=%d\n", mql::_running_from_build_tree() ? 1 : 0);
    std::printf("resource_dir=%s\n", qPrintable(mql::resource_dir()));
    std::printf("libvoxa=%s\n", qPrintable(mql::_find_libvoxa()));
    std::printf("core=%s\n", found && info.dli_fname ? info.dli_fname : "");
    return 0;
}
