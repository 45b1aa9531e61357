// The program's start: what must hold before the first window.
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace mql {
namespace {

// A worker thread that matched a regular expression ends cleanly. With
// MinGW-w64's emulated thread-local storage, Qt's thread_local stack for
// compiled patterns is freed after its storage as such a thread ends, so Qt's
// compiled form is turned off before any pattern is compiled: at the start of
// main() (the test programs start as the programs do), and no pattern is
// compiled before it (the widgets' style sheets are made during static
// initialisation of this program). Without that the PDF report's drawing
// thread crashed marquell-loudness --pdf and the report dialog's Save PDF
// under Wine.
TEST(Startup, ThreadsThatMatchRegularExpressionsEndCleanly)
{
    for (int round = 0; round < 8; ++round) {
        std::vector<std::thread> threads;
        std::vector<int> matched(4, 0);
        for (std::size_t i = 0; i < matched.size(); ++i) {
            threads.emplace_back([&matched, i] {
                const QRegularExpression re(QStringLiteral("^Take_(\\d+)\\.wav$"));
                for (int k = 0; k < 50; ++k)
                    if (re.match(QStringLiteral("Take_%1.wav").arg(k)).hasMatch()) ++matched[i];
            });
        }
        for (auto& t : threads) t.join();
        for (int m : matched) EXPECT_EQ(m, 50);
    }
}

} // namespace
} // namespace mql
