// A move as the sort runs it (journal, cross-volume copy, verified, source deleted)
// in a process of its own, for a test to kill at any moment:
//   sort_move_probe JOURNAL DEST_ROOT SOURCE...
#include "sorting/file_transfer.h"
#include "sorting/move_journal.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) return 2;
    const QString journal_path = QString::fromLocal8Bit(argv[1]);
    const std::string dest = argv[2];
    std::vector<std::string> sources(argv + 3, argv + argc);
    const mql::SortPlan plan{{"Moved", sources}};
    mql::MoveJournal journal(journal_path);
    if (!journal.begin(dest, static_cast<int>(sources.size()), "/Sessions/Reel 1.ptx",
                       {mql::destination_dir(dest, "Moved")}))
        return 3;
    mql::TransferOptions options;
    options.force_cross_volume = true;
    options.on_step = journal.hook();
    const mql::TransferReport report =
        mql::transfer_files(plan, dest, false, mql::ConflictPolicy::Overwrite, {}, options);
    journal.finish();
    return report.errors.empty() ? 0 : 1;
}
