/*
 * Builds a session as a JSON document in memory and serves it by writing it to disk and starting a
 * server on that file. Ids returned by add_file link the files to the clips handed to add_track. A
 * restart bypasses the document and saves the previous server's own session instead, so later
 * additions to the document are not served by it.
 */
#include "testlib/stand_in_session.h"

#include <fstream>

namespace mql::test {

StandInSession::StandInSession(std::string session_name)
{
    doc_ = {
        {"session_name", std::move(session_name)},
        {"sample_rate", 48000},
        {"timecode_format", "24 Frame"},
        {"start_timecode", "01:00:00:00"},
        {"files", nlohmann::ordered_json::array()},
        {"tracks", nlohmann::ordered_json::array()},
    };
}

std::string StandInSession::add_file(const std::string& relative_path, int channels)
{
    const fs::path path = root() / relative_path;
    fs::create_directories(path.parent_path());
    write_constant_wav(path.string(), channels);
    // Ids count up from "f1", so adding the same path twice gives two entries with different ids.
    const std::string id = "f" + std::to_string(next_file_++);
    doc_["files"].push_back({{"id", id}, {"path", relative_path}});
    return id;
}

void StandInSession::add_track(StandInTrack track)
{
    nlohmann::ordered_json clips = nlohmann::ordered_json::array();
    for (const StandInClip& c : track.clips)
        clips.push_back({{"name", c.name}, {"start", c.start}, {"end", c.end}, {"files", c.files}});
    doc_["tracks"].push_back(
        {{"name", track.name}, {"layout", track.layout}, {"selected", track.selected}, {"clips", clips}});
}

fs::path StandInSession::write() const
{
    write_file(session_file(), doc_.dump(2));
    return session_file();
}

bool StandInSession::start(sim::SimOptions options)
{
    write();
    server_ = std::make_unique<sim::SimServer>(std::move(options));
    error_.clear();
    return server_->start(session_file().string(), "127.0.0.1:0", &error_);
}

bool StandInSession::restart(sim::SimOptions options)
{
    // Read before the server is reset, because port() gives 0 without one, and port 0 asks for any
    // free port.
    const int old_port = port();
    std::optional<sim::Session> now;
    if (server_) {
        now = server_->session();
        server_->stop();
        server_.reset();
    }
    // Calling write() here would put the starting document back and lose the renames.
    if (now) sim::save_session(*now, session_file());
    server_ = std::make_unique<sim::SimServer>(std::move(options));
    error_.clear();
    const std::string listen = "127.0.0.1:" + std::to_string(old_port);
    return server_->start(session_file().string(), listen, &error_);
}

int StandInSession::port() const { return server_ ? server_->port() : 0; }

} // namespace mql::test
