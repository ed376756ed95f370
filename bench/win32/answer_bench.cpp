// How long ZendraDUZozova.exe's window takes to answer while a run goes on. Makes a working copy
// of many packages, starts the wizard as a process of its own, starts a change of CVSROOT and then
// a cleanup over the tree through window messages, and meanwhile sends the window WM_NULL and
// WM_GETTEXT from this process every few milliseconds (SendMessageTimeoutA, which waits for the
// window's thread to answer). Prints, for each run, its time, the number of messages, and the
// median, 99th percentile and longest wait for an answer; and the longest time between two
// answers, which holds the sleep between messages too.
//
//   answer_bench [--packages N] [--interval MS] [--folder DIR] [--wizard PATH]
//
// The tree is made in DIR (default: the temporary folder) and removed at the end.
// Runs under Wine (cmake/wine-run.sh, with a display) or on Windows.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFolderEdit = 3002, kNewRootEdit = 3006, kNext = 1007, kStop = 1009;
constexpr int kOperationCombo = 1004;
const char kOldRoot[] = ":pserver:anoncvs@anoncvs.example.org:/cvs\n";
const char kNewRoot[] = ":ext:builder@cvs.example.net:/home/ncvs";

void Fail(const std::string& what) {
    std::fprintf(stderr, "answer_bench: %s (error %lu)\n", what.c_str(), GetLastError());
    std::exit(1);
}

void Dir(const std::string& path) {
    if (!CreateDirectoryA(path.c_str(), nullptr)) Fail("cannot make " + path);
}

void File(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE ||
        !WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        Fail("cannot write " + path);
    }
    CloseHandle(file);
}

// A working copy: categories of 100 packages, each with CVS\{Root,Repository,Entries} and two
// files; every 20th package holds a temporary file. Returns the number of entries.
long MakeTree(const std::string& top, int packages) {
    long entries = 0;
    Dir(top);
    Dir(top + "\\CVS");
    File(top + "\\CVS\\Root", kOldRoot);
    entries += 2;
    for (int i = 0; i < packages; ++i) {
        const std::string category = top + "\\cat" + std::to_string(i / 100);
        if (i % 100 == 0) {
            Dir(category);
            Dir(category + "\\CVS");
            File(category + "\\CVS\\Root", kOldRoot);
            entries += 3;
        }
        const std::string pkg = category + "\\pkg" + std::to_string(i);
        Dir(pkg);
        Dir(pkg + "\\CVS");
        File(pkg + "\\CVS\\Root", kOldRoot);
        File(pkg + "\\CVS\\Repository", "ports/pkg" + std::to_string(i) + "\n");
        File(pkg + "\\CVS\\Entries", "/Makefile/1.3/Mon Jan  1 00:00:00 2024//\nD\n");
        File(pkg + "\\Makefile", "all:\n");
        File(pkg + "\\distinfo", "SHA256 x\n");
        entries += 7;
        if (i % 20 == 0) {
            File(pkg + "\\.#.Makefile.1.3", "old\n");
            ++entries;
        }
    }
    return entries;
}

void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            const std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
}

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

struct EnumSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK MatchWizard(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<EnumSearch*>(data);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    char caption[64] = {};
    GetWindowTextA(window, caption, sizeof caption);
    if (processId == search->processId && IsWindowVisible(window) &&
        std::strcmp(caption, "ZendraDUZozova") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Waits (bounded) until found() gives a window.
template <typename Find>
HWND Await(Find found, const char* what, DWORD timeoutMs = 60000) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = found()) return window;
        if (GetTickCount() - start > timeoutMs) Fail(std::string("no ") + what);
        Sleep(10);
    }
}

void Press(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void SetText(HWND dialog, int id, const std::string& text) {
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

struct Figures {
    double runMs = 0;
    std::vector<double> waits;  // from each message sent to its answer
    double longestGap = 0;      // between two answers
    double longestAt = 0;       // when the longest wait began, from the run's start
    int unanswered = 0;         // no answer within 5 s
    // The same messages sent to a window of this process on a thread of its own that does
    // nothing else, and the longest time of the rest of a turn (finding the Stop button, the
    // sleep): where these are long too, the whole of Wine waits (its server), not the wizard.
    double controlLongest = 0;
    double otherLongest = 0;
};

// A window of this process, on a thread of its own, that only answers.
HWND StartControlWindow() {
    static HWND window = nullptr;
    HANDLE made = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread([made] {
        window = CreateWindowExA(0, "STATIC", "control", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 nullptr, nullptr);
        SetEvent(made);
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
    }).detach();
    WaitForSingleObject(made, INFINITE);
    CloseHandle(made);
    return window;
}

// Sends the window a message every interval ms until the run's Stop button is gone.
Figures Probe(HWND dialog, int intervalMs) {
    static const HWND control = StartControlWindow();
    Figures figures;
    const double start = Now();
    double lastAnswer = start;
    double turn = start;
    for (int i = 0; GetDlgItem(dialog, kStop) != nullptr; ++i) {
        DWORD_PTR ignored = 0;
        const double controlSent = Now();
        SendMessageTimeoutA(control, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
        figures.controlLongest = std::max(figures.controlLongest, Now() - controlSent);
        char caption[64];
        DWORD_PTR result = 0;
        const double sent = Now();
        const LRESULT answered =
            i % 2 == 0 ? SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result)
                       : SendMessageTimeoutA(dialog, WM_GETTEXT, sizeof caption,
                                             reinterpret_cast<LPARAM>(caption), SMTO_NORMAL, 5000,
                                             &result);
        const double back = Now();
        if (answered == 0) {
            ++figures.unanswered;
        } else {
            if (figures.waits.empty() ||
                back - sent > *std::max_element(figures.waits.begin(), figures.waits.end()))
                figures.longestAt = sent - start;
            figures.waits.push_back(back - sent);
            figures.longestGap = std::max(figures.longestGap, back - lastAnswer);
            lastAnswer = back;
        }
        Sleep(DWORD(intervalMs));
        const double end = Now();
        figures.otherLongest = std::max(figures.otherLongest, end - turn - (back - sent));
        turn = end;
    }
    figures.runMs = Now() - start;
    return figures;
}

void Print(const char* run, Figures figures) {
    std::sort(figures.waits.begin(), figures.waits.end());
    const auto at = [&](double fraction) {
        return figures.waits.empty()
                   ? 0.0
                   : figures.waits[std::min(figures.waits.size() - 1,
                                            size_t(fraction * double(figures.waits.size())))];
    };
    std::printf(
        "%-16s %8.0f ms  %6zu answers  %3d unanswered  wait median %6.2f ms  p99 %6.2f ms"
        "  longest %7.2f ms (at %.0f ms)  longest gap between answers %7.2f ms\n"
        "%-16s control window: longest wait %7.2f ms; rest of a turn: longest %7.2f ms\n",
        run, figures.runMs, figures.waits.size(), figures.unanswered, at(0.5), at(0.99),
        figures.waits.empty() ? 0.0 : figures.waits.back(), figures.longestAt, figures.longestGap,
        "", figures.controlLongest, figures.otherLongest);
}

class WizardProcess {
public:
    explicit WizardProcess(const std::string& exe) {
        std::string command = "\"" + exe + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process_)) {
            Fail("cannot start " + exe);
        }
        dialog_ = Await(
            [this] {
                EnumSearch search{process_.dwProcessId, nullptr};
                EnumWindows(MatchWizard, reinterpret_cast<LPARAM>(&search));
                return search.found;
            },
            "wizard window");
    }
    ~WizardProcess() {
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    WizardProcess(const WizardProcess&) = delete;
    WizardProcess& operator=(const WizardProcess&) = delete;
    HWND dialog() const { return dialog_; }

private:
    PROCESS_INFORMATION process_ = {};
    HWND dialog_ = nullptr;
};

std::string DefaultWizard() {
    std::string path = ZENDRA_WIZARD_EXE;
    if (path.starts_with("/")) {  // the cross build's path, as Wine's drive Z: shows it
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
}

}  // namespace

int main(int argc, char* argv[]) {
    int packages = 10000, intervalMs = 5;
    std::string wizard = DefaultWizard(), folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--packages" && i + 1 < argc) {
            packages = std::atoi(argv[++i]);
        } else if (arg == "--interval" && i + 1 < argc) {
            intervalMs = std::atoi(argv[++i]);
        } else if (arg == "--folder" && i + 1 < argc) {
            folder = argv[++i];
        } else if (arg == "--wizard" && i + 1 < argc) {
            wizard = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: %s [--packages N] [--interval MS] [--folder DIR] "
                         "[--wizard PATH]\n",
                         argv[0]);
            return 2;
        }
    }
    if (folder.empty()) {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        folder = temp;
    }
    if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
    const std::string base = folder + "zendra-answer-" + std::to_string(GetCurrentProcessId());
    const std::string top = base + "\\wc";
    Dir(base);
    double made = Now();
    const long entries = MakeTree(top, packages);
    made = Now() - made;
    std::printf("tree: %d packages, %ld entries, made in %.0f ms; a message every %d ms\n",
                packages, entries, made, intervalMs);

    {
        WizardProcess process(wizard);
        HWND dialog = process.dialog();
        SetText(dialog, kFolderEdit, top);
        Press(dialog, kNext);
        Await([&] { return GetDlgItem(dialog, kNewRootEdit); }, "Root page");
        SetText(dialog, kNewRootEdit, kNewRoot);
        Press(dialog, kNext);
        Await([&] { return GetDlgItem(dialog, kStop); }, "run");
        Print("change of root", Probe(dialog, intervalMs));
    }
    {
        WizardProcess process(wizard);
        HWND dialog = process.dialog();
        SetText(dialog, kFolderEdit, top);
        SendMessageA(GetDlgItem(dialog, kOperationCombo), CB_SETCURSEL, 1, 0);
        Press(dialog, kNext);
        Await([&] { return GetDlgItem(dialog, kStop); }, "run");
        Print("cleanup", Probe(dialog, intervalMs));
    }
    RemoveTree(base);
    return 0;
}
