// Sort plans and the preview model: runs of uniform and varying levels, nesting
// and hostile values, the template tree, the destination overlay, auto-assign
// and reading the plan back.
#include "sorting/file_transfer.h"
#include "sorting/sort_plan.h"

#include "naming/composer.h"
#include "naming/element_defs.h"
#include "testlib/testlib.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace mql;
namespace fs = std::filesystem;

namespace {

// Expected subpaths are joined with this instead of a literal slash, so the same expectations hold
// on each platform. The values under test still contain "/" on purpose.
const std::string S(1, PATH_SEP);

// The date is fixed so that no result depends on the day of the run. The clip type "Reels" is what
// yields the numbered values R01, R02 in the plans below.
NamingInputs inputs(const std::string& project = "Film", const std::string& version = "V2")
{
    NamingInputs in;
    in.project = project;
    in.version = version;
    in.clip_type = "Reels";
    in.today = QDate(2026, 1, 31);
    return in;
}

ElementValueFn values_of(const NamingInputs& in)
{
    // The inputs are captured by value, so the returned function stays usable after the argument
    // is gone, as when a test passes a temporary.
    return [in](const std::string& id, const std::string& track, std::int64_t index) {
        return get_element_value(in, id, track, index);
    };
}

// Tracks of one-file clips: the clip "X" plays "/src/X.wav".
struct Session {
    ClipData clips;
    ResolvedMap resolved;
    // Returns the session itself so that calls chain. Naming a track again appends to it, because
    // clips[name] creates the list only when it is missing.
    Session& track(const std::string& name, std::vector<std::string> clip_names)
    {
        auto& list = clips[name];
        for (const auto& c : clip_names) {
            list.push_back({c, c, 0, 10});
            // Files are keyed by clip name alone, not by track. A clip named "shared" on both DX
            // and FX therefore has two entries in clips but one in resolved.
            if (!resolved.contains(c)) resolved.insert_or_assign(c, {"/src/" + c + ".wav"});
        }
        return *this;
    }
};

// One row of the table: expected is compared as a whole, file order within a folder included. The
// unresolved list holds clip names such as "m1", whereas the preview model's unsorted list holds
// file paths.
struct PlanCase {
    const char* what;
    std::vector<std::string> levels;
    NamingInputs in;
    Session session;
    SortPlan expected;
    std::vector<std::string> unresolved;
};

// Neighbouring levels of the same kind are joined with "_" into one folder, and a change between
// uniform and varying starts a new one. With project, version and track over DX and MX, the first
// two are uniform and give "Film_V2", then the varying track gives "DX" or "MX" below it. With
// track and clip type both varying, the folder is "DX_R01" instead.
TEST(ComputePlan, RunsOfUniformAndVaryingLevels)
{
    // Clip numbers restart on each track: d1 and d2 on DX become R01 and R02, while f1 on FX is
    // R01 again. A missing value does not make a level varying: with m1 lacking a language,
    // project and language still join as "Film_EN". A slash in a value passes through here
    // unchanged; chip_preview is where it turns into nesting.
    const std::vector<PlanCase> cases = {
        {"uniform levels first, then a varying one", {"project", "version", "track"}, inputs(),
         Session().track("DX", {"d1"}).track("MX", {"m1"}),
         {{"Film_V2" + S + "DX", {"/src/d1.wav"}}, {"Film_V2" + S + "MX", {"/src/m1.wav"}}}, {}},
        {"neighbouring varying levels share one folder", {"track", "clip_type"}, inputs(),
         Session().track("DX", {"d1", "d2"}).track("FX", {"f1"}),
         {{"DX_R01", {"/src/d1.wav"}}, {"DX_R02", {"/src/d2.wav"}}, {"FX_R01", {"/src/f1.wav"}}}, {}},
        {"separate runs stay separate", {"track", "project", "clip_type"}, inputs(),
         Session().track("DX", {"d1", "d2"}).track("FX", {"f1"}),
         {{"DX" + S + "Film" + S + "R01", {"/src/d1.wav"}},
          {"DX" + S + "Film" + S + "R02", {"/src/d2.wav"}},
          {"FX" + S + "Film" + S + "R01", {"/src/f1.wav"}}}, {}},
        {"a level of one value among one track's clips is uniform", {"track", "clip_type"}, inputs(),
         Session().track("DX", {"d1", "d2"}),
         {{"DX" + S + "R01", {"/src/d1.wav"}}, {"DX" + S + "R02", {"/src/d2.wav"}}}, {}},
        {"all uniform: one folder", {"project", "version"}, inputs(), Session().track("DX", {"d1", "d2"}),
         {{"Film_V2", {"/src/d1.wav", "/src/d2.wav"}}}, {}},
        {"a track without a language value goes unsorted", {"project", "language"}, inputs(),
         Session().track("DX", {"d1"}).track("MnE Stems", {"m1"}),
         {{"Film_EN", {"/src/d1.wav"}}}, {"m1"}},
        {"a display name on two tracks takes its last position", {"track"}, inputs(),
         Session().track("DX", {"shared"}).track("FX", {"shared"}),
         {{"FX", {"/src/shared.wav"}}}, {}},
        {"values are used as they are", {"project"}, inputs("A/B"), Session().track("DX", {"d1"}),
         {{"A/B", {"/src/d1.wav"}}}, {}},
    };
    for (const auto& c : cases) {
        const PlanResult r = compute_plan(c.levels, c.session.resolved, c.session.clips, values_of(c.in));
        EXPECT_EQ(r.plan, c.expected) << c.what;
        EXPECT_EQ(r.unresolved, c.unresolved) << c.what;
    }
}

// Placement goes by display name, so a file reached through two names is not reduced to one entry.
// The maps are filled by hand because Session::track gives each name a file of its own.
TEST(ComputePlan, OneFileUnderTwoDisplayNamesIsListedInBothFolders)
{
    Session s;
    s.clips["DX"] = {{"a", "a", 0, 1}};
    s.clips["FX"] = {{"b", "b", 0, 1}};
    s.resolved.insert_or_assign("a", {"/src/same.wav"});
    s.resolved.insert_or_assign("b", {"/src/same.wav"});
    const PlanResult r = compute_plan({"track"}, s.resolved, s.clips, values_of(inputs()));
    EXPECT_EQ(r.plan, (SortPlan{{"DX", {"/src/same.wav"}}, {"FX", {"/src/same.wav"}}}));
}

// "label[children]" outline of the model's folders and files, in order.
std::string outline(const std::vector<std::unique_ptr<PreviewItem>>& items)
{
    std::string out;
    for (const auto& i : items) {
        if (!out.empty()) out += ",";
        // The plus sign goes by the item's kind, so it marks files already at the destination. A
        // folder found there carries a separate existing flag and prints without a sign.
        out += i->kind == PreviewItem::Kind::Existing ? "+" + i->label : i->label;
        // An item without children prints without brackets, so a bare "." in an expectation means
        // that the root bucket is empty.
        if (!i->children.empty()) out += "[" + outline(i->children) + "]";
    }
    return out;
}

TEST(ChipPreview, RootBucketPlannedFoldersBesideItAndNesting)
{
    Session s;
    s.track("DX", {"d2", "d1"}).track("MnE", {"m1"});
    // Levels are joined before the value is split at its slash: "Film/Cut" and "EN" make
    // "Film/Cut_EN", hence the folder Film holding Cut_EN. The clips go in as d2, d1 and are
    // expected back as d1, d2.
    const PreviewModel m = chip_preview({"project", "language"}, s.resolved, s.clips, values_of(inputs("Film/Cut")));
    EXPECT_EQ(outline(m.top), ".,Film[Cut_EN[d1.wav,d2.wav]]");
    EXPECT_EQ(m.unsorted, (std::vector<std::string>{"/src/m1.wav"}));
    EXPECT_EQ(collect_folder_subpaths(m), (std::vector<std::string>{".", "Film", "Film" + S + "Cut_EN"}));

    // With no levels there is nothing to sort by: the root bucket is still created, and all three
    // files stay unsorted.
    const PreviewModel none = chip_preview({}, s.resolved, s.clips, values_of(inputs()));
    EXPECT_EQ(outline(none.top), ".");
    EXPECT_EQ(none.unsorted.size(), 3u);
}

TEST(ChipPreview, HostileValuesStayInsideTheRoot)
{
    // Parts that are empty, "." or ".." are dropped, not resolved: "x/../../y" keeps its x and
    // becomes x, y. The strings with a NUL pass their length explicitly, since a plain literal
    // would end at the NUL and the case would test nothing but "..".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../../etc", "etc"},        {"/abs/x", "abs" + S + "x"}, {"a/./b//c", "a" + S + "b" + S + "c"},
        {"..", ""},                  {".", ""},                   {"x/../../y", "x" + S + "y"},
        // Control characters are replaced before anything else: a NUL cannot cut ".." out of a name.
        {std::string("..\0x", 4), ".._x"}, {std::string("..\0", 3) + "/..\x1f", ".._" + S + ".._"},
        {"a\x7f/\tb", "a_" + S + "_b"},
        // Drive prefixes and "\\" as a separator are Windows' alone; "S:01" and "E:01" stay apart elsewhere.
        {"..\\..\\win", platform::WINDOWS_PATHS ? "win" : "..\\..\\win"},
        {"C:\\Windows", platform::WINDOWS_PATHS ? "Windows" : "C:\\Windows"},
        {"X:Men", platform::WINDOWS_PATHS ? "Men" : "X:Men"},
        {"S:01/E:01", platform::WINDOWS_PATHS ? "01" + S + "01" : "S:01/E:01"},
    };
    test::TempDir dir;
    for (const auto& [value, safe] : cases) {
        EXPECT_EQ(safe_subpath(value), safe) << value;
        Session s;
        s.track("DX", {"d1"});
        // The same value is also sent through the whole path from preview to plan, so cleaning is
        // checked where it is used and not only in safe_subpath.
        const PreviewModel m = chip_preview({"project"}, s.resolved, s.clips, values_of(inputs(value)));
        const ReadPlan plan = read_plan(m);
        ASSERT_EQ(plan.plan.size(), 1u) << value;
        const std::string sub = plan.plan.begin()->first;
        // A value that cleans to nothing lands in the root bucket, whose subpath is "." and not an
        // empty string.
        EXPECT_EQ(sub, safe.empty() ? "." : safe) << value;
        // The planned folder does not exist yet, and weakly_canonical accepts such a path. The
        // root is made canonical too, since a temporary directory reached through a link would
        // otherwise compare as different.
        const fs::path dest = fs::weakly_canonical(destination_dir(dir.root(), sub));
        EXPECT_EQ(dest.string().rfind(fs::canonical(dir.root()).string(), 0), 0u) << value << " -> " << dest;
    }
}

TEST(TemplateTree, SortedDirectoriesHiddenSkippedLinkLoopsEnd)
{
    test::TempDir t;
    // The directories are created out of order, so the sorted outline has to come from the scan
    // itself.
    for (const char* d : {"B/Inner", "A", ".hidden", "C"}) fs::create_directories(t.root_path() / d);
    test::write_file(t.root_path() / "A" / "file.txt", "x");
    // A link back up ends the scan (where the machine lets a test make one).
    const bool loop = test::symlinks_supported();
    if (loop) fs::create_directory_symlink(t.root_path(), t.root_path() / "C" / "loop");
    Session s;
    s.track("DX", {"d1"});
    const PreviewModel m = template_tree(t.root(), s.resolved);
    // The link is listed as a folder but not entered again, so it appears once, without children.
    // A's file.txt is absent because a template contributes directories only.
    EXPECT_EQ(outline(m.top), loop ? "A,B[Inner],C[loop]" : "A,B[Inner],C");
    std::vector<std::string> subpaths{"A", "B", "B" + S + "Inner", "C"};
    if (loop) subpaths.push_back("C" + S + "loop");
    EXPECT_EQ(collect_folder_subpaths(m), subpaths);
    EXPECT_EQ(m.unsorted, (std::vector<std::string>{"/src/d1.wav"}));
}

TEST(Overlay, MarksExistingFoldersAddsNewOnesAndListsTheirFiles)
{
    test::TempDir dest;
    // Four places are covered: a file in a planned folder, one in a folder outside the plan, one
    // directly in the root and one in a hidden folder. Only the first two are expected in the
    // outline.
    test::write_file(dest.root_path() / "Film_V2" / "DX" / "old.wav", "x");
    test::write_file(dest.root_path() / "Extra" / "e.wav", "x");
    test::write_file(dest.root_path() / "root.wav", "x");
    test::write_file(dest.root_path() / ".hidden" / "h.wav", "x");
    Session s;
    s.track("DX", {"d1"}).track("MX", {"m1"});
    PreviewModel m = chip_preview({"project", "version", "track"}, s.resolved, s.clips, values_of(inputs()));
    ASSERT_TRUE(overlay_existing_dest(m, dest.root()));
    // Files found at the destination follow the planned ones, and folders outside the plan come
    // after the planned folders.
    EXPECT_EQ(outline(m.top), ".,Film_V2[DX[d1.wav,+old.wav],MX[m1.wav]],Extra[+e.wav]");
    EXPECT_TRUE(m.top[1]->existing);                 // Film_V2 exists
    EXPECT_TRUE(m.top[1]->children[0]->existing);    // and Film_V2/DX
    EXPECT_FALSE(m.top[0]->existing);                // the root bucket never lists root files
    // A destination that is missing or empty is reported by the return value, not by an exception.
    EXPECT_FALSE(overlay_existing_dest(m, dest.path("missing")));
    EXPECT_FALSE(overlay_existing_dest(m, ""));
}

// Roots and folders named beyond ASCII are read as the UTF-8 they are, on every
// platform (std::filesystem reads a plain string in the system's code page on
// Windows, where such a root was no folder at all).
TEST(Overlay, RootsAndFoldersNamedBeyondAscii)
{
    test::TempDir dir;
    const std::string root = dir.path("Sc\u00e8ne 1 \u6771\u4eac");
    const std::string folder = "Dialogue \u00e9t\u00e9";
    // Both parts go through to_path before they are joined, so the folder on disk carries the same
    // UTF-8 name that the model is expected to report.
    test::write_file(platform::to_path(root) / platform::to_path(folder) / "old.wav", "x");
    Session s;
    s.track("DX", {"d1"});
    const PreviewModel t = template_tree(root, s.resolved);
    EXPECT_EQ(outline(t.top), folder);
    PreviewModel m = chip_preview({}, s.resolved, s.clips, values_of(inputs()));
    ASSERT_TRUE(overlay_existing_dest(m, root));
    EXPECT_EQ(outline(m.top), ".," + folder + "[+old.wav]");
    // These size checks are assertions, so the test ends here rather than indexing past the end on
    // the next lines.
    ASSERT_EQ(m.top.size(), 2u);
    ASSERT_EQ(m.top[1]->children.size(), 1u);
    // The item's data is the full path as UTF-8 text, with the root spelled exactly as it was
    // passed in.
    EXPECT_EQ(m.top[1]->children[0]->data, root + S + folder + S + "old.wav");
}

TEST(AutoAssign, SharedWordsPlaceUnsortedFilesAndParentsWinTies)
{
    Session s;
    s.track("DX", {"d1"}).track("MnE", {"m1"}).track("Zz", {"z1"});
    const NamingInputs in = inputs("Film", "V2");
    const auto fn = values_of(in);
    PreviewModel m = chip_preview({"project", "version", "language"}, s.resolved, s.clips, fn);
    ASSERT_EQ(m.unsorted, (std::vector<std::string>{"/src/m1.wav"}));
    // Add the folder "Film_V2" before its child "Film_V2/DX" in pre-order.
    auto parent = PreviewItem::folder("Film_V2", "Film_V2");
    // The child must be attached before the parent is moved into the model, because the move
    // leaves the local pointer null.
    parent->add_child(PreviewItem::folder("DX", "Film_V2" + S + "DX"));
    m.add_top(std::move(parent));

    std::vector<std::string> ids = BUILTIN_ELEMENT_IDS;
    auto_assign(m, s.resolved, s.clips, ids, fn);
    EXPECT_TRUE(m.unsorted.empty());
    // An M&E clip has no language: "Film_V2_EN", "Film_V2" and its child all share
    // film and v2; the first in pre-order wins.
    EXPECT_EQ(outline(m.top), ".,Film_V2_EN[d1.wav,z1.wav,m1.wav],Film_V2[DX]");

    // Without the planned folder, the parent wins the tie with its child.
    PreviewModel tie;
    // The root bucket comes first in pre-order yet cannot win, since "." yields no words to share.
    tie.add_top(PreviewItem::folder(".", "."));
    auto p = PreviewItem::folder("Film_V2", "Film_V2");
    p->add_child(PreviewItem::folder("DX", "Film_V2" + S + "DX"));
    tie.add_top(std::move(p));
    // The file is given by path alone; auto_assign gets the clip's values through the resolved map
    // and the clips passed with it.
    tie.unsorted = {"/src/m1.wav"};
    auto_assign(tie, s.resolved, s.clips, ids, fn);
    EXPECT_EQ(outline(tie.top), ".,Film_V2[DX,m1.wav]");

    // No shared word: the file stays unsorted.
    PreviewModel lonely;
    // A score of zero is no match, even when this is the only folder there is.
    lonely.add_top(PreviewItem::folder("Other", "Other"));
    lonely.unsorted = {"/src/m1.wav"};
    auto_assign(lonely, s.resolved, s.clips, ids, fn);
    EXPECT_EQ(lonely.unsorted.size(), 1u);
}

TEST(Tokens, SplitLowerCaseDistinctAtLeastTwoCharacters)
{
    // The single letters a and b are dropped, and the rest keep the order in which they first
    // appear. The backslash separates words on every platform here, unlike in safe_subpath.
    EXPECT_EQ(tokens_of("Film_V2/DX-a  b\\Mix"), (std::vector<std::string>{"film", "v2", "dx", "mix"}));
    EXPECT_EQ(tokens_of("."), (std::vector<std::string>{}));
    // Lower-casing comes before the check for duplicates, so the two spellings count as one word.
    EXPECT_EQ(tokens_of("EN_en"), (std::vector<std::string>{"en"}));
}

TEST(ReadPlan, FolderOrderChildOrderAndOrphans)
{
    PreviewModel m;
    auto root = PreviewItem::folder(".", ".");
    root->add_child(PreviewItem::file("/s/r.wav"));
    auto a = PreviewItem::folder("A", "A");
    a->add_child(PreviewItem::file("/s/2.wav"));
    // A file already at the destination is shown in the preview but must not enter the plan, or it
    // would be transferred again.
    a->add_child(PreviewItem::existing_file("/d/A/x.wav"));
    // A folder with an empty subpath stands for the root: its e.wav is planned under "." and not
    // under the enclosing A.
    auto empty_sub = PreviewItem::folder("E", "");
    empty_sub->add_child(PreviewItem::file("/s/e.wav"));
    a->add_child(std::move(empty_sub));
    a->add_child(PreviewItem::file("/s/1.wav"));
    // The same file is added to A twice on purpose: reading back keeps both entries and the order
    // of the children, giving 2, 1, 2.
    a->add_child(PreviewItem::file("/s/2.wav"));
    m.add_top(std::move(a));
    // The root is added after A, which is why e.wav, met while walking A, precedes r.wav in the
    // list for ".".
    m.add_top(std::move(root));
    // A file at the top level has no folder to take a subpath from, so it is returned as an orphan
    // instead of being planned.
    m.add_top(PreviewItem::file("/s/orphan.wav"));
    const ReadPlan r = read_plan(m);
    EXPECT_EQ(r.plan, (SortPlan{{"A", {"/s/2.wav", "/s/1.wav", "/s/2.wav"}}, {".", {"/s/e.wav", "/s/r.wav"}}}));
    EXPECT_EQ(r.orphans, (std::vector<std::string>{"/s/orphan.wav"}));
}

} // namespace
