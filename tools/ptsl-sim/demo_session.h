#pragma once
// The demo session: a small post-production session with real audio (spoken
// dialogue, effects, room tone, a 5.1 music stem) for the stand-in to serve.
#include <filesystem>
#include <string>

namespace mql::sim {

// Writes `dir`/session.json and the audio under `dir`/"Audio Files"/ (48 kHz,
// 24-bit broadcast-wave files with a time reference). Existing files of the
// same names are replaced. False with a reason on failure.
bool generate_demo_session(const std::filesystem::path& dir, std::string* error);

} // namespace mql::sim
