/*
 * Converts sample positions to session timecode and reads the time reference from a wave file's
 * bext chunk. The two jobs are independent and share no state. The timecode is computed by adding
 * session start and clip offset as frame counts, then splitting the sum into fields; the reader
 * walks the RIFF chunks in file order until it meets bext or a read fails.
 */
#include "loudness/timecode.h"

#include "base/numeric.h"
#include "base/platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace mql {

namespace {

// C++ division truncates toward zero; this rounds down so that floor_mod stays within 0 .. b-1 for
// positive b. For -1 and 24 the quotient is -1 and the remainder 23.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

} // namespace

std::string _samples_to_tc(std::int64_t samples, int sample_rate, double fps, const std::string& session_start_tc) {
    // 29.97 becomes 30; 0.5 rounds to 0 and, like a NaN rate, ends up as 24.
    std::int64_t nominal = std::isfinite(fps) ? static_cast<std::int64_t>(round_half_even(fps)) : 0;
    if (nominal < 1) nominal = 24;
    std::int64_t h = 0, m = 0, s = 0, f = 0;
    {
        std::string t = session_start_tc;
        std::replace(t.begin(), t.end(), ';', ':');
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (;;) {
            const auto c = t.find(':', start);
            parts.push_back(t.substr(start, c == std::string::npos ? std::string::npos : c - start));
            if (c == std::string::npos) break;
            start = c + 1;
        }
        // Parsed into a scratch array so that a bad field discards the whole start instead of
        // leaving it half applied. Fields after the fourth are ignored.
        std::int64_t v[4] = {0, 0, 0, 0};
        bool ok = parts.size() >= 4;
        for (int i = 0; ok && i < 4; ++i) {
            std::string p = parts[static_cast<std::size_t>(i)];
            const auto b = p.find_first_not_of(" \t");
            const auto e = p.find_last_not_of(" \t");
            p = b == std::string::npos ? std::string() : p.substr(b, e - b + 1);
            char* end = nullptr;
            errno = 0;
            const long long x = p.empty() ? 0 : std::strtoll(p.c_str(), &end, 10);
            // The empty check must come first, since end is still null then. errno catches values
            // too large for long long, and *end catches trailing characters.
            if (p.empty() || errno != 0 || *end != '\0') ok = false;
            else v[i] = x;
        }
        if (ok) {
            h = v[0];
            m = v[1];
            s = v[2];
            f = v[3];
        }
    }
    // Fields are not range-checked; an excess carries over: at 24 frames, 00:00:90:00 is 2160
    // frames and prints as 00:01:30:00.
    const std::int64_t start_frames = (h * 3600 + m * 60 + s) * nominal + f;
    std::int64_t clip_frames = 0;
    // The offset uses the exact fps, the split below the nominal rate. One hour at 29.97 is 107892
    // frames, which from a zero start reads 00:59:56:12.
    if (sample_rate > 0 && std::isfinite(fps))
        clip_frames = static_cast<std::int64_t>(round_half_even(static_cast<double>(samples) * fps / sample_rate));
    const std::int64_t total = start_frames + clip_frames;
    const std::int64_t ff = floor_mod(total, nominal);
    // A total before zero borrows from the hours: -1 frame at 24 gives -1:59:59:23.
    const std::int64_t seconds = floor_div(total, nominal);
    const std::int64_t ss = floor_mod(seconds, 60);
    const std::int64_t mm = floor_mod(floor_div(seconds, 60), 60);
    const std::int64_t hh = floor_div(seconds, 3600);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld:%02lld", static_cast<long long>(hh),
                  static_cast<long long>(mm), static_cast<long long>(ss), static_cast<long long>(ff));
    return buf;
}

std::optional<std::uint64_t> _read_bext_time_reference(const std::string& path) {
    std::ifstream in(platform::to_path(path), std::ios::binary);
    if (!in) return std::nullopt;
    unsigned char hdr[12];
    if (!in.read(reinterpret_cast<char*>(hdr), 12)) return std::nullopt;
    if (std::memcmp(hdr, "RIFF", 4) != 0 || std::memcmp(hdr + 8, "WAVE", 4) != 0) return std::nullopt;
    // Assembled byte by byte, so the result does not depend on the host's byte order.
    auto le32 = [](const unsigned char* p) {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    };
    for (;;) {
        unsigned char ck[8];
        if (!in.read(reinterpret_cast<char*>(ck), 8)) return std::nullopt;
        const std::uint32_t size = le32(ck + 4);
        if (std::memcmp(ck, "bext", 4) == 0) {
            if (size < 346) return std::nullopt;
            unsigned char data[346];
            if (!in.read(reinterpret_cast<char*>(data), 346)) return std::nullopt;
            // The reference is stored as two 32-bit halves, low one first; the second ends at byte
            // 346, hence the minimum size above.
            return static_cast<std::uint64_t>(le32(data + 338)) | static_cast<std::uint64_t>(le32(data + 342)) << 32;
        }
        // RIFF pads odd-sized chunks to an even length, so a size of 5 skips 6 bytes. The sum is
        // 64-bit because the largest size plus one would wrap to 0.
        const std::uint64_t skip = static_cast<std::uint64_t>(size) + (size & 1u);
        if (!in.seekg(static_cast<std::streamoff>(skip), std::ios::cur)) return std::nullopt;
    }
}

} // namespace mql
