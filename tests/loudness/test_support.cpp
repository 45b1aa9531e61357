/*
 * Starts outside programs for the tests, waits for them within a time limit and hands back the
 * exit status with the captured output; speech files are made by two such runs in a row, the
 * second converting what the first wrote.
 */
#include "test_support.h"

#include <QProcess>
#include <QStringList>

namespace mql::test {

int run_program(const std::string& program, const std::vector<std::string>& args, std::string* out, std::string* err,
                int timeout_ms) {
    QProcess p;
    QStringList a;
    for (const auto& s : args) a << QString::fromStdString(s);
    // With the null device as input, a program that reads its standard input meets the end of file
    // instead of waiting until the timeout.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QString::fromStdString(program), a);
    if (!p.waitForStarted(10000)) return -1;
    if (!p.waitForFinished(timeout_ms)) {
        // The second wait lets the killed process end before `p` is destroyed.
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out) *out = p.readAllStandardOutput().toStdString();
    if (err) *err = p.readAllStandardError().toStdString();
    // A crash also gives -1, as exitCode() means something only after a normal exit.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool make_speech_wav(const std::string& path, const std::string& text) {
    const std::string raw = path + ".espeak.wav";
    // The first program's WAV stays beside the target as `path` + ".espeak.wav"; without it there
    // is nothing to convert, so a failure ends here.
    if (run_program("espeak-ng", {"-v", "en-us", "-s", "150", "-w", raw, text}) != 0) return false;
    return run_program("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", raw, "-ar", "48000", "-c:a",
                                  "pcm_s24le", path}) == 0;
}

} // namespace mql::test
