// The preview model as a table of values: a heading per track, the names as
// composed (counters per track and across tracks), edited names, skipped rows,
// and the duplicate checks that follow every change.
#include "naming/rename_preview_model.h"
#include "testlib/clips.h"

#include <gtest/gtest.h>

using namespace mql;

namespace {

using test::clips;

// Every row as one line: "# Track" for a heading, "old -> new" for a clip.
std::vector<std::string> table(const RenamePreviewModel& m)
{
    std::vector<std::string> out;
    for (const PreviewEntry& e : m.entries())
        out.push_back(e.heading ? "# " + e.track : e.clip.name + " -> " + e.new_name + (e.skipped ? " (skipped)" : ""));
    return out;
}

NamingInputs with_counter(bool per_track)
{
    NamingInputs in;
    in.active_elements = {"track", "iter_1"};
    in.iterators.insert_or_assign("iter_1", IteratorSettings{"T", "01", "3", per_track});
    return in;
}

} // namespace

TEST(RenamePreviewModel, HeadingsAndNamesPerTrackAndAcrossTracks)
{
    const ClipData data = clips({{"Dx", {"a", "b"}}, {"Fx", {"c"}}});
    struct Case {
        const char* what;
        NamingInputs inputs;
        std::vector<std::string> rows;
        bool duplicates;  // new names that clash
    };
    NamingInputs plain;
    plain.active_elements = {"project", "track"};
    plain.project = "Film";
    const Case cases[] = {
        {"composition", plain, {"# Dx", "a -> Film_Dx", "b -> Film_Dx", "# Fx", "c -> Film_Fx"}, true},
        {"counter per track", with_counter(true), {"# Dx", "a -> Dx_T03", "b -> Dx_T04", "# Fx", "c -> Fx_T03"}, false},
        {"counter across tracks", with_counter(false), {"# Dx", "a -> Dx_T03", "b -> Dx_T04", "# Fx", "c -> Fx_T05"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenamePreviewModel m;
        m.build(data, c.inputs);
        EXPECT_EQ(table(m), c.rows);
        EXPECT_EQ(m.rowCount(), 5);
        EXPECT_EQ(m.clip_count(), 3);
        EXPECT_EQ(m.row_of("Fx", 0), 4);
        EXPECT_EQ(m.row_of("Fx", 1), -1);
        EXPECT_EQ(m.row_of("Ambience", 0), -1);
        EXPECT_EQ(m.data(m.index(0)).toString(), QStringLiteral("── Dx ──"));
        EXPECT_FALSE(m.flags(m.index(0)) & Qt::ItemIsEditable);
        EXPECT_TRUE(m.flags(m.index(1)) & Qt::ItemIsEditable);
        EXPECT_EQ(m.warnings().duplicate_new_names, c.duplicates);
        EXPECT_TRUE(m.warnings().duplicate_original_names.empty());
    }
    // The segments keep their elements; joined they are the name.
    RenamePreviewModel m;
    m.build(data, with_counter(true));
    EXPECT_EQ(m.entry(1).segments, (NameSegments{{"track", "Dx"}, {"iter_1", "T03"}}));
}

TEST(RenamePreviewModel, WarningsFollowEditsAndSkips)
{
    // Two clips named alike on two tracks, and new names that clash.
    NamingInputs in;
    in.active_elements = {"project"};
    RenamePreviewModel m;
    int warnings = 0;
    QObject::connect(&m, &RenamePreviewModel::warnings_changed, [&] { ++warnings; });
    m.build(clips({{"Dx", {"Same", "b"}}, {"Fx", {"Same"}}}), in);
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(m.warnings().duplicate_new_names);
    EXPECT_EQ(m.warnings().duplicate_original_names, std::vector<std::string>{"Same"});

    // Skipping the second "Same" clears the original-name clash only.
    EXPECT_TRUE(m.setData(m.index(4), true, RenamePreviewModel::SkippedRole));
    EXPECT_TRUE(m.warnings().duplicate_original_names.empty());
    EXPECT_TRUE(m.warnings().duplicate_new_names);
    // Editing names apart clears the new-name clash; an edit back brings it again.
    EXPECT_TRUE(m.setData(m.index(1), QStringLiteral("Dx_Same"), Qt::EditRole));
    EXPECT_FALSE(m.warnings().any());
    EXPECT_TRUE(m.setData(m.index(2), QStringLiteral("Dx_Same"), Qt::EditRole));
    EXPECT_TRUE(m.warnings().duplicate_new_names);
    EXPECT_EQ(warnings, 4);
    // The clashing rows are marked, and the clashing name is told once.
    const auto marked = [&](int row) { return m.index(row).data(RenamePreviewModel::DuplicateRole).toBool(); };
    EXPECT_TRUE(marked(1) && marked(2));
    EXPECT_FALSE(marked(4)); // skipped
    EXPECT_EQ(m.duplicate_new_names(), std::vector<std::string>{"Dx_Same"});
    EXPECT_TRUE(m.index(1).data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(", name shared with another clip")));

    EXPECT_EQ(table(m), (std::vector<std::string>{"# Dx", "Same -> Dx_Same", "b -> Dx_Same", "# Fx",
                                                   "Same -> Project (skipped)"}));
    const PreviewEntry& edited = m.entry(1);
    EXPECT_TRUE(edited.edited);
    EXPECT_EQ(edited.segments, (NameSegments{{"", "Dx_Same"}}));
    // What would be sent: the raw names, the edited names and the skip flags.
    const std::vector<RenameRow> rows = m.rename_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].new_name, "Dx_Same");
    EXPECT_TRUE(rows[2].skipped);
    EXPECT_EQ(rows[2].track, "Fx");

    // A heading takes no edit and no skip; a rebuild starts afresh.
    EXPECT_FALSE(m.setData(m.index(0), QStringLiteral("X"), Qt::EditRole));
    EXPECT_FALSE(m.set_skipped(3, true));
    m.build(clips({{"Dx", {"a"}}}), in);
    EXPECT_EQ(table(m), (std::vector<std::string>{"# Dx", "a -> Project"}));
    EXPECT_FALSE(m.warnings().any());
}
