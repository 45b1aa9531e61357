#pragma once
// A message box for the user, as a value: what a widget-free runner hands its
// dialog or panel to show.
#include <QString>

namespace mql {

struct UserMessage {
    enum class Kind { Information, Warning, Critical };
    Kind kind = Kind::Information;
    QString title;
    QString text;
    bool operator==(const UserMessage&) const = default;
};

} // namespace mql
