#include "base/startup_env.h"

#include "base/app_paths.h"
#include "base/diagnostics_log.h"
#include "base/platform/file_system.h"
#include "base/platform/process.h"

#include <QtGlobal>

namespace mql {

namespace {

// Sets `name` only where the environment does not define it (an empty value
// counts as defined).
void set_default_env(const char* name, const char* value)
{
    if (qEnvironmentVariableIsSet(name)) return;
    qputenv(name, QByteArray(value));
}

} // namespace

void configure_stdio_utf8()
{
    // Windows' console shows UTF-8; elsewhere the standard streams carry bytes
    // and our text is UTF-8 already.
    platform::set_console_utf8();
}

void configure_regexp_engine()
{
    // Set whatever the environment says: the compiled form crashes here.
    if (!platform::thread_local_destructors_are_safe()) qputenv("QT_ENABLE_REGEXP_JIT", "0");
}

void set_grpc_environment_defaults()
{
    set_default_env("GRPC_ENABLE_FORK_SUPPORT", "1");
    set_default_env("GRPC_VERBOSITY", "NONE");
    set_default_env("GRPC_TRACE", "");
}

void set_app_user_model_id()
{
    platform::set_application_identity(APP_USER_MODEL_ID);
}

} // namespace mql
