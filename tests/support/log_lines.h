// The lines of a run's log, as the tests expect them.
#pragma once

#include <string>

namespace zendra::test {

inline constexpr char kCleanStart[] = "Starting deleting of temporary files:\r\n\r\n";
inline constexpr char kChangeStart[] = "Starting changing CVSROOT:\r\n\r\n";

inline std::string Folder(const std::string& path) {
    return "Examining folder:\t" + path + "\r\n";
}

inline std::string Verdict(const std::string& verdict, const std::string& path) {
    return "\t" + verdict + ":\t" + path + "\r\n";
}

// The end of a run's log: "Finished." or, after a stop, "Stopped.", then the counts.
inline std::string SummaryStart(bool stopped) {
    return stopped ? "\r\nStopped.\r\n\t" : "\r\nFinished.\r\n\t";
}

inline std::string CleanSummary(int deleted, int errors, bool stopped = false) {
    return SummaryStart(stopped) + std::to_string(deleted) + " files deleted\r\n\t" +
           std::to_string(errors) + " errors";
}

inline std::string ChangeSummary(int processed, int skipped, int errors, bool stopped = false) {
    return SummaryStart(stopped) + std::to_string(processed) + " files processed\r\n\t" +
           std::to_string(skipped) + " files skipped\r\n\t" + std::to_string(errors) + " errors";
}

}  // namespace zendra::test
