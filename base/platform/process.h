#pragma once
// What the operating system offers for processes beyond Qt: preparing a child
// process before it runs its program, learning that the user or the system
// asks the program to stop, the console's text encoding and the program's
// arguments as UTF-8.
//
// Plain C++, one implementation per platform family (POSIX for Linux and
// macOS, Win32 for Windows) selected by the build; callers include no
// operating-system header.

#include <optional>
#include <string>
#include <vector>

namespace mql::platform {

// Runs in a freshly started child process before its program replaces it
// (POSIX; nothing on Windows): puts the child in a process group of its own,
// so a terminal's Ctrl-C reaches only us and we decide what happens to the
// child, and gives it an empty signal mask and the default handling of the
// stop signals whatever the starting thread had. Only calls that are safe
// between fork and exec.
void prepare_child_process();

// Calls `handler` when the program is asked to stop: SIGINT or SIGTERM on
// POSIX; Ctrl-C, Ctrl-Break, a closed console window, logoff or shutdown on
// Windows (and SIGINT and SIGTERM raised inside the process). `handler` runs
// as a signal handler or on a thread of the system's: it may only set a
// lock-free atomic flag. Installing again replaces the handler.
void on_stop_request(void (*handler)());

// Makes the console show the program's UTF-8 output as text (Windows); a
// no-op where the console takes bytes and our text is UTF-8 already.
void set_console_utf8();

// Whether a thread's thread_local objects are destroyed before the storage
// that holds them is freed. Not with MinGW-w64's GCC: it emulates thread-local
// storage and frees a thread's block first, so a thread_local with a
// destructor, ours or a library's, frees freed memory as its thread ends.
bool thread_local_destructors_are_safe();

// The program's arguments after its name, as UTF-8. On Windows they are read
// from the wide command line: the narrow argv is in the system's code page and
// loses every character beyond it (a file named "Scène_♪.wav"). Elsewhere argv
// as it is.
std::vector<std::string> program_arguments(int argc, char** argv);

// The calling thread's call stack as text ("Call stack:" and one line per
// frame, names demangled where the platform gives them), or empty where the
// platform gives none.
std::string call_stack();

// File names (no folders) of the shared libraries loaded into this process
// (Linux: the shared objects; macOS: the images; Windows: the modules, the
// program itself included), or nullopt where they cannot be listed.
std::optional<std::vector<std::string>> loaded_library_names();

} // namespace mql::platform
