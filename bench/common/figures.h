#pragma once
// What the benchmarks print beside their figures: the median of a series of rounds (one slow round
// from a busy neighbour does not move it) and the machine's load, so that a reader can tell a slow
// run from a loaded machine. Header only: a benchmark includes it and links nothing more.

#include <cstdlib>

#include <algorithm>
#include <vector>

namespace vellumo::bench {

// The middle value (the mean of the two middle ones for an even count); 0 for no rounds.
inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The one-minute load average, -1 when the system does not tell it.
inline double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

} // namespace vellumo::bench
