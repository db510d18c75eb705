#pragma once

// Environment variables set for one test and restored afterwards.
//
// ScopedTempRoot points the user's temporary folder ($TMPDIR) and state folder
// ($XDG_STATE_HOME) at a fresh folder, so tests running side by side never share a log folder.

#include <string>

#include <QTemporaryDir>

#include "scoped_variable.h"

namespace tessaly::test {

class ScopedTempRoot {
public:
    ScopedTempRoot() = default;
    ScopedTempRoot(const ScopedTempRoot&) = delete;
    ScopedTempRoot& operator=(const ScopedTempRoot&) = delete;

    std::string path() const { return dir_.path().toStdString(); }

private:
    // The variables are restored before the folder goes.
    QTemporaryDir dir_;
    ScopedVariable temp_{"TMPDIR", path().c_str()};
    ScopedVariable state_{"XDG_STATE_HOME", path().c_str()};
};

}  // namespace tessaly::test
