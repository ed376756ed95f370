#include "job_run.h"

namespace zendra {

void JobRun::Tell(Verdict verdict, std::string_view path, const std::error_code& error) {
    ++(verdict == Verdict::kError     ? counts.errors
       : verdict == Verdict::kSkipped ? counts.skipped
                                      : counts.done);
    m_observer.OnVerdict(verdict, path, error);
}

std::unique_ptr<Folder> OpenTop(JobRun& run, std::string& path) {
    // The observer's turn before the first entry; a stop asked for then leaves everything as it
    // is, the log included.
    if (run.AskStop()) return nullptr;
    TrimSeparators(path);
    run.Folder(path);
    std::error_code error;
    std::unique_ptr<Folder> top = run.disk.OpenFolder(path, error);
    if (!top) run.Error(path, error);
    return top;
}

std::shared_ptr<Folder> WalkTree(JobRun& run, std::string path, Consumer& consumer) {
    if (run.job.jobs > 1) return WalkTreeInParallel(run, std::move(path), consumer, run.job.jobs);
    std::unique_ptr<Folder> top = OpenTop(run, path);
    if (!top) return nullptr;
    std::error_code error;
    auto walk = std::make_shared<Walk>(std::move(top), path);
    Walk::Entry entry;
    for (;; run.AskStop()) {  // the observer's turn before every further entry
        if (!walk->Next(entry)) break;
        const std::string& at = walk->path();
        switch (entry.kind) {
            case Walk::Kind::kListError:
                // One removed while it was listed has nothing left to walk.
                if (!IsNotFound(entry.error)) run.Error(at, entry.error);
                break;
            case Walk::Kind::kFolder:
                if (consumer.TakeFolder(*entry.folder, entry.name, at, entry.depth, run) ||
                    run.stopped)
                    break;
                run.Folder(at);
                // One that went away since it was listed has nothing left to walk.
                if ((error = walk->Enter()) && !IsNotFound(error)) run.Error(at, error);
                break;
            case Walk::Kind::kFile:
                consumer.TakeFile(*entry.folder, entry.name, at, run);
                break;
        }
    }
    // The top folder, kept open by the walk that holds it.
    return std::shared_ptr<Folder>(walk, &walk->top());
}

std::unique_ptr<File> OpenByPath(Disk& disk, const std::string& path,
                                 std::unique_ptr<Folder>& folder, std::error_code& error) {
    const size_t cut = path.rfind(kPathSeparator);
    const std::string dir = cut == std::string::npos ? std::string(".")
                            : cut == 0               ? std::string(1, kPathSeparator)
                                                     : path.substr(0, cut);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    folder = disk.OpenFolder(dir, error);
    if (!folder) return nullptr;
    return folder->OpenFile(name, error);
}

std::error_code WriteBytesTo(File& file, std::string_view bytes) {
    bool lifted = false;
    if (file.IsReadOnly()) {
        if (std::error_code error = file.MakeWritable()) {
            file.RestoreProtection();
            return error;
        }
        lifted = true;
    }
    const std::error_code error = file.Replace(bytes);
    if (error && lifted) file.RestoreProtection();
    return error;
}

}  // namespace zendra
