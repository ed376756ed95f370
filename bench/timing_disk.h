// The system's file system, with the time its folders take to make their changes durable.
#pragma once

#include <chrono>
#include <memory>

#include "disk.h"

namespace zendra::bench {

class TimingDisk final : public Disk {
public:
    std::unique_ptr<Folder> OpenFolder(const std::string& path, std::error_code& error) override {
        std::unique_ptr<Folder> folder = m_real->OpenFolder(path, error);
        return folder ? std::make_unique<TimedFolder>(std::move(folder), m_syncSeconds) : nullptr;
    }
    bool Exists(const std::string& path) override { return m_real->Exists(path); }

    // Seconds spent making changes durable since the last call.
    double TakeSyncSeconds() {
        const double seconds = m_syncSeconds;
        m_syncSeconds = 0;
        return seconds;
    }

private:
    class TimedFolder final : public Folder {
    public:
        TimedFolder(std::unique_ptr<Folder> real, double& seconds)
            : m_real(std::move(real)), m_seconds(seconds) {}
        bool Next(DirEntry& entry, std::error_code& error) override {
            return m_real->Next(entry, error);
        }
        std::unique_ptr<Folder> OpenFolder(std::string_view name, std::error_code& error) override {
            return m_real->OpenFolder(name, error);
        }
        std::unique_ptr<File> OpenFile(std::string_view name, std::error_code& error) override {
            return m_real->OpenFile(name, error);
        }
        bool Exists(std::string_view name) override { return m_real->Exists(name); }
        std::error_code Remove(std::string_view name) override { return m_real->Remove(name); }
        std::error_code CheckRemove(std::string_view name) override {
            return m_real->CheckRemove(name);
        }
        std::error_code Sync() override {
            const auto start = std::chrono::steady_clock::now();
            const std::error_code error = m_real->Sync();
            m_seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return error;
        }

    private:
        std::unique_ptr<Folder> m_real;
        double& m_seconds;
    };

    std::unique_ptr<Disk> m_real = MakeSystemDisk();
    double m_syncSeconds = 0;
};

}  // namespace zendra::bench
