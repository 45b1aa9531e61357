#pragma once
// The FFmpeg command that measures a clip with the ebur128 filter: the
// executable, the argument list (never one command string) and, for the
// per-channel files of one clip, the filter graph that joins them.
#include <string>
#include <vector>

namespace mql {

// The FFmpeg executable the application uses (found, or where it is expected).
std::string default_ffmpeg_executable();

// Argument list for the sorted paths of one clip, starting with `exe`.
std::vector<std::string> ffmpeg_arguments(const std::string& exe, const std::vector<std::string>& sorted_paths);

// Filter graph for per-channel files: a "join" with the channel layout when the
// roles in the file names form one, otherwise an "amerge".
std::string ffmpeg_filter_graph(const std::vector<std::string>& sorted_paths);

} // namespace mql
