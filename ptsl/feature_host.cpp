#include "ptsl/feature_host.h"

namespace mql {

void run_sequence(const FeatureHost& host, const QString& what, const std::function<void(StopToken)>& sequence)
{
    // The sequence's PTSL calls are cut off by its stop token.
    const auto scoped = [&sequence](StopToken stop) {
        PtslStopScope scope(stop);
        sequence(stop);
    };
    if (host.wait) {
        host.wait(what, scoped);
        return;
    }
    scoped(StopToken{});
}

} // namespace mql
