// First version: not yet written.
#include "display/screenshot.h"

namespace zo {

void Screenshot(Program&) {}

}  // namespace zo
