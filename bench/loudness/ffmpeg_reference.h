#pragma once
// FFmpeg's ebur128 filter as the benchmarks' independent meter (Debian's
// program; the product does not use it): the argument list for one clip (a
// file, or per-channel files joined by their roles), a run that waits for the
// program, and the figures of its summary.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace mql::bench {

struct FfmpegFigures {
    double lufs = NAN, lra = NAN, true_peak = NAN;
    bool ok = false;
};

// Arguments for `paths` (sorted as the analysis sorts them): one file as it
// is; per-channel files named .L .R .C .LFE .Ls .Rs (or with "_") joined as
// 5.1(side), anything else merged in order.
inline QStringList ffmpeg_ebur128_arguments(std::vector<std::string> paths, bool peak) {
    std::sort(paths.begin(), paths.end());
    const QString filter = peak ? QStringLiteral("ebur128=peak=true") : QStringLiteral("ebur128");
    QStringList args = {QStringLiteral("-hide_banner"), QStringLiteral("-nostats")};
    for (const auto& p : paths) args << QStringLiteral("-i") << QString::fromStdString(p);
    if (paths.size() == 1) return args << QStringLiteral("-filter:a") << filter << QStringLiteral("-f")
                                       << QStringLiteral("null") << QStringLiteral("-");
    static const std::map<std::string, std::string> channel = {{"L", "FL"},   {"R", "FR"},  {"C", "FC"},
                                                               {"LFE", "LFE"}, {"Lfe", "LFE"}, {"Ls", "SL"},
                                                               {"Rs", "SR"}};
    QString inputs, map;
    bool joined = paths.size() == 6;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        inputs += QStringLiteral("[%1:a]").arg(i);
        std::string stem = paths[i].substr(paths[i].find_last_of('/') + 1);
        stem = stem.substr(0, stem.rfind('.'));
        const auto cut = stem.find_last_of("._");
        const auto it = cut == std::string::npos ? channel.end() : channel.find(stem.substr(cut + 1));
        if (it == channel.end()) joined = false;
        else map += QStringLiteral("%1%2.0-%3").arg(i ? "|" : "").arg(i).arg(QString::fromStdString(it->second));
    }
    const QString graph = joined ? QStringLiteral("%1join=inputs=%2:channel_layout=5.1(side):map=%3[m];[m]%4[out]")
                                       .arg(inputs).arg(paths.size()).arg(map, filter)
                                 : QStringLiteral("%1amerge=inputs=%2[m];[m]%3[out]").arg(inputs).arg(paths.size()).arg(filter);
    return args << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("[out]")
                << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
}

// The number after `key` in the summary (the text from the last "Summary:").
inline double summary_value(const std::string& summary, const std::string& key) {
    const auto at = summary.find(key);
    if (at == std::string::npos) return NAN;
    char* end = nullptr;
    const double v = std::strtod(summary.c_str() + at + key.size(), &end);
    return end == summary.c_str() + at + key.size() ? NAN : v;
}

inline FfmpegFigures run_ffmpeg_ebur128(const std::vector<std::string>& paths, bool peak) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("ffmpeg"), ffmpeg_ebur128_arguments(paths, peak));
    FfmpegFigures f;
    if (!p.waitForStarted(-1) || !p.waitForFinished(-1)) return f;
    const std::string err = p.readAllStandardError().toStdString();
    const auto s = err.rfind("Summary:");
    if (s == std::string::npos) return f;
    const std::string summary = err.substr(s);
    f.lufs = summary_value(summary, "I:");
    f.lra = summary_value(summary, "LRA:");
    f.true_peak = summary_value(summary, "Peak:");
    f.ok = true;
    return f;
}

} // namespace mql::bench
