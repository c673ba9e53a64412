// The door's run, from the command line to the exit status.
#pragma once

namespace moxpeek {

void show_usage();

// Runs the whole sequence once on the installed platform and returns the
// exit status. Output is finished (flushed) before it returns.
int run_door(int argc, const char* const* argv);

}  // namespace moxpeek
