#include "scheduler/shared.h"

#include "util/fatal.h"

namespace scheduler::detail {

void fatal_shared_lazy() { util::fatal("a shared task must be spawned before it is shared"); }

}  // namespace scheduler::detail
