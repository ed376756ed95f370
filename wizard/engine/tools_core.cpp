#include "tools_core.h"

#include <algorithm>

namespace zendra {
namespace {

constexpr char kSep = kPathSeparator;

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           EqualNoCase(text.substr(text.size() - ending.size()), ending);
}

std::string FromTextMode(std::string raw) {
    // Only the last line feed of a first line can follow a carriage return, but convert every
    // pair so that the function holds for any text.
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        out += raw[i];
    }
    return out;
}

std::string ToTextMode(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

CToolsCore::CToolsCore(Disk* disk)
    : m_strRootSubpath(std::string("cvs") + kSep + "root"),
      m_strRootFileName("root"),
      m_strTempPrefix(".#."),
      m_strCvsDirName("cvs"),
      m_ownDisk(disk ? nullptr : MakeSystemDisk()),
      m_pDisk(disk ? disk : m_ownDisk.get()) {
    m_operations.push_back("Change CVSROOT (server binding)");
    m_operations.push_back("Clean unnecessary temporary files");
}

CToolsCore::~CToolsCore() = default;

void CToolsCore::ScanFolder(std::string path) {
    if (m_bStop) return;
    while (!path.empty() && path.back() == kSep)
        path.pop_back();

    std::string line;
    line.reserve(path.size() + 20);
    line.append("Examining folder:\t").append(path).append("\r\n");
    AppendLog(line);

    std::unique_ptr<DirReader> reader = m_pDisk->OpenDir(path);
    if (!reader) return;

    std::string full = path;
    full += kSep;
    const size_t base = full.size();
    DirEntry entry;
    for (;;) {
        PumpEvents();
        if (!reader->Next(entry)) break;
        if (entry.name == "." || entry.name == "..") continue;
        full.resize(base);
        full += entry.name;

        if (entry.isFolder) {
            if (m_nOperation == 0 && EqualNoCase(entry.name, m_strCvsDirName)) {
                RewriteRootFile(ResolveNoCase(full, m_strRootFileName));
            } else {
                ScanFolder(full);
            }
        } else if (m_nOperation == 0) {
            if (EqualNoCase(entry.name, m_strRootFileName) &&
                EndsWithNoCase(full, m_strRootSubpath)) {
                RewriteRootFile(full);
            }
        } else if (entry.name.compare(0, m_strTempPrefix.size(), m_strTempPrefix) == 0) {
            if (m_pDisk->Remove(full)) {
                line = "\tDeleted:";
                ++m_nDone;
            } else {
                line = "\tError:";
                ++m_nErrors;
            }
            line.append("\t").append(full).append("\r\n");
            AppendLog(line);
        }
    }
}

void CToolsCore::RewriteRootFile(std::string path) {
    if (!m_pDisk->Exists(path)) return;
    std::string line;
    if (ReadFirstLine(path) != m_strCurrentRoot) {
        line = "\tSkipped:";
        ++m_nSkipped;
    } else if (WriteText(path, m_strNewRoot)) {
        line = "\tModified:";
        ++m_nDone;
    } else {
        line = "\tError:";
        ++m_nErrors;
    }
    line.append("\t").append(path).append("\r\n");
    AppendLog(line);
}

std::string CToolsCore::ReadFirstLine(std::string path) {
    return FromTextMode(m_pDisk->ReadFirstLine(path));
}

bool CToolsCore::WriteText(std::string path, std::string text) {
    if (m_pDisk->IsReadOnly(path) && !m_pDisk->MakeWritable(path)) return false;
    return m_pDisk->ReplaceContent(path, ToTextMode(text));
}

std::string CToolsCore::ResolveNoCase(const std::string& folder, std::string_view relative) {
    std::string found = folder;
    bool resolving = true;
    while (!relative.empty()) {
        const size_t cut = relative.find(kSep);
        const std::string_view part = relative.substr(0, cut);
        relative = cut == std::string_view::npos ? std::string_view() : relative.substr(cut + 1);
        std::string name = resolving ? FindNoCase(found, part) : std::string();
        if (name.empty()) {
            // Nothing further down can match either: keep the rest as given.
            resolving = false;
            name = part;
        }
        found += kSep;
        found += name;
    }
    return found;
}

std::string CToolsCore::FindNoCase(const std::string& folder, std::string_view name) {
    // The spellings CVS itself uses ("CVS", "Root") are tried first; a listing settles the rest.
    std::string capital(name), upper(name);
    if (!capital.empty()) capital[0] = Upper(capital[0]);
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    for (const std::string& candidate : {capital, upper, std::string(name)}) {
        if (m_pDisk->Exists(folder + kSep + candidate)) return candidate;
    }
    if (std::unique_ptr<DirReader> reader = m_pDisk->OpenDir(folder)) {
        DirEntry entry;
        while (reader->Next(entry)) {
            if (EqualNoCase(entry.name, name)) return entry.name;
        }
    }
    return std::string();
}

}  // namespace zendra
