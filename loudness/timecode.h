#pragma once
// Where a clip sits in time: its start on the session timeline as timecode,
// and the broadcast-wave time reference its file carries.
#include <cstdint>
#include <optional>
#include <string>

namespace mql {

// "HH:MM:SS:FF" of a position in samples from the session start: frames at the
// nominal rate (fps to the nearest integer, ties to even; 24 below 1), no
// drop-frame counting, hours not wrapped. An unreadable start counts from zero.
std::string _samples_to_tc(std::int64_t samples, int sample_rate, double fps,
                           const std::string& session_start_tc = "00:00:00:00");

// Time reference (samples since midnight) of the bext chunk of a RIFF/WAVE
// file; empty when the file is no RIFF/WAVE, has no full bext chunk or cannot be read.
std::optional<std::uint64_t> _read_bext_time_reference(const std::string& path);

} // namespace mql
