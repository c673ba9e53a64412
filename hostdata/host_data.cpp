#include "hostdata/host_data.hpp"

namespace moxpeek {

HostData host;

}  // namespace moxpeek
