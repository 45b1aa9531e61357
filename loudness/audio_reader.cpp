/*
 * Opens one sound file through libsndfile and hands out its samples as blocks of interleaved
 * floats. The constructor does the checking, on the path before the library touches it and on the
 * declared rate afterwards, so the other methods can count on an open handle and a filled info_.
 * Each read carries on where the last one stopped, because the position lives in the handle. Two
 * free functions turn a format code into a subtype name, and that name into a bit depth.
 */
#include "loudness/audio_reader.h"

#include "base/platform/file_system.h"

#include <cstdlib>
#include <filesystem>
#include <set>

namespace mql {

namespace {
// The last component of a UTF-8 path, as UTF-8 ("Take 1.wav").
std::string file_name(const std::string& path) { return platform::from_path(platform::to_path(path).filename()); }
} // namespace

SNDFILE* open_sound_file(const std::string& utf8_path, int mode, SF_INFO* info) {
#if defined(_WIN32)
    return sf_wchar_open(platform::to_path(utf8_path).c_str(), mode, info);
#else
    return sf_open(utf8_path.c_str(), mode, info);
#endif
}

SndReader::SndReader(const std::string& path) : path_(path) {
    const std::string base = file_name(path);
    std::error_code ec;
    const auto status = std::filesystem::status(platform::to_path(path), ec);
    if (status.type() == std::filesystem::file_type::not_found)
        throw AudioReadError("Audio file not found on disk: " + base);
    // When the status query itself failed, ec is set and this check is passed over; the open below
    // then either succeeds or gives the library's own reason.
    if (!ec && status.type() != std::filesystem::file_type::regular)
        throw AudioReadError("'" + base + "' is not a regular file");
    sf_ = open_sound_file(path, SFM_READ, &info_);
    // With no handle to ask, sf_strerror(nullptr) gives the reason of the last failed open.
    if (!sf_) throw AudioReadError("Error opening '" + base + "': " + sf_strerror(nullptr));
    if (info_.samplerate < MIN_SAMPLE_RATE || info_.samplerate > MAX_SAMPLE_RATE) {
        // A constructor that throws never reaches the destructor, so the handle has to be closed
        // here or it would leak.
        sf_close(sf_);
        sf_ = nullptr;
        throw AudioReadError("'" + base + "' declares a sample rate of " + std::to_string(info_.samplerate) +
                             " Hz (8 kHz to 768 kHz are measured)");
    }
}

float SndReader::positive_full_scale() const {
    // The mask drops the container and byte-order bits, leaving the sample encoding alone.
    switch (info_.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 127.0f / 128.0f;
    case SF_FORMAT_PCM_16: return 32767.0f / 32768.0f;
    case SF_FORMAT_PCM_24: return 8388607.0f / 8388608.0f;
    // The division is done in double, then rounds to exactly 1.0f, since a float has 24
    // significant bits. The 24-bit ratio above still fits and stays just below 1.
    case SF_FORMAT_PCM_32: return static_cast<float>(2147483647.0 / 2147483648.0);
    default: return 1.0f;
    }
}

SndReader::~SndReader() {
    if (sf_) sf_close(sf_);
}

std::size_t SndReader::read(std::vector<float>& out, std::size_t frames) {
    const std::size_t ch = static_cast<std::size_t>(info_.channels);
    // The buffer only grows, so after a short read it holds stale samples past the end; callers
    // must go by the returned frame count, not by out.size().
    if (out.size() < frames * ch) out.resize(frames * ch);
    // Fills the block completely unless the file ends, so that files read
    // side by side stay in step.
    std::size_t total = 0;
    while (total < frames) {
        // For a stereo request of 65536 frames that first yields 40000, the next call writes from
        // float 80000 on and asks for the remaining 25536.
        const sf_count_t got = sf_readf_float(sf_, out.data() + total * ch, static_cast<sf_count_t>(frames - total));
        // A count of 0 can mean the end of the file or a decode failure; only the handle's error
        // state tells them apart.
        if (got < 0 || (got == 0 && sf_error(sf_) != SF_ERR_NO_ERROR)) {
            const std::string base = file_name(path_);
            throw AudioReadError("Error reading '" + base + "': " + sf_strerror(sf_));
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

std::string sndfile_subtype_name(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8: return "PCM_S8";
    case SF_FORMAT_PCM_16: return "PCM_16";
    case SF_FORMAT_PCM_24: return "PCM_24";
    case SF_FORMAT_PCM_32: return "PCM_32";
    case SF_FORMAT_PCM_U8: return "PCM_U8";
    case SF_FORMAT_FLOAT: return "FLOAT";
    case SF_FORMAT_DOUBLE: return "DOUBLE";
    case SF_FORMAT_ULAW: return "ULAW";
    case SF_FORMAT_ALAW: return "ALAW";
    case SF_FORMAT_IMA_ADPCM: return "IMA_ADPCM";
    case SF_FORMAT_MS_ADPCM: return "MS_ADPCM";
    case SF_FORMAT_GSM610: return "GSM610";
    case SF_FORMAT_VOX_ADPCM: return "VOX_ADPCM";
    case SF_FORMAT_NMS_ADPCM_16: return "NMS_ADPCM_16";
    case SF_FORMAT_NMS_ADPCM_24: return "NMS_ADPCM_24";
    case SF_FORMAT_NMS_ADPCM_32: return "NMS_ADPCM_32";
    case SF_FORMAT_G721_32: return "G721_32";
    case SF_FORMAT_G723_24: return "G723_24";
    case SF_FORMAT_G723_40: return "G723_40";
    case SF_FORMAT_DWVW_12: return "DWVW_12";
    case SF_FORMAT_DWVW_16: return "DWVW_16";
    case SF_FORMAT_DWVW_24: return "DWVW_24";
    case SF_FORMAT_DWVW_N: return "DWVW_N";
    case SF_FORMAT_DPCM_8: return "DPCM_8";
    case SF_FORMAT_DPCM_16: return "DPCM_16";
    case SF_FORMAT_VORBIS: return "VORBIS";
    case SF_FORMAT_OPUS: return "OPUS";
    case SF_FORMAT_ALAC_16: return "ALAC_16";
    case SF_FORMAT_ALAC_20: return "ALAC_20";
    case SF_FORMAT_ALAC_24: return "ALAC_24";
    case SF_FORMAT_ALAC_32: return "ALAC_32";
    case SF_FORMAT_MPEG_LAYER_I: return "MPEG_LAYER_I";
    case SF_FORMAT_MPEG_LAYER_II: return "MPEG_LAYER_II";
    case SF_FORMAT_MPEG_LAYER_III: return "MPEG_LAYER_III";
    default: return "";
    }
}

int bit_depth_from_subtype(const std::string& name) {
    // Codecs whose names carry a codec number or a bit rate, not a sample size.
    static const std::set<std::string> no_size = {"GSM610",       "G721_32",      "G723_24",     "G723_40",
                                                  "NMS_ADPCM_16", "NMS_ADPCM_24", "NMS_ADPCM_32"};
    if (no_size.count(name)) return 0;
    const auto b = name.find_first_of("0123456789");
    if (b == std::string::npos) return 0;
    const auto e = name.find_first_not_of("0123456789", b);
    // "DPCM_16" has its first digit at 5 and nothing after the digits, so the rest of the name,
    // "16", is converted.
    return std::atoi(name.substr(b, e == std::string::npos ? std::string::npos : e - b).c_str());
}

} // namespace mql
