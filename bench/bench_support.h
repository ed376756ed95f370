// What the benchmarks share beside their tree: where it is made, and the figures over runs.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zendra::bench {

// The options every bench takes: --scale N, --runs N, --dir FOLDER or --on-disk, --keep.
struct RunOptions {
    static constexpr const char* kUsage =
        "[--scale N] [--runs N] [--dir FOLDER | --on-disk] [--keep]";
    int scale = 1;      // the reference tree this many times over
    int runs = 5;       // of each program, for medians
    std::string under;  // where the work folder goes; empty: see MakeWorkFolder
    bool keep = false;  // leave the work folder in place

    // Reads argv[i], and the value after it, when it is one of these options; false when it is
    // none of them.
    bool ParseOption(int argc, char* argv[], int& i);
};

// A whole number of at least 1 from an option's value.
int PositiveNumber(const char* text);

// A new folder of the bench's own (name + "-XXXXXX") under `under`, made with its missing
// parents; under /dev/shm when `under` is empty and that exists, so that the figures show what
// the program costs rather than what the disk does, else under /var/tmp. Empty on failure.
std::string MakeWorkFolder(std::string under, const std::string& name);

// Runs args (found on PATH when the first has no slash), standard output to out and standard
// error to err ("" for /dev/null), and waits for it; its exit status, -1 when it could not start
// or was killed. usage, when given, gets what it used.
int RunProgram(std::vector<std::string> args, const std::string& out = "",
               const std::string& err = "", rusage* usage = nullptr);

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
