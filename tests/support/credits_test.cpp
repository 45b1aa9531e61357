// Which outside components the About dialog credits.
#include "support/credits.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <set>

using namespace mql;

namespace {

// As a set, the result can be compared without regard to order, and count() is either 0 or 1.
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
    const QStringList loaded = {QStringLiteral("libsndfile.so.1"), QStringLiteral("libcairo.so.2"),
                                QStringLiteral("libc.so.6")};
    // Works on a made-up list of loaded files, so the result does not depend on what this process
    // has loaded.
    const auto used = names(components_in_use(all, loaded));
    EXPECT_TRUE(used.count(QStringLiteral("libsndfile")));
    EXPECT_TRUE(used.count(QStringLiteral("cairo")));
    EXPECT_TRUE(used.count(QStringLiteral("JSON for Modern C++"))) << "compiled in: always credited";
    EXPECT_FALSE(used.count(QStringLiteral("FFTW")));
    EXPECT_FALSE(used.count(QStringLiteral("Qt Charts")));
    // An unknown list is not the same as an empty one: std::nullopt credits everything, while a
    // list without a match credits only the components that have no library name.
    EXPECT_EQ(components_in_use(all, std::nullopt).size(), all.size()) << "unknown: credit everything";

    // Each platform's file names for the same libraries; a longer name is another library.
    const struct {
        const char* file;
        const char* component;  // credited for it, or nullptr
    } files[] = {
        {"libsndfile-1.dll", "libsndfile"}, {"LIBSNDFILE-1.DLL", "libsndfile"}, {"sndfile.dll", "libsndfile"},
        {"libsndfile.1.dylib", "libsndfile"}, {"Qt6Charts.dll", "Qt Charts"}, {"libQt6Charts.so.6", "Qt Charts"},
        {"libfftw3.dll", "FFTW"}, {"libfftw3-3.dll", "FFTW"}, {"libpango-1.0-0.dll", "Pango"},
        {"libebur128.so.1", "libebur128"}, {"libebur128x.so.1", nullptr}, {"libcairomm-1.0.so.1", nullptr},
        {"libpangocairo-1.0-0.dll", nullptr},
    };
    // Compares the complete set, so a file that wrongly credits a second component fails too. For
    // "libebur128x.so.1" only the components without a library name may remain.
    for (const auto& f : files) {
        const auto credited = names(components_in_use(all, QStringList{QString::fromUtf8(f.file)}));
        std::set<QString> expected;
        for (const auto& c : all)
            if (c.library.isEmpty()) expected.insert(c.name);
        if (f.component) expected.insert(QString::fromUtf8(f.component));
        EXPECT_EQ(credited, expected) << f.file;
    }
}

TEST(Credits, ThisProcessCreditsWhatItReallyLinks)
{
    const auto loaded = loaded_library_names();
    // The list is read through the optional below, so it must hold a value.
    ASSERT_TRUE(loaded.has_value());
    const auto used = names(open_source_components());
    // The core library links these; a test program loads it like the application does.
    for (const char* name : {"FFTW", "libsndfile", "gRPC", "Protocol Buffers"})
        EXPECT_TRUE(used.count(QString::fromUtf8(name))) << name;
    for (const auto& c : candidate_components()) {
        // These have no file to look for and are credited regardless, so they would break the
        // comparison below.
        if (c.library.isEmpty()) continue;
        // After an optional "lib" and the name, only a dot, a hyphen or the end may follow. For
        // the name "cairo", "libcairo.so.2" matches and "libcairomm-1.0.so.1" does not. The name
        // is escaped so that a dot in it matches only a dot.
        const QRegularExpression file(QStringLiteral("^(lib)?%1([.-]|$)").arg(QRegularExpression::escape(c.library)),
                                      QRegularExpression::CaseInsensitiveOption);
        const bool is_loaded = std::any_of(loaded->begin(), loaded->end(),
                                           [&](const QString& n) { return file.match(n).hasMatch(); });
        // Checks both directions: a loaded library must be credited, and one that is not loaded
        // must not be.
        EXPECT_EQ(used.count(c.name) == 1, is_loaded) << c.name.toStdString();
    }
    // Goes through the candidates and not only those in use, so entries that this platform does
    // not load are checked as well.
    for (const auto& c : candidate_components()) {
        EXPECT_TRUE(c.url.startsWith(QStringLiteral("https://"))) << c.name.toStdString();
        EXPECT_FALSE(c.licence.isEmpty());
        EXPECT_FALSE(c.purpose.isEmpty());
    }
}
