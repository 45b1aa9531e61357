#pragma once
// The start-up gate: the terms are accepted before the main window is first shown.
#include <functional>

namespace mql {

class EulaManager;
class Prompter;

// Shows the terms in acceptance mode and waits; true when accepted.
bool ask_for_terms_acceptance();

// Returns true to let start-up continue and false when the user declined (the
// caller then ends the process with exit status 0 before any window is shown).
// A valid acceptance passes silently; otherwise `ask` decides. An acceptance that
// cannot be stored is reported through `prompter` and start-up goes on; the next
// start asks again.
bool pass_terms_gate(const EulaManager& eula, Prompter& prompter,
                     const std::function<bool()>& ask = ask_for_terms_acceptance);

} // namespace mql
