#pragma once
// F10: the top-left 320 x 240 display pixels saved as screenshot.jpg, then
// screenshot.png, in the program's folder. A file that cannot be written is
// skipped without a message.

namespace zo {

struct Program;

void Screenshot(Program& program);

}  // namespace zo
