/*
 * Works out which open source components the running program should credit. A fixed candidate
 * table pairs each component with the base name of its shared library, and the names of the
 * libraries loaded in the process decide which entries stay. An entry with an empty library name
 * is kept without a check, and if the loaded libraries can't be listed the whole table is
 * credited. The filter takes both lists as arguments, so it can be run on made-up ones.
 */
#include "support/credits.h"

#include "base/platform/process.h"

namespace mql {

namespace {

// gRPC and protobuf are shared libraries in some builds and linked into the
// program in others (the build says which): linked in, they are always used.
#if defined(MQL_GRPC_LINKED_IN)
const QString GRPC_LIBRARY;
#else
const QString GRPC_LIBRARY = QStringLiteral("grpc++");
#endif
#if defined(MQL_PROTOBUF_LINKED_IN)
const QString PROTOBUF_LIBRARY;
#else
const QString PROTOBUF_LIBRARY = QStringLiteral("protobuf");
#endif

// Whether the file name `file` is that of library `library`: "sndfile" is
// libsndfile.so.1 on Linux, libsndfile.1.dylib on macOS, libsndfile-1.dll or
// sndfile.dll on Windows (names compared without case there).
bool is_library_file(const QString& file, const QString& library)
{
    // Only a view into `file`, so dropping the prefix copies nothing. The match starts at the
    // beginning of the name, so `file` must come without its directory.
    QStringView name(file);
    if (name.startsWith(QLatin1String("lib"), Qt::CaseInsensitive)) name = name.mid(3);
    if (!name.startsWith(library, Qt::CaseInsensitive)) return false;
    if (name.size() == library.size()) return true;
    // In range, because the name starts with the library's name and is longer. The separator keeps
    // longer names apart: "libcairo.so.2" leaves '.' after "cairo" and matches, while
    // "libcairomm.so" leaves 'm' and doesn't.
    const QChar next = name[library.size()];
    return next == QLatin1Char('.') || next == QLatin1Char('-');
}

} // namespace

const std::vector<CreditedComponent>& candidate_components()
{
    // Built once, on the first call, and shared by reference afterwards. Library names go in
    // without the "lib" prefix, since the match strips it from the file name only: "libsndfile"
    // here would never match.
    static const std::vector<CreditedComponent> list = {
        {QStringLiteral("FFTW"), QStringLiteral("https://www.fftw.org/"), QStringLiteral("Numerical computing"),
         QStringLiteral("GPL-2.0-or-later"), QStringLiteral("fftw3")},
        {QStringLiteral("libsndfile"), QStringLiteral("https://libsndfile.github.io/libsndfile/"),
         QStringLiteral("Audio file I/O"), QStringLiteral("LGPL-2.1-or-later"), QStringLiteral("sndfile")},
        {QStringLiteral("libebur128"), QStringLiteral("https://github.com/jiixyj/libebur128"),
         QStringLiteral("Loudness measurement"), QStringLiteral("MIT"), QStringLiteral("ebur128")},
        {QStringLiteral("Qt Charts"), QStringLiteral("https://doc.qt.io/qt-6/qtcharts-index.html"),
         QStringLiteral("Waveform graphs"), QStringLiteral("GPL-3.0"), QStringLiteral("Qt6Charts")},
        {QStringLiteral("cairo"), QStringLiteral("https://www.cairographics.org/"),
         QStringLiteral("PDF generation and graphs"), QStringLiteral("LGPL-2.1 or MPL-1.1"),
         QStringLiteral("cairo")},
        {QStringLiteral("Pango"), QStringLiteral("https://pango.gnome.org/"), QStringLiteral("PDF text layout"),
         QStringLiteral("LGPL-2.0-or-later"), QStringLiteral("pango-1.0")},
        {QStringLiteral("gRPC"), QStringLiteral("https://grpc.io/"), QStringLiteral("Pro Tools gRPC transport"),
         QStringLiteral("Apache-2.0"), GRPC_LIBRARY},
        {QStringLiteral("Protocol Buffers"), QStringLiteral("https://protobuf.dev/"),
         QStringLiteral("PTSL protocol buffers"), QStringLiteral("BSD-3-Clause"), PROTOBUF_LIBRARY},
        {QStringLiteral("JSON for Modern C++"), QStringLiteral("https://github.com/nlohmann/json"),
         QStringLiteral("Settings and record files"), QStringLiteral("MIT"), QString()},
        {QStringLiteral("OpenSSL"), QStringLiteral("https://www.openssl.org/"),
         QStringLiteral("Secure update check"), QStringLiteral("Apache-2.0"), QString()},
    };
    return list;
}

std::optional<QStringList> loaded_library_names()
{
    const auto names = platform::loaded_library_names();
    // Passed on as nullopt rather than an empty list, because the filter treats them differently:
    // an empty list drops every component that names a library, nullopt drops none.
    if (!names) return std::nullopt;
    QStringList out;
    for (const std::string& name : *names) out.append(QString::fromStdString(name));
    return out;
}

std::vector<CreditedComponent> components_in_use(const std::vector<CreditedComponent>& candidates,
                                                 const std::optional<QStringList>& loaded)
{
    std::vector<CreditedComponent> out;
    for (const CreditedComponent& c : candidates) {
        // The order matters: `loaded` is dereferenced below only when this is false, which means
        // it holds a list.
        bool used = !loaded || c.library.isEmpty();
        if (!used)
            for (const QString& name : *loaded)
                if (is_library_file(name, c.library)) {
                    // One match is enough; stopping here also keeps a component from being listed
                    // twice when several loaded files fit its name. The result keeps the order of
                    // the candidates.
                    used = true;
                    break;
                }
        if (used) out.push_back(c);
    }
    return out;
}

std::vector<CreditedComponent> open_source_components()
{
    return components_in_use(candidate_components(), loaded_library_names());
}

} // namespace mql
