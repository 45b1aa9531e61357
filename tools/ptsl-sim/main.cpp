// ptsl-sim: the Pro Tools stand-in as a program. See README.md.
#include "session_info_text.h"
#include "session_model.h"
#include "sim_server.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace {

// Set by SIGINT or SIGTERM (Ctrl-C on Windows), on whichever thread takes it.
std::atomic<bool> stop_requested{false};
// The signal handler may only touch this flag if storing to it takes no lock, so the build stops
// on a platform where it would.
static_assert(std::atomic<bool>::is_always_lock_free);
// Sets the flag and nothing else, because stopping the server or printing is not allowed inside a
// signal handler. The loop at the end of main polls the flag and does the actual shutdown.
void request_stop(int) { stop_requested.store(true); }

const char* USAGE =
    "usage: ptsl-sim --session FILE [--listen HOST:PORT] [--log FILE]\n"
    "                [--delay CMD=MS]... [--refuse-clip NAME]... [--fail CMD[=MESSAGE]]...\n"
    "                [--warn CMD[=MESSAGE]]... [--hang CMD[=N]]... [--die-before CMD[=N]]...\n"
    "                [--die-after CMD[=N]]... [--reply-body CMD=FILE]... [--reply-error CMD=FILE]...\n"
    "                [--exit-after N] [--clip-list-key clips|clip_list] [--int64-as-strings]\n"
    "                [--skip-export-write] [--save-on-exit] [--state FILE]\n"
    "\n"
    "Serves the session described by FILE as Pro Tools' scripting interface would.\n"
    "Prints \"LISTENING <port>\" once it listens; SIGINT or SIGTERM stop it.\n"
    "  --listen HOST:PORT    address to listen on (default 127.0.0.1:31416; port 0 picks a free one)\n"
    "  --log FILE            append every received command to FILE as JSON lines\n"
    "  --delay CMD=MS        wait MS milliseconds before answering CMD (repeatable)\n"
    "  --refuse-clip NAME    refuse renaming the clip NAME with a warning (repeatable)\n"
    "  --fail CMD[=MESSAGE]  answer CMD with a hard error (repeatable)\n"
    "  --warn CMD[=MESSAGE]  answer CMD with a warning only, without carrying it out (repeatable)\n"
    "  --hang CMD[=N]        never answer the N-th call of CMD (default 1; repeatable)\n"
    "  --die-before CMD[=N]  exit abruptly on the N-th call of CMD before carrying it out\n"
    "  --die-after CMD[=N]   exit abruptly on the N-th call of CMD after carrying it out, unanswered\n"
    "  --reply-body CMD=FILE answer CMD with FILE's bytes as the reply body, not carrying it out\n"
    "  --reply-error CMD=FILE answer CMD with status Failed and FILE's bytes as the error reply\n"
    "  --exit-after N        exit abruptly after answering N commands\n"
    "  --save-on-exit        when exiting abruptly, write the session back first\n"
    "  --state FILE          keep FILE holding the open session as it is now (session file format)\n"
    "  --clip-list-key KEY   key of the clip list in CId_GetClipList replies\n"
    "  --int64-as-strings    write 64-bit numbers in replies as JSON strings\n"
    "  --skip-export-write   answer session-info exports to a file without writing it\n"
    "  --print-session-info  print the session-info text of the selected tracks and exit\n";

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, request_stop);
    std::signal(SIGTERM, request_stop);

    std::vector<std::string> args(argv + 1, argv + argc);
    mql::sim::SimOptions options;
    std::vector<std::string> rest;
    std::string error;
    // Arguments this call leaves in rest are matched by the loop below. Whatever neither of them
    // accepts ends the program with code 2, while failures to load or serve a session give code 1.
    if (!mql::sim::parse_sim_switches(args, options, rest, &error)) {
        std::cerr << "ptsl-sim: " << error << "\n" << USAGE;
        return 2;
    }
    std::string session_file;
    std::string listen = "127.0.0.1:31416";
    bool print_info = false;
    bool save_on_exit = false;
    std::string state_file;
    // The spaced form consumes the next argument through ++i, so a value is never read as a switch
    // itself. A value switch in last place has nothing to consume and falls through to the
    // "unexpected argument" branch.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& a = rest[i];
        if (a == "-h" || a == "--help") {
            std::cout << USAGE;
            return 0;
        }
        if (a == "--print-session-info") {
            print_info = true;
        } else if (a == "--save-on-exit") {
            save_on_exit = true;
        } else if ((a == "--session" || a == "--listen" || a == "--state") && i + 1 < rest.size()) {
            (a == "--session" ? session_file : a == "--listen" ? listen : state_file) = rest[++i];
        } else if (a.rfind("--session=", 0) == 0) {
            // 10 is the length of "--session=". An empty value leaves session_file empty, which
            // the check after the loop reports as missing.
            session_file = a.substr(10);
        } else if (a.rfind("--listen=", 0) == 0) {
            listen = a.substr(9);
        } else if (a.rfind("--state=", 0) == 0) {
            state_file = a.substr(8);
        } else {
            std::cerr << "ptsl-sim: unexpected argument \"" << a << "\"\n" << USAGE;
            return 2;
        }
    }
    if (session_file.empty()) {
        std::cerr << "ptsl-sim: --session FILE is required\n" << USAGE;
        return 2;
    }
    // This mode never starts a server. The empty options keep selected_tracks_only at true, so
    // unselected tracks stay out of the report.
    if (print_info) {
        try {
            std::cout << mql::sim::session_info_text(mql::sim::load_session(session_file), {});
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "ptsl-sim: " << e.what() << "\n";
            return 1;
        }
    }
    // Pro Tools quitting: no clean-up, no goodbye (with --save-on-exit the session
    // is written back first, so that a stand-in started again serves it as it was left).
    mql::sim::SimServer* running = nullptr;
    // The server copies nothing it could not have yet: the callback must be in the options before
    // the server exists, so it holds the pointer by reference and sees the address assigned after
    // construction. Until then the pointer is null and no save is tried.
    options.on_exit_after = [&running, save_on_exit, session_file] {
        if (save_on_exit && running) {
            if (const auto session = running->session()) {
                // A failed save is only reported, so the abrupt exit below still happens.
                try {
                    mql::sim::save_session(*session, session_file);
                } catch (const std::exception& e) {
                    std::cerr << "ptsl-sim: could not save the session: " << e.what() << "\n";
                }
            }
        }
        // _Exit runs no destructors or exit handlers and need not flush C streams, so buffered
        // output is pushed out here first.
        std::fflush(nullptr);
        std::_Exit(0);
    };

    mql::sim::SimServer server(options);
    running = &server;
    if (!server.start(session_file, listen, &error)) {
        std::cerr << "ptsl-sim: " << error << "\n";
        return 1;
    }
    const auto session = server.session();
    // Status text goes to stderr, which leaves the LISTENING line alone on stdout for a parent
    // process to parse.
    std::cerr << "ptsl-sim: serving \"" << (session ? session->name : std::string()) << "\" from " << session_file
              << "\n";
    // Printed only after start has succeeded, with the port asked from the server because port 0
    // in the address lets the system choose. The flush matters when stdout is a pipe, where the
    // line would otherwise sit in the buffer.
    std::printf("LISTENING %d\n", server.port());
    std::fflush(stdout);

    // The session as it is now, for a test that watches from another process:
    // rewritten (atomically) whenever it differs from what the file last got.
    std::string state_written;
    // Does nothing without --state or an open session. state_written changes only after a
    // successful write, so a failed one is tried again on the next round.
    auto write_state = [&] {
        const auto now = server.session();
        if (state_file.empty() || !now) return;
        // The replace handler turns invalid UTF-8 into the replacement character, where the
        // default handler would throw and end the program.
        const std::string text =
            mql::sim::session_to_json(*now).dump(2, ' ', false, nlohmann::detail::error_handler_t::replace) + "\n";
        if (text == state_written) return;
        std::string why;
        if (mql::sim::write_file_atomically(state_file, text, &why)) state_written = text;
        else std::cerr << "ptsl-sim: could not write the state file: " << why << "\n";
    };
    write_state();
    for (int tick = 1; !stop_requested.load(); ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The stop flag is looked at about every 20 ms, but the session is turned into text only
        // on each fifth tick, roughly every 100 ms.
        if (tick % 5 == 0) write_state();
    }
    std::cerr << "ptsl-sim: stopping\n";
    server.stop();
    return 0;
}
