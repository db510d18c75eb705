#pragma once

// Names a parameterised test after the `name` of its row, so that `ctest -R` and the output
// read "Cases/CheckCone.DecidesAsExpected/cylinder_too_short" instead of an index.
//
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::Values(...), tessaly::test::caseName);

#include <cctype>
#include <string>

namespace tessaly::test {

struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    }
};
inline constexpr CaseName caseName{};

}  // namespace tessaly::test
