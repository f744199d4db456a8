#pragma once
// F10: the top-left 320 x 240 display pixels handed to the platform, which
// saves them as screenshot.jpg and screenshot.png in the program's folder
// (offered as downloads in the page).
namespace zo {

struct Program;

void Screenshot(Program& program);

}  // namespace zo
