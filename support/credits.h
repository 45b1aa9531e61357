#pragma once
// The outside software the application is built with or starts, for the About
// dialog. A library is credited when this process really uses it: the loaded
// shared libraries are inspected (Linux, macOS, Windows); where that is not
// possible, the whole list is credited.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mql {

struct CreditedComponent {
    QString name;
    QString url;
    QString purpose;
    QString licence;
    // The shared library that shows the component is in use, by its name
    // without "lib", version and extension (e.g. "sndfile" for libsndfile.so.1
    // or libsndfile-1.dll); empty for parts compiled or linked in, or always used.
    QString library;
};

// Every component the application may credit, in display order.
const std::vector<CreditedComponent>& candidate_components();
// File names (no folders) of the shared objects loaded into this process; nullopt
// where the platform cannot list them.
std::optional<QStringList> loaded_library_names();
// The components of `candidates` in use, judged by the file names `loaded`
// (nullopt: all of them).
std::vector<CreditedComponent> components_in_use(const std::vector<CreditedComponent>& candidates,
                                                 const std::optional<QStringList>& loaded);
// The components in use by this process.
std::vector<CreditedComponent> open_source_components();

} // namespace mql
