// The local stand-ins of outside services that a host script starts. They outlive a relaunch
// of the application, as outside services would.
#pragma once

#include "sandbox/sandbox_server.h"

namespace host {

// The running sandbox, or none.
sandbox::SandboxServer* runningSandbox();
// Every new run of the application trusts the running sandbox's certificate and reaches it
// under the deployment's host.
void connectRunningSandbox();
void stopSandbox();

}  // namespace host
