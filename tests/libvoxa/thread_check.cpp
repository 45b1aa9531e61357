// Instances on several threads at once must decide exactly as they do alone.
// Small on purpose (no test framework) so that it builds quickly under
// ThreadSanitizer in CI; also part of the ordinary test run.
#include "voxa.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// Runs four detector instances one after another, then twice more with a thread for each, and
// requires the same return values every time. make_job builds repeatable input from a seed; run
// feeds it to a fresh instance in its own memory block and collects one result per call. The
// threads only read the shared jobs, and each writes a single result slot of its own, so the
// harness adds no data race.
struct Job {
    uint32_t rate;
    uint32_t frame;
    std::vector<float> signal;
};

std::vector<int> run(const Job& job) {
    // The instance is sized for 19200 samples whatever the job's frame, so the calls of 1024, 4410
    // and 7000 samples stay below that size.
    std::vector<unsigned char> mem(voxa_query_mem_size(job.rate, 19200));
    if (voxa_init(mem.data(), mem.size(), job.rate, 19200) != 0) return {};
    std::vector<int> r;
    for (size_t i = 0; i < job.signal.size(); i += job.frame) {
        // The last call takes what is left: 384000 samples at 7000 give 54 full calls and one of
        // 6000.
        const auto n = static_cast<uint32_t>(std::min<size_t>(job.frame, job.signal.size() - i));
        r.push_back(voxa_process(mem.data(), job.signal.data() + i, n));
    }
    return r;
}

Job make_job(uint32_t rate, uint32_t frame, uint32_t seed) {
    Job job{rate, frame, std::vector<float>(static_cast<size_t>(rate) * 12)};
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (size_t i = 0; i < job.signal.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double burst = std::fmod(t + seed * 0.1, 0.4) < 0.2 ? 0.3 : 0.0;
        job.signal[i] = static_cast<float>(burst * std::sin(2.0 * 3.14159265358979 * (150.0 + seed) * t)) + noise(gen);
    }
    return job;
}

} // namespace

int main() {
    const std::vector<Job> jobs = {make_job(48000, 19200, 1), make_job(44100, 4410, 2), make_job(32000, 7000, 3),
                                   make_job(48000, 1024, 4)};
    std::vector<std::vector<int>> alone;
    for (const auto& job : jobs) alone.push_back(run(job));

    int failures = 0;
    for (int round = 0; round < 2; ++round) {
        std::vector<std::vector<int>> together(jobs.size());
        std::vector<std::thread> threads;
        for (size_t k = 0; k < jobs.size(); ++k) threads.emplace_back([&, k] { together[k] = run(jobs[k]); });
        for (auto& t : threads) t.join();
        for (size_t k = 0; k < jobs.size(); ++k) {
            // If set-up failed in both runs, two empty lists would compare equal, so an empty one
            // counts as a failure too.
            if (together[k] != alone[k] || alone[k].empty()) {
                std::fprintf(stderr, "instance %zu (rate %u) decided differently on its own thread\n", k, jobs[k].rate);
                ++failures;
            }
        }
    }
    if (failures) return 1;
    std::printf("%zu instances on %zu threads: decisions identical to single-threaded runs\n", jobs.size(),
                jobs.size());
    return 0;
}
