// Which outside components the About dialog credits.
#include "support/credits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace mql;

namespace {

// A set, so the order of the list does not matter and count() gives either 0 or 1.
std::set<QString> names(const std::vector<CreditedComponent>& list)
{
    std::set<QString> out;
    for (const auto& c : list) out.insert(c.name);
    return out;
}

} // namespace

TEST(Credits, ALinkedLibraryIsCreditedOnlyWhenLoaded)
{
    const auto all = candidate_components();
    // File names as the system reports them, with version endings. Components are matched by the
    // start of the name, so "libsndfile.so.1" still counts.
    const QStringList loaded = {QStringLiteral("libsndfile.so.1"), QStringLiteral("libcairo.so.2"),
                                QStringLiteral("libc.so.6")};
    const auto used = names(components_in_use(all, loaded));
    EXPECT_TRUE(used.count(QStringLiteral("libsndfile")));
    EXPECT_TRUE(used.count(QStringLiteral("cairo")));
    EXPECT_TRUE(used.count(QStringLiteral("JSON for Modern C++"))) << "compiled in: always credited";
    EXPECT_FALSE(used.count(QStringLiteral("FFTW")));
    EXPECT_FALSE(used.count(QStringLiteral("Qt Charts")));
    // No list at all differs from an empty one: when the loaded libraries cannot be determined,
    // crediting too much is preferred to leaving a component out.
    EXPECT_EQ(components_in_use(all, std::nullopt).size(), all.size()) << "unknown: credit everything";
}

TEST(Credits, ThisProcessCreditsWhatItReallyLinks)
{
    const auto loaded = loaded_library_names();
    // Must stop the test, because the list is dereferenced below.
    ASSERT_TRUE(loaded.has_value());
    const auto used = names(open_source_components());
    // The core library links these; a test program loads it like the application does.
    for (const char* name : {"FFTW", "libsndfile", "gRPC", "Protocol Buffers"})
        EXPECT_TRUE(used.count(QString::fromUtf8(name))) << name;
    for (const auto& c : candidate_components()) {
        // These are compiled in. Every name starts with an empty prefix, so they would wrongly
        // count as loaded.
        if (c.library_prefix.isEmpty()) continue;
        const bool is_loaded = std::any_of(loaded->begin(), loaded->end(),
                                           [&](const QString& n) { return n.startsWith(c.library_prefix); });
        // Checks both directions: a loaded library is credited, and one that is not loaded is left
        // out.
        EXPECT_EQ(used.count(c.name) == 1, is_loaded) << c.name.toStdString();
    }
    // Covers every candidate, including those this process does not load.
    for (const auto& c : candidate_components()) {
        EXPECT_TRUE(c.url.startsWith(QStringLiteral("https://"))) << c.name.toStdString();
        EXPECT_FALSE(c.licence.isEmpty());
        EXPECT_FALSE(c.purpose.isEmpty());
    }
}
