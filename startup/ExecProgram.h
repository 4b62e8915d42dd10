// What tnpExec does with its command line.
#pragma once

#include <string>
#include <vector>

// Log-off (restart false) or restart of the machine's Windows session.
void DoExitWindows(bool restart);

// Acts on the arguments: a start switch, "/LOGOFF", "/RESTART", an item file, or (none) the
// Welcome window with its message loop. The process's exit code.
int RunExec(const std::vector<std::string>& arguments);
