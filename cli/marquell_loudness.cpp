// marquell-loudness: batch loudness QC of deliverables outside Pro Tools.
// Each argument is a clip (one audio file, or the per-channel files of one
// multichannel clip joined by commas); the clips are measured in parallel by
// the same worker as the loudness report and written as JSON or CSV, and
// optionally as the PDF loudness report.
#include "base/app_paths.h"
#include "base/atomic_file.h"
#include "base/platform/process.h"
#include "base/startup_env.h"
#include "base/platform/file_system.h"
#include "loudness/loudness_result.h"
#include "loudness/loudness_worker.h"
#include "loudness/result_csv.h"
#include "loudness/standards.h"
#include "timeline/channel_names.h"
#include "report/report_options.h"
#include "report/report_pdf.h"
#include "report/ui/report_renderers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// print_help() spells these numbers out as text, so the two have to change together. 130 is the
// shell's convention for a program ended by Ctrl-C (128 + signal 2); it is used here for the other
// stop requests too.
constexpr int EXIT_MEASURED = 0;
constexpr int EXIT_CLIP_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_STANDARD_FAILED = 3;
constexpr int EXIT_INTERRUPTED = 130;

const char* const PROGRAM = "marquell-loudness";

// The worker range and the default in this text are literals; they have to agree with
// LOUDNESS_MAX_WORKERS, which parse_args() enforces, and with the default in Options.
void print_help(std::ostream& out) {
    out << "Usage: " << PROGRAM << " [options] CLIP...\n"
        << "\n"
        << "Measures the loudness of audio clips and judges them against delivery standards.\n"
        << "A CLIP is one audio file, or the per-channel files of one multichannel clip\n"
        << "joined by commas (Mix.L.wav,Mix.R.wav,Mix.C.wav,...). Clips are measured in\n"
        << "parallel; results are written in argument order.\n"
        << "\n"
        << "Options:\n"
        << "  -s, --standard NAME   judge against this standard (name or short code, any\n"
        << "                        case); repeat or separate with commas. Default: all.\n"
        << "                        The dialogue-gated loudness runs when a chosen standard\n"
        << "                        is dialogue-gated, Leq(m) when one has an Leq(m) limit.\n"
        << "  -j, --workers N       clips measured in parallel, 1 to 8 (default 4)\n"
        << "      --no-dialog       skip the dialogue-gated loudness\n"
        << "      --no-leqm         skip Leq(m)\n"
        << "  -f, --format FORMAT   json (default) or csv\n"
        << "  -o, --output FILE     write the results to FILE instead of standard output\n"
        << "      --check           exit with status 3 when a measured clip fails a chosen\n"
        << "                        standard\n"
        << "      --pdf FILE        also write the PDF loudness report to FILE (also when\n"
        << "                        some clips could not be measured)\n"
        << "      --session NAME    session name in the PDF report (default \"Session\")\n"
        << "      --report-settings FILE\n"
        << "                        report settings for the PDF (default: the application's\n"
        << "                        report_settings.json)\n"
        << "  -q, --quiet           no progress on standard error\n"
        << "      --list-standards  list the standards and their short codes\n"
        << "  -h, --help            show this help\n"
        << "      --version         show the version\n"
        << "\n"
        << "JSON: one array with one object per clip: every measured field (null where a\n"
        << "quantity could not be measured) and \"verdicts\", the verdict per chosen standard\n"
        << "(\"pass\", \"fail\" or \"undetermined\"); a clip that could not be measured has\n"
        << "\"error\" instead. CSV: one row per clip, one verdict column per standard.\n"
        << "\n"
        << "Exit status: 0 every clip was measured; 1 a clip could not be measured, or an\n"
        << "output file could not be written; 2 bad usage; 3 (with --check) every clip was\n"
        << "measured and one fails a chosen standard; 130 stopped by Ctrl-C or SIGTERM\n"
        << "(the PDF report is then not written).\n";
}

// Thrown for a bad command line and caught in main(), which prints the message and exits with
// EXIT_USAGE. It does not derive from std::exception, so a handler for that type will not catch
// it.
struct Usage {
    std::string message;
};

struct Options {
    std::vector<std::string> standards; // table names, table order
    int workers = 4;
    bool no_dialog = false;
    bool no_leqm = false;
    std::string format = "json";
    std::string output;
    bool check = false;
    bool quiet = false;
    std::string pdf;                  // PDF report file, empty for none
    std::string session = "Session";  // session name in the report
    std::string report_settings;      // settings file, empty for the application's
    std::vector<std::string> clips;
};

std::string lower(std::string s) {
    // tolower is undefined for negative values, which a plain char above 127 can have, hence the
    // cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Returns the name as the table spells it, not as the user typed it, so that later lookups with
// at() succeed. The first entry whose name or short code matches wins; without a match the
// exception lists the known ones.
std::string resolve_standard(const std::string& given) {
    const std::string want = lower(given);
    for (const auto& [name, spec] : mql::DELIVERY_STANDARDS) {
        (void)spec;
        if (lower(name) == want || lower(mql::_standard_short_code(name)) == want) return name;
    }
    std::string known;
    for (const auto& [name, spec] : mql::DELIVERY_STANDARDS) {
        (void)spec;
        known += "\n  " + mql::_standard_short_code(name) + "  " + name;
    }
    throw Usage{"unknown standard '" + given + "'; known standards:" + known};
}

// Keeps empty parts: "a,,b" gives "a", "" and "b", and an empty string gives one empty part. The
// callers skip the empty ones themselves.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) return out;
        start = p + 1;
    }
}

// Returns nullopt when the program should exit with `exit_code` already decided (help, version).
std::optional<Options> parse_args(const std::vector<std::string>& args, int& exit_code) {
    // Options and clips may be mixed in any order. Errors leave as Usage, so the caller gets
    // either complete options or a decided exit code.
    Options o;
    std::vector<std::string> chosen;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        // A lone "-" and an empty argument count as clips. The empty one is turned down later by
        // main(), which finds no path in it.
        if (options_done || a.empty() || a[0] != '-' || a == "-") {
            o.clips.push_back(a);
            continue;
        }
        if (a == "--") {
            options_done = true;
            continue;
        }
        // Optional, so that "--pdf=" (a value that is empty) stays distinct from "--pdf" (the
        // value is the next argument).
        std::optional<std::string> inline_value;
        if (a.rfind("--", 0) == 0) {
            const auto eq = a.find('=');
            if (eq != std::string::npos) {
                inline_value = a.substr(eq + 1);
                a = a.substr(0, eq);
            }
        } else if (a.size() > 2) { // -j4, -sEBU
            // The rest of a short option is its value, so flags cannot be bundled: "-qj4" is read
            // as -q with the value "j4", which flag() rejects.
            inline_value = a.substr(2);
            a = a.substr(0, 2);
        }
        // Takes the next argument even when it starts with a dash, and moves the loop past it. It
        // must be called once per option, as a second call would swallow another argument.
        auto value = [&]() -> std::string {
            if (inline_value) return *inline_value;
            if (i + 1 >= args.size()) throw Usage{"option " + a + " needs a value"};
            return args[++i];
        };
        auto flag = [&] {
            if (inline_value) throw Usage{"option " + a + " takes no value"};
        };
        if (a == "-h" || a == "--help") {
            // Help, version and the list of standards return at once, before the check for missing
            // clips, so they work without a clip.
            print_help(std::cout);
            exit_code = EXIT_MEASURED;
            return std::nullopt;
        } else if (a == "--version") {
            std::cout << PROGRAM << " " << mql::APP_VERSION << "\n";
            exit_code = EXIT_MEASURED;
            return std::nullopt;
        } else if (a == "--list-standards") {
            for (const auto& [name, spec] : mql::DELIVERY_STANDARDS) {
                (void)spec;
                std::cout << mql::_standard_short_code(name) << "\t" << name << "\n";
            }
            exit_code = EXIT_MEASURED;
            return std::nullopt;
        } else if (a == "-s" || a == "--standard") {
            for (const auto& part : split(value(), ',')) {
                if (part.empty()) continue;
                chosen.push_back(resolve_standard(part));
            }
        } else if (a == "-j" || a == "--workers") {
            const std::string v = value();
            int n = 0;
            const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            // from_chars alone would accept "4x" as 4; comparing the end pointer rejects it.
            // Empty, non-numeric and overflowing input is caught through `ec`, and 0 or negative
            // numbers through the range test.
            if (ec != std::errc() || p != v.data() + v.size() || n < 1 || n > mql::LOUDNESS_MAX_WORKERS)
                throw Usage{"--workers needs a whole number from 1 to " + std::to_string(mql::LOUDNESS_MAX_WORKERS) +
                            ", not '" + v + "'"};
            o.workers = n;
        } else if (a == "--no-dialog") {
            flag();
            o.no_dialog = true;
        } else if (a == "--no-leqm") {
            flag();
            o.no_leqm = true;
        } else if (a == "-f" || a == "--format") {
            o.format = lower(value());
            if (o.format != "json" && o.format != "csv") throw Usage{"unknown format '" + o.format + "' (json or csv)"};
        } else if (a == "-o" || a == "--output") {
            o.output = value();
            if (o.output.empty()) throw Usage{"--output needs a file name"};
        } else if (a == "--check") {
            flag();
            o.check = true;
        } else if (a == "-q" || a == "--quiet") {
            flag();
            o.quiet = true;
        } else if (a == "--pdf") {
            o.pdf = value();
            if (o.pdf.empty()) throw Usage{"--pdf needs a file name"};
        } else if (a == "--session") {
            o.session = value();
        } else if (a == "--report-settings") {
            o.report_settings = value();
            // Checked while parsing, so that a mistyped path shows up before the measuring and not
            // after it.
            if (!QFileInfo(QString::fromStdString(o.report_settings)).isFile())
                throw Usage{"report settings file not found: " + o.report_settings};
        } else {
            // Shows the argument as it was typed, since `a` may have lost its value by now.
            throw Usage{"unknown option '" + args[i] + "'"};
        }
    }
    if (o.clips.empty()) throw Usage{"no clips given"};
    // Standards in table order, each once.
    for (const auto& [name, spec] : mql::DELIVERY_STANDARDS) {
        (void)spec;
        // An empty choice means the whole table. Walking the table and not `chosen` removes
        // duplicates: a standard given by name and again by short code appears once.
        if (chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end())
            o.standards.push_back(name);
    }
    return o;
}

std::string to_json(const std::vector<mql::LoudnessResult>& results, const std::vector<std::string>& standards) {
    // The ordered type keeps keys in the order of insertion, so the output follows the field and
    // table order and not the alphabet.
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    for (const auto& r : results) {
        nlohmann::ordered_json j = mql::loudness_result_to_json(r);
        // A clip in error has no measurements to judge, so it gets no "verdicts" key.
        if (!r.is_error()) {
            nlohmann::ordered_json v = nlohmann::ordered_json::object();
            for (const auto& name : standards)
                v[name] = mql::verdict_text(mql::_passes_standard(r, mql::DELIVERY_STANDARDS.at(name)));
            j["verdicts"] = std::move(v);
        }
        arr.push_back(std::move(j));
    }
    // File names need not be valid UTF-8, and dump() would throw on such bytes by default; with
    // this handler they are written as the replacement character.
    return arr.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// Clip display name: the first file's stem without a channel suffix.
std::string clip_name(const std::vector<std::string>& sorted_paths) {
    const std::string base = mql::platform::from_path(mql::platform::to_path(sorted_paths.front()).filename());
    const auto dot = base.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    std::string name = mql::_strip_channel_suffix(stem);
    return name.empty() ? stem : name;
}

// Set when the program is asked to stop (Ctrl-C, SIGTERM, a closed console),
// from a signal handler or a thread of the system's, and never cleared.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");
// Runs inside a signal handler, so it must do no more than this lock-free store: no allocation, no
// output, no mutex.
void request_stop() { stop_requested.store(true); }

// Watches the stop flag on a thread of its own while a run lasts and cancels
// the run when it is set; stop() ends the watch and joins the thread, so the
// run's worker is never touched after it.
class StopWatch {
public:
    explicit StopWatch(std::function<void()> on_stop) : on_stop_(std::move(on_stop)) {
        // Started in the body, when the mutex, the condition variable and the flags that watch()
        // uses are already constructed.
        thread_ = std::thread([this] { watch(); });
    }
    // Covers an exception thrown during the run: destroying a std::thread that is still joinable
    // would terminate the program.
    ~StopWatch() { stop(); }
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

    // Ends the watch; true when a stop request cancelled the run before.
    bool stop() {
        // Makes a second call harmless. main() calls stop() itself and the destructor calls it
        // again, with nothing left to join.
        if (thread_.joinable()) {
            {
                // The lock is released before join(), because watch() needs the mutex to wake up
                // and see done_; holding it across the join would deadlock.
                std::lock_guard<std::mutex> lock(mutex_);
                done_ = true;
            }
            wake_.notify_all();
            thread_.join();
        }
        // Read without the lock, which is fine because the thread that writes it has been joined.
        return cancelled_;
    }

private:
    // Holds the mutex except while it waits, also during on_stop_(). A stop() called meanwhile
    // therefore blocks until the cancelling is done, and on_stop_() must not call stop().
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            // Tested before the first wait, so a request that came before the run started cancels
            // it at once. After one cancel the thread ends.
            if (stop_requested) {
                cancelled_ = true;
                on_stop_();
                return;
            }
            // A signal handler may not notify a condition variable, so the flag is polled every 20
            // ms. stop() does notify and need not wait for that; an early wake-up just repeats the
            // tests.
            wake_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    std::function<void()> on_stop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Shared between the two threads and guarded by mutex_: stop() sets it, watch() reads it.
    bool done_ = false;
    bool cancelled_ = false;
    std::thread thread_;
};

// Whether the command line asks for the PDF report (read before Qt starts:
// the report's graphs need the GUI application object).
bool wants_pdf(int argc, char** argv) {
    // A plain scan that does not know which arguments are values of other options. A value that
    // reads "--pdf" also counts, with the effect that a GUI application is made where a console
    // one would do.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // What follows "--" is a clip for parse_args(), so a later "--pdf" is a file name and not
        // the option.
        if (a == "--") return false;
        if (a == "--pdf" || a.rfind("--pdf=", 0) == 0) return true;
    }
    return false;
}

// A GUI application when the PDF report is wanted, else a console one. Where
// a display server may be missing (Linux, macOS) it runs on the offscreen
// platform unless one is chosen. Windows always has a desktop, and Qt's
// offscreen platform there reads fonts from a folder of its own only (none: the
// graphs' text would be boxes), so the native platform with the system's fonts
// serves. The GUI application sees none of our arguments: it would take some
// of them as its own (--session).
std::unique_ptr<QCoreApplication> make_application(int& argc, char** argv) {
    if (!wants_pdf(argc, argv)) return std::make_unique<QCoreApplication>(argc, argv);
#if !defined(Q_OS_WIN)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    static int gui_argc = 1;
    static char* gui_argv[] = {argv[0], nullptr};
    return std::make_unique<QApplication>(gui_argc, gui_argv);
}

// Writes the PDF report of `results`; the chosen standards and the
// measurements that ran decide its columns. False (with a message) on failure.
bool write_pdf_report(const Options& o, const std::vector<mql::LoudnessResult>& results,
                      const mql::AnalysisOptions& analysis) {
    const QString settings = o.report_settings.empty() ? mql::report_settings_path()
                                                       : QString::fromStdString(o.report_settings);
    mql::ReportOptions report = mql::load_report_settings(settings);
    // The command line decides these three and overrides what the settings file says, so the
    // report shows the standards that were judged and the measurements that ran.
    report.enabled_standards = o.standards;
    report.run_voxa = analysis.run_voxa;
    report.run_leqm = analysis.run_leqm;
    try {
        mql::generate_report_pdf(results, o.pdf, o.session, report, mql::gui_report_renderers(), nullptr, nullptr,
                                 &stop_requested);
    } catch (const mql::ReportStopped&) {
        // Silent, because main() sees the stop flag itself and prints the message about the
        // interruption.
        return false;
    } catch (const std::exception& e) {
        std::cerr << PROGRAM << ": PDF report: " << e.what() << "\n";
        return false;
    }
    // Goes to standard error, since standard output may carry the JSON or CSV results.
    if (!o.quiet) std::cerr << "PDF report written to " << o.pdf << "\n";
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // A stop request (SIGINT, SIGTERM, Ctrl-C or a closed console) only sets a
    // flag; the run's watch cancels the run (every pass stops at its next block)
    // instead of leaving them behind, and the PDF report stops at its next step.
    mql::platform::on_stop_request(request_stop);
    // Before Qt compiles a regular expression: the PDF report's drawing thread
    // must end cleanly on every platform.
    mql::configure_regexp_engine();

    mql::configure_stdio_utf8(); // names in messages and output are UTF-8
    const std::vector<std::string> args = mql::platform::program_arguments(argc, argv);
    const auto app = make_application(argc, argv);

    Options opts;
    try {
        int exit_code = EXIT_MEASURED;
        auto parsed = parse_args(args, exit_code);
        if (!parsed) return exit_code;
        opts = std::move(*parsed);
    } catch (const Usage& u) {
        std::cerr << PROGRAM << ": " << u.message << "\n"
                  << "Try '" << PROGRAM << " --help' for more information.\n";
        return EXIT_USAGE;
    }

    mql::LoudnessWorker worker;
    worker.analysis_opts.enabled_standards = opts.standards;
    for (const auto& [name, spec] : mql::DELIVERY_STANDARDS) {
        worker.analysis_opts.known_standards.push_back(name);
        (void)spec;
    }
    bool gated = false, leqm = false;
    for (const auto& name : opts.standards) {
        const auto& spec = mql::DELIVERY_STANDARDS.at(name);
        gated = gated || spec.dialog_gated;
        leqm = leqm || spec.leqm_max.has_value();
    }
    worker.analysis_opts.run_voxa = gated && !opts.no_dialog;
    worker.analysis_opts.run_leqm = leqm && !opts.no_leqm;
    worker.analysis_opts.max_workers = opts.workers;

    for (const auto& clip : opts.clips) {
        std::vector<std::string> paths;
        for (const auto& p : split(clip, ',')) {
            if (p.empty()) continue;
            // In the system's own form (backslashes on Windows), as the user gives paths there
            // and as Pro Tools gives them to the report.
            paths.push_back(
                QDir::toNativeSeparators(QFileInfo(QString::fromStdString(p)).absoluteFilePath()).toStdString());
        }
        if (paths.empty()) {
            std::cerr << PROGRAM << ": empty clip argument '" << clip << "'\n";
            return EXIT_USAGE;
        }
        for (const auto& p : paths)
            if (!QFileInfo(QString::fromStdString(p)).isFile())
                std::cerr << PROGRAM << ": file not found: " << p << "\n";
        std::sort(paths.begin(), paths.end());
        std::string name = clip_name(paths);
        for (int n = 2; worker.clip_file_map.contains(name); ++n) name = clip_name(paths) + " (" + std::to_string(n) + ")";
        worker.clip_file_map[name] = mql::ClipFileEntry{"", paths, 0};
    }

    const int total = static_cast<int>(worker.clip_file_map.size());
    std::vector<mql::LoudnessResult> results;
    bool pool_error = false;
    QObject::connect(&worker, &mql::LoudnessWorker::progress, &worker, [&](int current, int all) {
        if (opts.quiet || current >= all) return;
        std::fprintf(stderr, "Measured %d of %d clips\n", current + 1, all);
    }, Qt::DirectConnection);
    QObject::connect(&worker, &mql::LoudnessWorker::finished, &worker,
                     [&](std::vector<mql::LoudnessResult> r) { results = std::move(r); }, Qt::DirectConnection);
    QObject::connect(&worker, &mql::LoudnessWorker::error, &worker, [&](const QString& message) {
        pool_error = true;
        std::cerr << PROGRAM << ": " << message.toStdString() << "\n";
    }, Qt::DirectConnection);
    if (!opts.quiet) std::fprintf(stderr, "Measuring %d clip%s...\n", total, total == 1 ? "" : "s");
    bool interrupted = false;
    {
        StopWatch watch([&worker] { worker.cancel(); });
        worker.run();
        // A signal that came too late to stop any clip leaves the results whole.
        interrupted = watch.stop() && results.size() < static_cast<std::size_t>(total);
    }
    if (interrupted) {
        std::cerr << PROGRAM << ": interrupted\n";
        return EXIT_INTERRUPTED;
    }
    if (pool_error) return EXIT_CLIP_FAILED;

    const std::string text = opts.format == "csv" ? mql::loudness_results_csv(results, opts.standards) : to_json(results, opts.standards);
    if (opts.output.empty()) {
        std::cout << text << std::flush;
    } else {
        const QByteArray bytes = QByteArray::fromStdString(text);
        if (!mql::write_file_atomically(QString::fromStdString(opts.output), bytes)) {
            std::cerr << PROGRAM << ": cannot write " << opts.output << "\n";
            return EXIT_CLIP_FAILED;
        }
    }

    // A stop request from here on stops the PDF report: no new file is left
    // behind (an earlier one of that name stays) and the exit says interrupted.
    const bool pdf_written =
        opts.pdf.empty() || (!stop_requested && write_pdf_report(opts, results, worker.analysis_opts));
    if (!opts.pdf.empty() && stop_requested) {
        std::cerr << PROGRAM << ": interrupted\n";
        return EXIT_INTERRUPTED;
    }

    bool any_error = false, any_fail = false;
    for (const auto& r : results) {
        if (r.is_error()) {
            any_error = true;
            std::cerr << PROGRAM << ": " << r.name << ": " << *r.error << "\n";
            continue;
        }
        for (const auto& s : opts.standards) {
            const auto v = mql::_passes_standard(r, mql::DELIVERY_STANDARDS.at(s));
            if (v && !*v) {
                any_fail = true;
                if (opts.check)
                    std::cerr << PROGRAM << ": " << r.name << " fails " << s << "\n";
            }
        }
    }
    if (any_error || !pdf_written) return EXIT_CLIP_FAILED;
    if (opts.check && any_fail) return EXIT_STANDARD_FAILED;
    return EXIT_MEASURED;
}
