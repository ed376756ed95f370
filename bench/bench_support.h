// What the benchmarks share beside their tree: where it is made, and the figures over runs.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zendra::bench {

// A new folder of the bench's own (name + "-XXXXXX") under `under`, made with its missing
// parents; under /dev/shm when `under` is empty and that exists, so that the figures show what
// the program costs rather than what the disk does, else under /var/tmp. Empty on failure.
std::string MakeWorkFolder(std::string under, const std::string& name);

// Processor time, user and system, in seconds.
inline double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double Least(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

}  // namespace zendra::bench
