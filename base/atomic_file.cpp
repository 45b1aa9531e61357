#include "base/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace mql {

bool write_file_atomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) return false;
    QSaveFile file(path);
    // Unbuffered: a write the file system refuses (disk full, size limit) shows in
    // write() itself. Buffered, it would surface only in the flush inside commit(),
    // which does not report it, and a truncated file would replace the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace mql
