#pragma once
// What the tests need of the machine itself, in one marked place: the Linux
// programs they use as tools, and the few POSIX-only capabilities some tests
// exercise (resource limits, FIFOs, stop signals). One
// implementation per platform family (host_posix.cpp, host_win32.cpp), chosen
// by the build like the product's platform seam; tests include no
// operating-system header.
//
// Host tools. The tests use programs of the Linux machine they run on as tools:
// poppler's pdftohtml, pdfinfo and pdftoppm to read the PDF reports, espeak-ng,
// sox and FFmpeg to make test audio. A test program built for Windows runs under
// Wine on that machine and cannot start them by name; it is told how to reach
// them by the environment:
//   MQL_HOST_TOOL_RUNNER  a program, optionally followed by arguments of its own,
//                         separated by "|", that runs one host tool: it is started
//                         with its own arguments, then a folder (as host_path
//                         names it), then the tool's name, then the tool's
//                         arguments. It leaves the tool's standard output in
//                         "out" and standard error in "err" of that folder, and
//                         last, once the tool has ended, its exit status as
//                         text in "status" (Wine gives no handle to wait on for
//                         a Unix program it starts). Unset (every build that
//                         runs on Linux itself): a tool is started directly,
//                         found on the search path.
// A file handed to a tool is named by host_path(), which turns a path on Wine's
// drive for the Unix root (Z:) into the Unix path while a runner is set; files
// on other drives are passed as they are (a runner may translate them itself).
#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace mql::test {

// Runs host tool `tool` with `args` and returns its exit status (-1 when it
// cannot start, crashed or timed out). Standard input is empty.
int run_host_tool(const std::string& tool, const std::vector<std::string>& args, std::string* out = nullptr,
                  std::string* err = nullptr, int timeout_ms = 120000);
// `path` as the host tools name it (see above).
std::string host_path(const std::string& path);

// ---- POSIX-only capabilities -------------------------------------------------------
// A test that needs one of these skips itself where it is missing:
//   if (!limit.active()) GTEST_SKIP() << limit.why_not();

// Makes a FIFO (a named pipe in the file system) at `path`; false where the
// platform has none (Windows: "FIFOs are POSIX only" is the reason to give).
bool fifos_supported();
bool make_fifo(const std::string& path);

// Sends process `pid` the stop request of a terminal (`interrupt`: SIGINT) or
// of a service manager (SIGTERM); false where the platform has no such signals
// (Windows).
bool stop_signals_supported();
bool send_stop_signal(qint64 pid, bool interrupt);

// A program running on its own while the test goes on, to be sent stop signals:
// standard input empty, standard output on a small pipe (4 KiB on Linux) that
// is read only in finish(), so the program blocks once it has written that
// much; standard error into the file `err_path`; optionally `path_front` put in
// front of PATH. Where stop_signals_supported() is false the constructor
// throws std::runtime_error.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& args, const std::string& err_path,
                   const std::string& path_front = "");
    ~RunningProgram(); // kills the program if it still runs
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    qint64 pid() const { return pid_; }
    // Bytes written to standard output and not read yet.
    int stdout_pending() const;
    // Reads standard output to its end and reaps the program: its exit status,
    // 128 + the signal that ended it, or -1 when it did not end in time.
    int finish(std::string* out, std::chrono::seconds timeout = std::chrono::seconds(60));

private:
    qint64 pid_ = -1;
    int out_ = -1;
};

// A file held open as another program (an editor, a player) holds it while it
// lives: on Windows opened for reading and shared for reading only, so that it
// cannot be renamed or deleted meanwhile, as there; on POSIX an ordinary open,
// which stops neither.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path);  // UTF-8
    ~HeldOpen();
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool is_open() const { return native_ != -1; }
    // Whether a held file stays where it is (Windows) or can be moved meanwhile.
    static bool locks_the_file();

private:
    std::intptr_t native_ = -1;
};

// While it lives, files this process writes cannot grow beyond `bytes`: a write
// past it fails (POSIX RLIMIT_FSIZE, with SIGXFSZ ignored meanwhile). It binds
// every user, root included. Not available on Windows.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return active_; }
    const std::string& why_not() const { return why_not_; }

private:
    bool active_ = false;
    std::string why_not_;
    std::uint64_t saved_[2] = {0, 0};
    void (*saved_handler_)(int) = nullptr;
};

} // namespace mql::test
