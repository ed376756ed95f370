// The file-system layer of `set-root --from OLD`: the layer it wraps, except that a file whose
// first line is OLD followed by its line end (LF or CR LF) reads as OLD alone. A run whose current
// root is OLD then matches every Root file whose first line is OLD, with or without its line end,
// as a root typed on a command line has none. Every other line reads as it is.
#pragma once

#include <memory>
#include <string>

#include "disk.h"

namespace zendra::cli {

class RootLineDisk final : public Disk {
public:
    // Works over real, which must outlive it and everything opened through it.
    RootLineDisk(Disk& real, std::string root) : m_real(real), m_root(std::move(root)) {}

    std::unique_ptr<Folder> OpenFolder(const std::string& path, std::error_code& error) override;
    bool Exists(const std::string& path) override { return m_real.Exists(path); }

private:
    Disk& m_real;
    const std::string m_root;
};

}  // namespace zendra::cli
