#pragma once

// Starting a program through the Windows shell and waiting for it, without Qt. With the verb
// "runas" the shell asks the user to let the program run with administrator rights.

#include <string>
#include <vector>

namespace win {

// Starts `program` (a full path) with `verb` ("runas", "open", ...) and the command-line
// `arguments`, quoted by the Windows rules, through ShellExecuteExW; waits for it however long
// that takes and returns its exit code as the signed number the program gave (-3 reads -3).
// kElevatedNotStarted when the shell did not start it (the user declined the elevation, the
// program is missing), kElevatedCodeUnreadable when its exit code could not be read. Blocks
// the calling thread; UTF-8.
int runThroughShellAndWait(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& verb);

}  // namespace win
