#pragma once

// Sets (or unsets, for null) one environment variable of this process for a test and restores
// it afterwards. Needs no Qt: the pipe tests use it too.

#include <cstdlib>
#include <optional>
#include <string>

#include "test_platform.h"

namespace tessaly::test {

class ScopedVariable {
public:
    ScopedVariable(std::string name, const char* value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str()))
            old_ = old;
        if (value)
            setEnvironment(name_, value);
        else
            unsetEnvironment(name_);
    }
    ~ScopedVariable() {
        if (old_)
            setEnvironment(name_, *old_);
        else
            unsetEnvironment(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace tessaly::test
