#include "ptsl/feature_host.h"

namespace mql {

void run_sequence(const FeatureHost& host, const QString& what, const std::function<void(std::stop_token)>& sequence)
{
    // The sequence's PTSL calls are cut off by its stop token.
    const auto scoped = [&sequence](std::stop_token stop) {
        PtslStopScope scope(stop);
        sequence(stop);
    };
    if (host.wait) {
        host.wait(what, scoped);
        return;
    }
    scoped(std::stop_token{});
}

} // namespace mql
