// One host session: checks a loaded script, then runs the application as often as the script
// asks (a relaunch ends one run and starts the next over the same home), feeding it the
// script's lines and printing the transcript.
#pragma once

#include <vector>

#include "host/commands.h"
#include "host/options.h"
#include "host/script.h"

namespace host {

// The exit status: 0 when every line ran, 1 when a line failed, 2 when the script or the
// options are unfit to start.
int runSession(const Options& options, std::vector<ScriptLine> lines,
               const CommandRegistry& registry, int argc, char** argv);

}  // namespace host
