#pragma once
// Process-wide settings made at start-up before the GUI application object exists.
#include <QString>

namespace mql {

// Switches standard output and error to UTF-8 where the platform needs it
// (replacing what cannot be encoded). Failures are ignored.
void configure_stdio_utf8();
// Gives GRPC_ENABLE_FORK_SUPPORT ("1"), GRPC_VERBOSITY ("NONE") and GRPC_TRACE ("")
// defaults, each only when the environment does not define it already.
// Must run before the gRPC layer is first initialised.
void set_grpc_environment_defaults();
// Keeps Qt's regular expressions from their compiled (JIT) form where the
// platform does not destroy thread_local objects safely (MinGW-w64 builds):
// Qt keeps the compiled form's stack in a thread_local, and a worker thread
// that matched one (Qt does so inside, where it filters names) would crash as
// it ends, such as the PDF report's drawing thread. The interpreter gives the
// same matches. Must run before the first regular expression is compiled.
void configure_regexp_engine();
// Windows only: the taskbar identity of the process. Failures are ignored.
void set_app_user_model_id();

// The root certificates the update check trusts, in the resource folder.
inline constexpr const char* ROOT_CERTIFICATES_FILE = "cacert.pem";
inline constexpr const char* APP_USER_MODEL_ID = "com.brackwater.marquell";

} // namespace mql
