#include "run.h"

namespace zendra {

void JobRun::Tell(Verdict verdict, std::string_view path, const std::error_code& error) {
    ++(verdict == Verdict::kError       ? counts.errors
       : verdict == Verdict::kSkipped   ? counts.skipped
       : verdict == Verdict::kUnchanged ? counts.unchanged
                                        : counts.done);
    m_observer.OnVerdict(verdict, path, error);
}

}  // namespace zendra
