/*
 * Counts each verdict of a run, flags a failed Root or Repository file during a change of root,
 * and forwards every verdict to the observer.
 */
#include "run.h"

#include "root_file.h"

namespace zendra {

void JobRun::Tell(Verdict verdict, std::string_view path, const std::error_code& error) {
    // Kept counts nowhere; any other verdict not matched below counts as done.
    if (verdict != Verdict::kKept) {
        ++(verdict == Verdict::kError       ? counts.errors
           : verdict == Verdict::kSkipped   ? counts.skipped
           : verdict == Verdict::kUnchanged ? counts.unchanged
                                            : counts.done);
    }
    if (verdict == Verdict::kError && job.operation == Operation::kChangeRoot &&
        NamesRootOrRepository(path))
        rootFileFailed = true;
    m_observer.OnVerdict(verdict, path, error);
}

}  // namespace zendra
