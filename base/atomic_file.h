#pragma once
// Settings, state and output files are replaced whole: a crash or a full disk
// never leaves a half-written file behind.
#include <QByteArray>
#include <QString>

namespace mql {

// Replaces `path` atomically (temporary file in the same folder, flushed to
// stable storage, then renamed over the old one), creating missing parent
// folders. Returns false on any failure; the old file stays as it was.
bool write_file_atomically(const QString& path, const QByteArray& bytes);

} // namespace mql
