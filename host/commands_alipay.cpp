// Host commands of this road (none yet).
#include "host/commands.h"

namespace host {

void registerAlipayCommands(CommandRegistry&) {}

}  // namespace host
