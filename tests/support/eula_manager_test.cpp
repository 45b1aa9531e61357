// The acceptance record: validity rule, file form, and writing it.
#include "support/eula_manager.h"

#include "testlib/testlib.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace mql;
using mql::test::TempDir;

namespace {

// Gives empty bytes for a file that cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces any earlier content, since WriteOnly truncates. The file is closed on return, which
// flushes the bytes before a test reads them back.
void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Writes each content to the same path and asks a newly built manager, so no answer can carry over
// from the row before.
TEST(EulaValidity, OnlyTrueAndTheCurrentVersionAsAStringCount)
{
    struct Case {
        const char* what;
        QByteArray content;
        bool valid;
    };
    // Types count as well as values: the string "true", the number 1 and the number 1.0 are all
    // refused. The malformed row lacks its closing brace; the trailing-garbage row has a complete
    // object followed by extra text, which spoils the whole file.
    const Case cases[] = {
        {"current", R"({"accepted": true, "eula_version": "1.0", "accepted_at": "2026-01-31T14:05:09+00:00"})", true},
        {"keys in any order, no timestamp", R"({"eula_version":"1.0","accepted":true})", true},
        {"older terms", R"({"accepted": true, "eula_version": "0.9"})", false},
        {"accepted as a string", R"({"accepted": "true", "eula_version": "1.0"})", false},
        {"accepted as a number", R"({"accepted": 1, "eula_version": "1.0"})", false},
        {"declined", R"({"accepted": false, "eula_version": "1.0"})", false},
        {"version as a number", R"({"accepted": true, "eula_version": 1.0})", false},
        {"no accepted", R"({"eula_version": "1.0"})", false},
        {"no version", R"({"accepted": true})", false},
        {"malformed", R"({"accepted": true, "eula_version": "1.0")", false},
        {"trailing garbage", R"({"accepted": true, "eula_version": "1.0"} x)", false},
        {"top level an array", R"([{"accepted": true, "eula_version": "1.0"}])", false},
        {"top level a string", R"("accepted")", false},
        {"empty", "", false},
    };
    TempDir dir;
    const QString path = dir.qpath(QStringLiteral("eula.json"));
    for (const Case& c : cases) {
        write_bytes(path, c.content);
        EXPECT_EQ(EulaManager(path).is_accepted(), c.valid) << c.what;
    }
    // A path that cannot be read counts as not accepted, the same as bad content.
    EXPECT_FALSE(EulaManager(dir.qpath(QStringLiteral("missing.json"))).is_accepted());
    EXPECT_FALSE(EulaManager(dir.qpath()).is_accepted()) << "a folder in place of the file";
}

TEST(EulaValidity, FileLivesInTheApplicationDataFolder)
{
    // Only the end of the path is checked, because the data folder in front of it depends on the
    // platform and the user.
    EXPECT_TRUE(_EULA_FILE().endsWith(QStringLiteral("/Marquell/eula.json"))) << _EULA_FILE().toStdString();
}

TEST(EulaRecord, OneLineWithSpacedSeparatorsAndAUtcTimestamp)
{
    using namespace std::chrono;
    // 1769868309 seconds after the epoch is 2026-01-31 14:05:09 UTC, the base for the next three
    // checks.
    const system_clock::time_point at(seconds(1769868309));
    EXPECT_EQ(_utc_timestamp(at), QStringLiteral("2026-01-31T14:05:09+00:00"));
    // The fraction appears only when it is not zero, and then with six digits: 123456 microseconds
    // give .123456, while 5 give .000005 with leading zeros.
    EXPECT_EQ(_utc_timestamp(at + microseconds(123456)), QStringLiteral("2026-01-31T14:05:09.123456+00:00"));
    EXPECT_EQ(_utc_timestamp(at + microseconds(5)), QStringLiteral("2026-01-31T14:05:09.000005+00:00"));
    EXPECT_EQ(_utc_timestamp(system_clock::time_point{}), QStringLiteral("1970-01-01T00:00:00+00:00"));

    EXPECT_EQ(_eula_record(QStringLiteral("1.0"), QStringLiteral("2026-01-31T14:05:09.123456+00:00")),
              QByteArray(R"({"accepted": true, "eula_version": "1.0", "accepted_at": "2026-01-31T14:05:09.123456+00:00"})"));
    EXPECT_EQ(_eula_record(QStringLiteral("2\"β"), QStringLiteral("x")),
              QByteArray(R"({"accepted": true, "eula_version": "2\"\u03b2", "accepted_at": "x"})"));
}

TEST(EulaAccept, WritesTheCurrentVersionAndReplacesAnOlderOne)
{
    TempDir dir;
    // Neither "new" nor "new/sub" exists yet, so accept() has to create two levels.
    const QString path = dir.qpath(QStringLiteral("new/sub/eula.json"));
    EulaManager eula(path);
    ASSERT_TRUE(eula.accept()); // creates the missing folders
    const QByteArray written = read_bytes(path);
    // The time comes from the real clock, so only its form is checked. The fraction is optional
    // because a whole second is written without one.
    const QRegularExpression form(QStringLiteral(
        R"(^\{"accepted": true, "eula_version": "1\.0", "accepted_at": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?\+00:00"\}$)"));
    EXPECT_TRUE(form.match(QString::fromUtf8(written)).hasMatch()) << written.toStdString();
    EXPECT_TRUE(eula.is_accepted());

    // Puts a record of older terms in place. The ASSERT below makes sure it is refused first, so
    // the later true can only come from accept() replacing it.
    write_bytes(path, R"({"accepted": true, "eula_version": "0.9"})");
    ASSERT_FALSE(eula.is_accepted());
    ASSERT_TRUE(eula.accept());
    EXPECT_TRUE(eula.is_accepted());
}

TEST(EulaAccept, UnwritableFolderFailsAndKeepsNothing)
{
    TempDir dir;
    // With a file where the parent folder should be, accept() can neither create the folder nor
    // write the record.
    write_bytes(dir.qpath(QStringLiteral("blocker")), "a file where the folder should be");
    EulaManager eula(dir.qpath(QStringLiteral("blocker/eula.json")));
    EXPECT_FALSE(eula.accept());
    EXPECT_FALSE(eula.is_accepted());
}

TEST(EulaText, AgreementThenPolicyJoinedByARule)
{
    const QString agreement = license_agreement_text();
    const QString policy = privacy_policy_text();
    ASSERT_FALSE(agreement.isEmpty());
    ASSERT_FALSE(policy.isEmpty());
    // The separator is 60 box-drawing characters (U+2500) with a blank line on either side. Both
    // parts must appear unchanged, with nothing before or after them.
    EXPECT_EQ(eula_text(), agreement + QStringLiteral("\n\n") + QString(60, QChar(0x2500)) + QStringLiteral("\n\n")
                               + policy);
    EXPECT_TRUE(policy.contains(QStringLiteral("MQL_UPDATE_URL")));
}
