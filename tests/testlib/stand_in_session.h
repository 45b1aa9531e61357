#pragma once
// A Pro Tools session for end-to-end tests: a private folder with real WAV files
// and a session file, served by the stand-in in-process on a free port.
//
//   test::StandInSession s;
//   s.add_track({"Dialog", "Mono", true, {{"Dx_01", 0, 4800, {s.add_file("Audio Files/Dx_01.wav")}}}});
//   ASSERT_TRUE(s.start());
//   ... s.address() ... s.server().commands() ...
#include "testlib/testlib.h"

#include "sim_server.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace mql::test {

struct StandInClip {
    std::string name;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::vector<std::string> files;  // file ids, one per channel
};

struct StandInTrack {
    std::string name;
    std::string layout = "Mono";  // "Mono", "Stereo", "5.1", ...
    bool selected = true;
    std::vector<StandInClip> clips;
};

class StandInSession {
public:
    explicit StandInSession(std::string session_name = "E2E");

    // Writes a short WAV at `relative_path` (folders created) and registers it;
    // returns its file id.
    std::string add_file(const std::string& relative_path, int channels = 1);
    void add_track(StandInTrack track);

    // Writes the session file (done by start() too).
    fs::path write() const;
    // Starts the stand-in on a free loopback port; false with `error()` set otherwise.
    bool start(sim::SimOptions options = {});
    // Pro Tools started again: the session as the stand-in left it (renames
    // included, even after it quit) is served anew with `options`, on the same port.
    bool restart(sim::SimOptions options = {});

    const fs::path& root() const { return dir_.root_path(); }
    fs::path session_file() const { return root() / "session.json"; }
    bool exists(const std::string& relative_path) const { return fs::exists(root() / relative_path); }
    int port() const;
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }
    sim::SimServer& server() { return *server_; }
    const std::string& error() const { return error_; }

private:
    TempDir dir_;
    nlohmann::ordered_json doc_;
    int next_file_ = 1;
    std::unique_ptr<sim::SimServer> server_;
    std::string error_;
};

} // namespace mql::test
