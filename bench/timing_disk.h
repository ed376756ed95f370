// The system's file system, with the time its folders take to make their changes durable.
#pragma once

#include <chrono>
#include <memory>

#include "forwarding_disk.h"

namespace zendra::bench {

class TimingDisk final : public ForwardingDisk {
public:
    TimingDisk() : ForwardingDisk(MakeSystemDisk()) {}

    // Seconds spent making changes durable since the last call.
    double TakeSyncSeconds() {
        const double seconds = m_syncSeconds;
        m_syncSeconds = 0;
        return seconds;
    }

protected:
    std::unique_ptr<Folder> WrapFolder(std::unique_ptr<Folder> folder,
                                       const std::string&) override {
        return std::make_unique<TimedFolder>(std::move(folder), m_syncSeconds);
    }

private:
    // Only the top folder of a walk is made durable: the folders below it are the real ones.
    class TimedFolder final : public ForwardingFolder {
    public:
        TimedFolder(std::unique_ptr<Folder> real, double& seconds)
            : ForwardingFolder(std::move(real)), m_seconds(seconds) {}
        std::error_code Sync() override {
            const auto start = std::chrono::steady_clock::now();
            const std::error_code error = real().Sync();
            m_seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            return error;
        }

    private:
        double& m_seconds;
    };

    double m_syncSeconds = 0;
};

}  // namespace zendra::bench
