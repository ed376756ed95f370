// The working-copy operations of the CVS tools wizard: the folder walk and the Root file rewrite.
//
// This is the part of the wizard object that knows nothing of widgets. The dialog derives from
// it and supplies the two hooks: where log text goes, and how pending window events are run
// while a walk is under way.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disk.h"

namespace zendra {

class CToolsCore {
public:
    // Works on disk, or on the system's own file system when disk is null.
    explicit CToolsCore(Disk* disk = nullptr);
    virtual ~CToolsCore();
    CToolsCore(const CToolsCore&) = delete;
    CToolsCore& operator=(const CToolsCore&) = delete;

    // Walks a folder tree depth first for the operation m_nOperation (0 change CVSROOT,
    // 1 clean temporary files), writing one log line per folder and per file acted on.
    void ScanFolder(std::string path);

    // Rewrites one Root file when its first line equals m_strCurrentRoot; logs the verdict.
    void RewriteRootFile(std::string path);

    // The first line of a text file, line feed included, CR LF read as a line feed.
    std::string ReadFirstLine(std::string path);

    // Replaces a file's content with text, a line feed written as CR LF; lifts a read-only
    // protection first. False when the file was left as it was.
    bool WriteText(std::string path, std::string text);

    // The real path of relative (a path below folder, say "cvs/root") found whatever the letter
    // case of its parts; where nothing matches, folder + separator + relative as given.
    std::string ResolveNoCase(const std::string& folder, std::string_view relative);

    // The real name of the entry of folder that equals name ignoring case; empty when none does.
    std::string FindNoCase(const std::string& folder, std::string_view name);

    // Where log text goes. Every line ends with "\r\n".
    virtual void AppendLog(std::string_view text) = 0;

    // Runs pending window events; called before every entry the walk reads. Whatever runs here
    // may set m_bStop.
    virtual void PumpEvents() = 0;

    // Fixed names.
    const std::string m_strRootSubpath;   // "cvs/root"
    const std::string m_strRootFileName;  // "root"
    const std::string m_strTempPrefix;    // ".#."
    const std::string m_strCvsDirName;    // "cvs"

    std::vector<std::string> m_operations;
    int m_nOperation = 0;
    int m_nStep = 0;
    int m_nNextCtrlId = 3000;
    std::string m_strCurrentRoot;
    std::string m_strNewRoot;
    std::string m_strFolder;
    int m_nDone = 0;
    int m_nSkipped = 0;
    int m_nErrors = 0;
    bool m_bStop = true;
    std::string m_strTitle;

protected:
    std::unique_ptr<Disk> m_ownDisk;
    Disk* m_pDisk;
};

// Letter-case-blind comparison of ASCII letters; other bytes compare exactly.
bool EqualNoCase(std::string_view a, std::string_view b);
bool EndsWithNoCase(std::string_view text, std::string_view ending);

// Text-mode conversions: a CR LF pair read becomes a line feed; a line feed written is CR LF.
std::string FromTextMode(std::string raw);
std::string ToTextMode(std::string_view text);

}  // namespace zendra
