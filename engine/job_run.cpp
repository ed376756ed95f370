#include "job_run.h"

namespace zendra {

void JobRun::Error(std::string_view path, const std::error_code& error) {
    ++counts.errors;
    m_observer.OnVerdict(Verdict::kError, path, error);
}

void JobRun::Skipped(std::string_view path) {
    ++counts.skipped;
    m_observer.OnVerdict(Verdict::kSkipped, path, {});
}

void JobRun::Done(Verdict done, std::string_view path, const std::error_code& error) {
    if (error) {
        Error(path, error);
    } else {
        ++counts.done;
        m_observer.OnVerdict(done, path, {});
    }
}

std::unique_ptr<Walk> WalkTree(JobRun& run, std::string path, Consumer& consumer) {
    // The observer's turn before the first entry; a stop asked for then leaves everything as it
    // is, the log included.
    if (run.AskStop()) return nullptr;
    TrimSeparators(path);
    run.Folder(path);
    std::error_code error;
    std::unique_ptr<Folder> top = run.disk.OpenFolder(path, error);
    if (!top) {
        run.Error(path, error);
        return nullptr;
    }
    auto walk = std::make_unique<Walk>(std::move(top), path);
    Walk::Entry entry;
    for (;; run.AskStop()) {  // the observer's turn before every further entry
        if (!walk->Next(entry)) break;
        const std::string& at = walk->path();
        switch (entry.kind) {
            case Walk::Kind::kListError:
                run.Error(at, entry.error);
                break;
            case Walk::Kind::kFolder:
                if (consumer.TakeFolder(*entry.folder, entry.name, at, entry.depth) || run.stopped)
                    break;
                run.Folder(at);
                // One that went away since it was listed has nothing left to walk.
                if ((error = walk->Enter()) && !IsNotFound(error)) run.Error(at, error);
                break;
            case Walk::Kind::kFile:
                consumer.TakeFile(*entry.folder, entry.name, at);
                break;
        }
    }
    return walk;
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
