// zendra-cvs's bash completion as bash runs it: its function handed the words bash makes of a
// command line under its COMP_WORDBREAKS, with bash-completion loaded and without; and an
// interactive bash on a terminal that completes a line at a Tab. A root holds colons and an at
// sign, at which bash splits words.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "test.h"

namespace zendra::test {
namespace {

const std::string kProgram = ZENDRA_CVS_PATH;
const std::string kBashCompletion = "/usr/share/bash-completion/bash_completion";

// bash's COMP_WORDBREAKS, and what is left of it once bash-completion is loaded, which turns host
// completion off and with it the at sign.
const std::string kBashBreaks = " \t\n\"'@><=;|&(:";
const std::string kBashCompletionBreaks = " \t\n\"'><=;|&(:";

// The words bash hands a completion for line (no quotes in it) under breaks: blanks part the
// words, and a run of the other break characters is a word of its own. With a blank at the end,
// the last word is empty.
std::vector<std::string> BashWords(const std::string& line, const std::string& breaks) {
    std::vector<std::string> words(1);
    bool lastBreaks = false;
    for (const char c : line) {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!words.back().empty()) words.emplace_back();
            continue;
        }
        const bool isBreak = breaks.find(c) != std::string::npos;
        if (!words.back().empty() && isBreak != lastBreaks) words.emplace_back();
        words.back() += c;
        lastBreaks = isBreak;
    }
    return words;
}

// What the completion offers for line with the cursor at its end, bash-completion loaded or not:
// the words, one per line, sorted.
std::string Completed(const std::string& folder, const std::string& line, bool bashCompletion) {
    std::string words;
    for (const std::string& word :
         BashWords(line, bashCompletion ? kBashCompletionBreaks : kBashBreaks))
        words += word + "\n";
    const std::string script =
        (bashCompletion ? "source " + kBashCompletion + " && " : std::string()) +
        "[[ $COMP_WORDBREAKS == \"$BREAKS\" ]]"
        " && source " ZENDRA_BASH_COMPLETION
        " && complete -p zendra-cvs >/dev/null"
        " && mapfile -t COMP_WORDS < <(printf %s \"$WORDS\")"
        " && COMP_LINE=$LINE COMP_POINT=${#LINE} COMP_CWORD=$((${#COMP_WORDS[@]} - 1))"
        " && _zendra_cvs && printf '%s\\n' \"${COMPREPLY[@]}\" | sort";
    ProgramOptions options;
    options.workDir = folder;
    options.environment = std::vector<std::string>{
        "PATH=/usr/bin:/bin", "LC_ALL=C", "LINE=" + line, "WORDS=" + words,
        "BREAKS=" + (bashCompletion ? kBashCompletionBreaks : kBashBreaks)};
    const ProgramResult run = RunProgram({"/bin/bash", "--norc", "-c", script}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out == "\n" ? "" : run.out;
}

std::set<std::string> Named(const std::string& text) {
    std::set<std::string> names;
    static const std::regex option(R"((^|[\s\[|(,])(--?[a-z][a-z-]*))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[2]);
    return names;
}

TEST(BashCompletion, OffersTheCommandsOptionsAndFoldersOfTheOptionTable) {
    TempDir dir;
    MakeDirs(dir / "wc1");
    MakeDirs(dir / "wc2");
    MakeDirs(dir / "c:d");
    WriteFile(dir / "wc.log", "x");
    const struct Case {
        std::string line, offered;
    } cases[] = {
        {"zendra-cvs ", "clean\nroot\nroots\nset-root\n"},
        {"zendra-cvs s", "set-root\n"},
        {"zendra-cvs -", "--help\n--version\n-h\n"},
        {"zendra-cvs clean --m", "--merge-backups\n"},
        {"zendra-cvs clean -",
         "--dry-run\n--help\n--jobs\n--json\n--log\n--merge-backups\n--quiet\n--verbose\n-h\n"
         "-j\n-n\n-q\n-v\n"},
        {"zendra-cvs set-root --",
         "--dry-run\n--from\n--help\n--jobs\n--json\n--log\n--quiet\n"
         "--verbose\n"},
        {"zendra-cvs root -", "--help\n--json\n-h\n"},
        // DIR takes folders only; NEWROOT, -j and --from nothing; --log a file.
        {"zendra-cvs clean w", "wc1\nwc2\n"},
        {"zendra-cvs clean -n --log x.log w", "wc1\nwc2\n"},
        {"zendra-cvs set-root ", ""},
        {"zendra-cvs set-root --from /old /new w", "wc1\nwc2\n"},
        // Every DIR after the first too.
        {"zendra-cvs set-root /new wc1 w", "wc1\nwc2\n"},
        {"zendra-cvs clean wc1 wc2 w", "wc1\nwc2\n"},
        {"zendra-cvs roots -j 4 wc1 w", "wc1\nwc2\n"},
        {"zendra-cvs clean -j ", ""},
        {"zendra-cvs clean --log w", "wc.log\nwc1\nwc2\n"},
        {"zendra-cvs move w", ""},
        // Roots with colons and at signs are one word each: the folder after them is DIR.
        {"zendra-cvs set-root :pserver:u@h:/cvs w", "wc1\nwc2\n"},
        {"zendra-cvs set-root -n :ext:me@h:/cvs w", "wc1\nwc2\n"},
        {"zendra-cvs set-root :pserver:u@h:/cvs ", "c:d\nwc1\nwc2\n"},
        {"zendra-cvs set-root --from :ext:me@old:2401/cvs :pserver:u@h:/cvs w", "wc1\nwc2\n"},
        {"zendra-cvs set-root --from :local:/a :local:/b -j 2 w", "wc1\nwc2\n"},
        // The root itself and --from's value: nothing to offer.
        {"zendra-cvs set-root :pserver:u@h:/c", ""},
        {"zendra-cvs set-root --from :pserver:u@h:", ""},
        // A folder with a colon: bash keeps what comes before it, the offer is the rest.
        {"zendra-cvs clean c:", "d\n"},
        {"zendra-cvs set-root :local:/cvs c:d", "d\n"},
    };
    for (const bool bashCompletion : {false, true}) {
        SCOPED_TRACE(bashCompletion ? "with bash-completion" : "without bash-completion");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line);
            EXPECT_EQ(Completed(dir.path(), c.line, bashCompletion), c.offered);
        }

        // Every option of every command's help is offered, and nothing else: the completion is
        // made from the same table.
        for (const std::string command : {"root", "set-root", "clean", "roots"}) {
            SCOPED_TRACE(command);
            const std::string help = RunProgram({kProgram, command, "--help"}).out;
            const std::vector<std::string> offered =
                SplitLines(Completed(dir.path(), "zendra-cvs " + command + " -", bashCompletion));
            EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), Named(help));
        }
    }
}

// An interactive bash on a terminal (script(1)), the line typed, Tab and Enter pressed: the
// arguments the completed line hands zendra-cvs, a shell function here that writes them.
std::vector<std::string> CompletedAtTab(const std::string& folder, const std::string& line,
                                        bool bashCompletion) {
    const std::string args = folder + "/../args";
    std::remove(args.c_str());
    const std::string input =
        (bashCompletion ? "source " + kBashCompletion + "\n" : std::string()) +
        "source " ZENDRA_BASH_COMPLETION
        "\n"
        "zendra-cvs() { printf '%s\\n' \"$@\" >\"$ARGS\"; }\n" +
        line + "\t\nexit\n";
    ProgramOptions options;
    options.workDir = folder;
    options.environment = std::vector<std::string>{
        "PATH=/usr/bin:/bin", "LC_ALL=C",           "TERM=dumb",    "INPUTRC=/dev/null",
        "HOME=" + folder,     "HISTFILE=/dev/null", "ARGS=" + args, "INPUT=" + input};
    const ProgramResult run = RunProgram(
        {"/bin/sh", "-c",
         "printf %s \"$INPUT\" | script -qec '/bin/bash --norc --noprofile -i' /dev/null"},
        options);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return SplitLines(ReadFile(args));
}

TEST(BashCompletion, CompletesTheFolderAfterARootAtATab) {
    TempDir top;
    const std::string dir = top / "cwd";
    MakeDirs(dir + "/work");
    MakeDirs(dir + "/c:d");
    WriteFile(dir + "/worklog", "x");
    const struct Case {
        std::string line;
        std::vector<std::string> args;
    } cases[] = {
        {"zendra-cvs set-root :pserver:u@h:/cvs w", {"set-root", ":pserver:u@h:/cvs", "work/"}},
        {"zendra-cvs set-root --from :ext:me@old:2401/cvs -n :pserver:u@h:/cvs w",
         {"set-root", "--from", ":ext:me@old:2401/cvs", "-n", ":pserver:u@h:/cvs", "work/"}},
        // bash looks for a folder by the part of the word it replaced ("d"), and so ends the
        // word with a blank, not with a slash.
        {"zendra-cvs clean c:", {"clean", "c:d"}},
    };
    for (const bool bashCompletion : {false, true}) {
        SCOPED_TRACE(bashCompletion ? "with bash-completion" : "without bash-completion");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line);
            EXPECT_EQ(CompletedAtTab(dir, c.line, bashCompletion), c.args);
        }
    }
}

}  // namespace
}  // namespace zendra::test
