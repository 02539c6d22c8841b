#pragma once
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

// The clocks the figures are read from.

// Seconds of processor time this thread has used: other programs on the machine don't count.
inline double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1e-9;
}

// The median wall-clock time of count runs of work, in milliseconds.
template <typename Work>
double medianMs (int count, Work&& work)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element (times.begin(), times.begin() + count / 2, times.end());
    return times[(size_t) count / 2];
}
