// Standard output for a window program started from a console.
#pragma once

namespace pm {

// A window program on Windows has no console of its own, so what it writes
// to standard output goes nowhere. When its output is not redirected, this
// joins the console of the process that started it (a command prompt), so
// --help and --version are seen there. Does nothing when there is no such
// console.
void UseParentConsole();

}  // namespace pm
