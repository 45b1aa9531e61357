#pragma once
// The naming inputs a user types once per project and expects back at the next
// start: project name, export version, format and language. Kept in
// "naming_inputs.json" of the application data folder, read leniently (a missing
// or malformed file gives nothing) and replaced whole.
#include <QString>

#include <optional>
#include <string>

namespace mql {

struct RememberedInputs {
    std::string project;
    std::string version;
    std::string format;
    std::string language;
    bool operator==(const RememberedInputs&) const = default;
};

// "naming_inputs.json" in the application data folder.
QString remembered_inputs_path();
std::optional<RememberedInputs> load_remembered_inputs(const QString& path);
// False when the file could not be written (the old one stays).
bool save_remembered_inputs(const RememberedInputs& inputs, const QString& path);

} // namespace mql
