#include "walk.h"

namespace zendra {

Walk::Walk(std::unique_ptr<Folder> top, std::string path) : m_path(std::move(path)) {
    m_levels.push_back(Level{std::move(top), m_path.size()});
}

bool Walk::Next(Entry& entry) {
    m_canEnter = false;
    DirEntry listed;
    while (!m_ended) {
        Level& level = m_levels.back();
        std::error_code error;
        if (level.folder->Next(listed, error)) {
            m_path.resize(level.pathSize);
            m_path += kPathSeparator;
            m_path += listed.name;
            entry.kind = listed.isFolder ? Kind::kFolder : Kind::kFile;
            entry.folder = level.folder.get();
            entry.depth = m_levels.size() - 1;
            entry.error.clear();
            if (listed.isFolder) {
                m_name = listed.name;
                m_canEnter = true;
            }
            entry.name = std::move(listed.name);
            return true;
        }
        m_path.resize(level.pathSize);
        entry.depth = m_levels.size() - 1;
        // The top stays open for the caller; a subfolder is done with.
        if (m_levels.size() == 1) {
            m_ended = true;
        } else {
            m_levels.pop_back();
        }
        if (error) {
            entry.kind = Kind::kListError;
            entry.name.clear();
            entry.folder = nullptr;
            entry.error = error;
            return true;
        }
    }
    return false;
}

std::error_code Walk::Enter() {
    if (!m_canEnter) return std::make_error_code(std::errc::invalid_argument);
    m_canEnter = false;
    std::error_code error;
    std::unique_ptr<Folder> folder = m_levels.back().folder->OpenFolder(m_name, error);
    if (!folder) return error;
    m_levels.push_back(Level{std::move(folder), m_path.size()});
    return {};
}

std::vector<Walk::Level> Walk::Release() {
    m_ended = true;
    m_canEnter = false;
    return std::move(m_levels);
}

}  // namespace zendra
