// The built libvoxa loaded by its full path as a program loads it, its exports
// looked up by name: the system's loader on each platform (libvoxa's tests
// also build without Qt, in the library's standalone configuration).
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace mql::voxa_test {

class VoxaLibrary {
public:
    explicit VoxaLibrary(const char* path) {
#ifdef _WIN32
        handle_ = LoadLibraryA(path);
        if (!handle_) error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
#else
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) error_ = dlerror();
#endif
    }
    ~VoxaLibrary() {
#ifdef _WIN32
        if (handle_) FreeLibrary(handle_);
#else
        if (handle_) dlclose(handle_);
#endif
    }
    VoxaLibrary(const VoxaLibrary&) = delete;
    VoxaLibrary& operator=(const VoxaLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    // The address of the export `name`, or null when the library has none.
    void* symbol(const char* name) const {
#ifdef _WIN32
        return reinterpret_cast<void*>(GetProcAddress(handle_, name));
#else
        return dlsym(handle_, name);
#endif
    }

private:
#ifdef _WIN32
    HMODULE handle_ = nullptr;
#else
    void* handle_ = nullptr;
#endif
    std::string error_;
};

} // namespace mql::voxa_test
