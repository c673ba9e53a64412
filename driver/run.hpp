// The door's run, from the command line to the exit status.
#pragma once

#include <string>

#include "driver/command_line.hpp"
#include "platform/platform.hpp"

namespace moxpeek {

void show_usage();

// Installs the platform and puts every piece of program-wide state (the
// host data, the multitasker flags, the terminal channel's frame and time
// limit) back to how a run starts.
void begin_run(const Platform& p);

// Runs the whole sequence once on the installed platform and returns the
// exit status. Output is finished (flushed) before it returns.
int run_door(const CommandLine& command_line);
// The same from the arguments as main has them.
int run_door(int argc, const char* const* argv);

// Tells the caller why the door cannot run at all (`reason` in the door's
// error form) and returns EXIT_NO_DATA, or the status of a line that has
// gone.
int refuse_run(const std::string& reason);

}  // namespace moxpeek
