#pragma once

// Exit codes of an elevated run that the program itself did not give.
constexpr int kElevatedNotStarted = -1;      // not started, or the user declined the elevation
constexpr int kElevatedCodeUnreadable = -2;  // started, but its exit code could not be read
