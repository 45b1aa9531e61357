#pragma once
// A large stand-in session for the benchmarks that scan or resolve a whole
// session: `tracks` mono tracks of `per_track` clips, each clip on a file of its
// own ("Audio Files/Dx_<track>_<clip>.wav", not written to disk).
#include "sim_server.h"

#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>

namespace mql::bench {

// Writes the session file at `path`.
inline void write_large_session(const std::string& path, int tracks, int per_track)
{
    nlohmann::ordered_json doc = {{"session_name", "Bench"}, {"timecode_format", "24 Frame"}};
    doc["files"] = nlohmann::ordered_json::array();
    doc["tracks"] = nlohmann::ordered_json::array();
    for (int t = 0; t < tracks; ++t) {
        nlohmann::ordered_json track = {{"name", "Track " + std::to_string(t + 1)}, {"layout", "Mono"}};
        track["clips"] = nlohmann::ordered_json::array();
        for (int c = 0; c < per_track; ++c) {
            const std::string name = "Dx_" + std::to_string(t) + "_" + std::to_string(c);
            const std::string id = "f" + std::to_string(t * per_track + c);
            doc["files"].push_back({{"id", id}, {"path", "Audio Files/" + name + ".wav"}});
            track["clips"].push_back({{"name", name}, {"start", c * 100000}, {"end", c * 100000 + 90000}, {"files", id}});
        }
        doc["tracks"].push_back(track);
    }
    std::ofstream(path) << doc.dump();
}

// The session written to a temporary folder and served by the in-process stand-in.
struct LargeSession {
    QTemporaryDir dir;
    sim::SimServer sim;
    // False, with the reason on standard error, when the stand-in cannot start.
    bool start(int tracks, int per_track)
    {
        const std::string session = (dir.path() + "/session.json").toStdString();
        write_large_session(session, tracks, per_track);
        std::string error;
        if (sim.start(session, "127.0.0.1:0", &error)) return true;
        std::fprintf(stderr, "stand-in: %s\n", error.c_str());
        return false;
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(sim.port()); }
    std::string path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
};

} // namespace mql::bench
