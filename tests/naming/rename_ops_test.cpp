// Duplicate checks, failure classification and the undo-state file.
#include "naming/rename_ops.h"

#include "testlib/host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>


using namespace mql;

namespace {
RenameRow row(const char* track, const char* old_name, const char* new_name, bool skipped = false)
{
    return RenameRow{track, old_name, new_name, skipped};
}
} // namespace

TEST(DuplicateChecks, NewNamesAreComparedExactlyAndSkippedRowsLeftOut)
{
    // Case counts, so "X" and "x" do not clash. The track does not: the same new name on tracks A
    // and B is a clash, unless one of the rows is skipped.
    EXPECT_FALSE(has_duplicate_new_names({row("A", "a1", "X"), row("A", "a2", "x")}));
    EXPECT_TRUE(has_duplicate_new_names({row("A", "a1", "X"), row("B", "b1", "X")}));
    EXPECT_FALSE(has_duplicate_new_names({row("A", "a1", "X"), row("B", "b1", "X", true)}));
    EXPECT_FALSE(has_duplicate_new_names({}));
}

TEST(DuplicateChecks, OriginalNamesListedOnceSorted)
{
    // Dialog_03 occurs twice and Amb three times, yet each is listed once, and Amb comes first
    // although its rows come later. "Skipped" is on two rows, but one of them is left out, so a
    // single use remains and it is not reported.
    const std::vector<RenameRow> rows = {row("A", "Dialog_03", "n1"), row("B", "Dialog_03", "n2"),
                                         row("B", "Amb", "n3"), row("C", "Amb", "n4"),
                                         row("C", "Amb", "n5"), row("C", "Solo", "n6"),
                                         row("C", "Skipped", "n7", true), row("C", "Skipped", "n8")};
    EXPECT_EQ(duplicate_original_names(rows), (std::vector<std::string>{"Amb", "Dialog_03"}));
    const QString text = original_name_duplicate_warning_text({"Amb", "Dialog_03"});
    EXPECT_TRUE(text.contains(QStringLiteral("instance:\nAmb, Dialog_03\n\nRename the source clip(s)")));
}

TEST(DuplicateChecks, RawNameFallsBackToDisplayName)
{
    // The raw name wins when there is one, even where it differs from the display name.
    EXPECT_EQ(rename_source_name(ClipRecord{"Dialog", "Dialog.L", 0, 1}), "Dialog.L");
    EXPECT_EQ(rename_source_name(ClipRecord{"Dialog", "", 0, 1}), "Dialog");
}

TEST(FailureClassification, FollowsTheKindDecidedByTheClient)
{
    struct Case {
        CallFailure failure;
        RenameFailure apply;
    };
    // The last case says "already exists" but has neither an error kind nor the flag set, and is
    // still Other: the message text alone does not decide. The two refusals differ in the flag,
    // and only the one with it set counts as a duplicate.
    const std::vector<Case> cases{
        {{"UNAVAILABLE: failed to connect to all addresses", PtslErrorKind::NotConnected, false},
         RenameFailure::Connection},
        {{"PTSL Error: {\"command_error_message\": \"Clip name already exists\"}", PtslErrorKind::Refused, true},
         RenameFailure::Duplicate},
        {{"PTSL Error: clip not found", PtslErrorKind::Refused, false}, RenameFailure::Other},
        {{"DEADLINE_EXCEEDED: Deadline Exceeded", PtslErrorKind::Timeout, false}, RenameFailure::Other},
        // Only a refusal by Pro Tools can name a taken name.
        {{"could not write already exists", std::nullopt, false}, RenameFailure::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(classify_apply_failure(c.failure), c.apply) << c.failure.message;
}

TEST(UndoState, WrittenAsOneAsciiLineInOrder)
{
    UndoState state;
    // Dialog goes in before Amb and must come out first, so the state keeps insertion order and
    // does not sort its tracks.
    state["Dialog"].push_back({"Dlg_01", "260131_MyFilm_Dialog"});
    state["Dialog"].push_back({"Dlg_02", "Ça_va"});
    state["Amb"].push_back({"Rain", "Amb_01"});
    const std::string text = undo_state_to_text(state);
    EXPECT_EQ(text,
              "{\"Dialog\": [{\"raw_name\": \"Dlg_01\", \"new_name\": \"260131_MyFilm_Dialog\"}, "
              "{\"raw_name\": \"Dlg_02\", \"new_name\": \"\\u00c7a_va\"}], "
              "\"Amb\": [{\"raw_name\": \"Rain\", \"new_name\": \"Amb_01\"}]}");
    const auto back = parse_undo_state(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == state);
    EXPECT_EQ(undo_state_to_text(UndoState{}), "{}");
}

TEST(UndoState, MalformedFilesGiveNoState)
{
    // In turn: no text, no JSON, an array at the top, a track whose value is not a list, an entry
    // without new_name, and a raw_name that is a number. Each gives no state at all, not a partly
    // filled one.
    for (const char* text : {"", "not json", "[]", "{\"A\": 3}", "{\"A\": [{\"raw_name\": \"x\"}]}",
                             "{\"A\": [{\"raw_name\": 1, \"new_name\": \"y\"}]}"})
        EXPECT_FALSE(parse_undo_state(text).has_value()) << text;
    // A missing file gives the same answer as a malformed one, so a caller cannot tell the two
    // apart by the result.
    EXPECT_FALSE(read_undo_state(QStringLiteral("/nonexistent/undo_state.json")).has_value());
}

TEST(UndoState, FailedWriteKeepsThePreviousState)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/undo_state.json"));
    UndoState first;
    first["T"].push_back({"a", "b"});
    // The returned optional holds an error message, so no value means success.
    ASSERT_FALSE(write_undo_state(path, first).has_value());  // creates the folder
    ASSERT_TRUE(read_undo_state(path).has_value());

    // The file system refuses the new state part-way: a file-size limit smaller than
    // the new text (it binds every user, root included, unlike folder permissions).
    UndoState second;
    for (int i = 0; i < 20; ++i) second["T"].push_back({"clip_" + std::to_string(i), "renamed_" + std::to_string(i)});
    // Makes sure that the new text is well over the 128-byte limit set below. If it fitted, the
    // write would succeed and the test would prove nothing.
    ASSERT_GT(undo_state_to_text(second).size(), 256u);
    // Declared outside the block so that it outlives the limit, which applies only to the write
    // and is gone before the state is read back.
    std::optional<std::string> error;
    {
        test::FileSizeLimit limit(128);
        // Where the limit cannot be set, the test is skipped rather than failed.
        if (!limit.active()) GTEST_SKIP() << limit.why_not();
        error = write_undo_state(path, second);
    }

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "Could not write the undo state to " + path.toStdString());
    const auto kept = read_undo_state(path);
    ASSERT_TRUE(kept.has_value());
    // The content must be the first state in full, not merely some file that parses.
    EXPECT_TRUE(*kept == first);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("undo_state.json")});
}

TEST(UndoState, FolderInThePlaceOfTheFileIsAFailedWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("undo_state.json"));
    // Creates undo_state.json itself as a folder with another one in it, so the write has no file
    // to replace. The inner folder must survive the attempt.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    UndoState state;
    state["T"].push_back({"a", "b"});
    const auto error = write_undo_state(path, state);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
    EXPECT_FALSE(read_undo_state(path).has_value());
}

TEST(RenameMessages, DoneTextsNameRefusedClips)
{
    RenameRunResult r;
    r.renamed = 3;
    EXPECT_EQ(apply_done_text(r), QStringLiteral("Successfully renamed 3 clip(s)!"));
    // The refused clips are counted and listed but not taken off `renamed`, so the text still says
    // 3. With an empty list, as above, the warning paragraph is left out.
    r.refused = {"A_01", "A_02"};
    EXPECT_EQ(apply_done_text(r),
              QStringLiteral("Successfully renamed 3 clip(s)!\n\nWarning: Pro Tools refused to rename 2 clip(s) at all "
                             "(name unchanged in Pro Tools too) — usually because the clip is adjacent to a fade: "
                             "A_01, A_02"));
    // The same result object serves both directions; only the wording differs between apply and
    // undo.
    EXPECT_EQ(undo_done_text(r),
              QStringLiteral("Restored 3 clip(s) to their original names.\n\nWarning: Pro Tools refused to restore 2 "
                             "clip(s) — usually because the clip is adjacent to a fade: A_01, A_02"));
}
