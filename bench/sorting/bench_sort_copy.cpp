// Copying 48 kHz 24-bit WAV files by the sort transfer against `cp -p` followed
// by `sync` on the same files, in one run. Default: 2 GB in 20 files.
//   ./bench_sort_copy [folder_for_scratch] [total_MB] [files]
#include "sorting/file_transfer.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes a 44-byte header for mono 24-bit PCM at 48 kHz, followed by `data_bytes` of random
// samples. The integers go out in the host's byte order, which is the one WAV expects on
// little-endian machines.
void write_wav(const fs::path& p, std::size_t data_bytes, std::mt19937_64& rng)
{
    std::ofstream out(p, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file, hence 44 - 8 = 36 plus the data.
    u32(static_cast<std::uint32_t>(36 + data_bytes));
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(48000);
    u32(48000 * 3);
    u16(3);
    u16(24);
    out.write("data", 4);
    u32(static_cast<std::uint32_t>(data_bytes));
    // 131072 words of 8 bytes make blocks of 1 MiB. With the defaults a file has 107374182 data
    // bytes: 102 full blocks, then a last one cut to 419430 bytes by the min() below.
    std::vector<std::uint64_t> block(1 << 17);
    for (std::size_t done = 0; done < data_bytes;) {
        for (auto& w : block) w = rng();
        const std::size_t n = std::min(data_bytes - done, block.size() * 8);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        done += n;
    }
}

// The time includes starting the shell. A failing command is reported, but its time is still
// returned and counted.
double run_shell(const std::string& cmd)
{
    QElapsedTimer t;
    t.start();
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path scratch = fs::path(argc > 1 ? argv[1] : fs::temp_directory_path().string()) /
                             ("mql-copy-bench-" + std::to_string(::getpid()));
    const std::size_t total_mb = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 2048;
    const int files = argc > 3 ? std::atoi(argv[3]) : 20;
    const fs::path src = scratch / "src";
    fs::create_directories(src);

    std::mt19937_64 rng(7);
    mql::SortPlan plan;
    std::vector<std::string> names;
    for (int i = 0; i < files; ++i) {
        const fs::path p = src / ("Take_" + std::to_string(i) + ".wav");
        write_wav(p, total_mb * 1024 * 1024 / static_cast<std::size_t>(files), rng);
        // The key is the folder below the destination, the same Film/DX that the cp side creates
        // by hand.
        plan["Film" + std::string(1, mql::PATH_SEP) + "DX"].push_back(p.string());
    }
    // Gets the new source files onto the disk now, so that their write-back does not slow the
    // first timed copy.
    std::system("sync");

    // Two rounds in alternating order, so that neither side always runs second.
    double cp_total = 0, ours_total = 0;
    for (int round = 0; round < 2; ++round) {
        for (int side = 0; side < 2; ++side) {
            // Round 0 runs the sort transfer and then cp; round 1 runs cp and then the sort
            // transfer.
            const bool ours = (side == 0) == (round == 0);
            const fs::path dest = scratch / (ours ? "ours" : "cp");
            fs::remove_all(dest);
            std::system("sync");
            double secs = 0;
            if (ours) {
                QElapsedTimer t;
                t.start();
                const mql::TransferReport r =
                    mql::transfer_files(plan, dest.string(), true, mql::ConflictPolicy::Overwrite);
                secs = t.nsecsElapsed() / 1e9;
                if (!r.errors.empty()) std::fprintf(stderr, "copy error: %s\n", r.errors.front().c_str());
                ours_total += secs;
            } else {
                fs::create_directories(dest / "Film" / "DX");
                // The sync is timed too, since cp may return while data is still in the page
                // cache. The *.wav stands outside the quotes so that the shell expands it.
                secs = run_shell("cp -p '" + src.string() + "'/*.wav '" + (dest / "Film" / "DX").string() + "/' && sync");
                cp_total += secs;
            }
            std::printf("round %d: %-14s %.2f s\n", round + 1, ours ? "sort transfer" : "cp -p + sync", secs);
        }
    }
    std::printf("%zu MB in %d files: sort transfer %.2f s, cp -p + sync %.2f s, ratio %.2f\n", total_mb, files,
                ours_total / 2, cp_total / 2, ours_total / cp_total);
    fs::remove_all(scratch);
    return 0;
}
