#pragma once

// Medians and spreads of a benchmark's turns: a shared machine's noise hides in the quartiles.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tessaly::bench {

// The median of some values and their interquartile range over it.
struct Summary {
    double median = 0;
    double spread = 0;
};

inline Summary summarise(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[static_cast<size_t>(q * (values.size() - 1) + 0.5)]; };
    Summary s;
    s.median = at(0.5);
    s.spread = s.median > 0 ? (at(0.75) - at(0.25)) / s.median : 0;
    return s;
}

}  // namespace tessaly::bench
