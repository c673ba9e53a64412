#include "hostdata/host_data.hpp"

namespace moxpeek {

// Program-wide by the door's design: every part reads the caller's data
// from here, written once by the reader that takes it in. One run at a
// time; begin_run puts it back as a run starts it.
HostData host;

}  // namespace moxpeek
