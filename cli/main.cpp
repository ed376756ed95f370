// zendra-cvs: the working-copy operations of the CVS tools from the command line.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "cli_run.h"
#include "completion.h"
#include "job.h"
#include "platform.h"
#include "zendra_version.h"

namespace {

using zendra::cli::Command;
using zendra::cli::Options;

// The program's description, shown at the top of its --help.
constexpr char kDescription[] =
    "Changes the CVSROOT recorded in the CVS/Root files of a CVS working copy, or deletes its\n"
    "temporary files (names beginning with \".#.\"), on the engine of the ZendraDUZozova wizard;\n"
    "lists the roots a tree holds.";

// What the program as a whole, and each command, says after its options.
constexpr char kFooter[] =
    "Run 'zendra-cvs COMMAND --help' for what a command prints and takes.\n"
    "Exit status: 0 all went well, 1 some file (or the log) failed,\n"
    "2 usage or validation error, 130 stopped by SIGINT or SIGTERM.\n"
    "See zendra-cvs(1) for the whole story.";

// The root command's footer lists no status 130, unlike the footers of the other commands.
constexpr char kRootFooter[] =
    "Exit status: 0 the root was printed, 1 it could not be written, 2 usage or validation "
    "error.\n"
    "See zendra-cvs(1) for the whole story.";

constexpr char kRootsFooter[] =
    "Output: one line per distinct root: the number of Root files holding it, a tab, the root,\n"
    "a tab, one of those files (the first in byte order); most held first. \"Error: PATH: "
    "REASON\"\n"
    "for a Root or folder that could not be read.\n"
    "Exit status: 0 every Root was read, 1 some Root or folder failed, 2 usage or validation\n"
    "error, 130 stopped by SIGINT or SIGTERM.\n"
    "See zendra-cvs(1) for the whole story.";

// Help for --json on set-root and clean through AddRunOptions; root and roots each give their own.
constexpr char kJsonHelp[] =
    "Write JSON Lines on standard output instead: one object per file (its kind, path, verdict "
    "and reason), then one with the counts and the exit status (zendra-cvs(1), JSON OUTPUT)";

// What a run's help says after its options: its own output, then what both runs share.
constexpr char kSetRootOutput[] =
    "Output: one line per Root file rewritten or failed: \"Modified: PATH\",\n"
    "\"Error: PATH: REASON\", and with -v \"Skipped: PATH\" and \"Unchanged: PATH\" (a Root that\n"
    "holds NEWROOT already, which is not written); then the summary in the wizard's words\n"
    "(\"Finished.\", the counts); a dry run ends with \"Dry run: nothing was changed.\"\n";

constexpr char kCleanOutput[] =
    "Output: one line per temporary file (or merge backup) deleted or failed:\n"
    "\"Deleted: PATH\", \"Error: PATH: REASON\"; a merge backup kept because its file is still\n"
    "in conflict: \"Kept: PATH: REASON\"; then the summary in the wizard's words\n"
    "(\"Finished.\", the counts); a dry run ends with \"Dry run: nothing was changed.\"\n";

constexpr char kRunFooter[] =
    "A path shows its backslashes and control characters escaped, so that it stays on its line\n"
    "and two paths never look alike. When standard error is a terminal, a progress line is\n"
    "shown there, erased at the end.\n"
    "SIGINT or SIGTERM stops the run as the wizard's Stop does: no folder is entered after it,\n"
    "the summary is printed, \"Stopped.\" in the place of \"Finished.\"; a second one ends\n"
    "the program at once.\n"
    "Exit status: 0 every file acted on succeeded, 1 some file (or the log) failed,\n"
    "2 usage or validation error, 130 stopped by SIGINT or SIGTERM.\n"
    "See zendra-cvs(1) for the whole story.";

// Shared by roots, set-root and clean. A value outside 1 to kMaxJobs fails the parse, which Main
// turns into status 2, and no -j gives kDefaultJobs.
void AddJobsOption(CLI::App& command, Options& options) {
    command
        .add_option("-j,--jobs", options.jobs,
                    "Keep up to N requests to the file system in flight (folders listed, Root "
                    "files read, changes made ahead, on N threads), for a working copy on a "
                    "network file system; 1 does one thing at a time. What is printed and "
                    "logged is the same whatever N")
        ->type_name("N")
        ->check(CLI::Range(1, zendra::kMaxJobs))
        ->default_val(zendra::kDefaultJobs);
}

// The options of the commands that run over a tree; -v, with what it adds, where a run passes
// over files it does not tell of otherwise.
void AddRunOptions(CLI::App& command, Options& options, const char* verboseHelp) {
    // Kept as an Option so that the exclusions below can name it.
    CLI::Option* json = command.add_flag("--json", options.json, kJsonHelp);
    command.add_flag("-n,--dry-run", options.dryRun,
                     "Change nothing: list what the run would do, the errors it can foresee "
                     "included");
    CLI::Option* quiet = command.add_flag(
        "-q,--quiet", options.quiet, "Print only the Error lines: no summary, no progress line");
    // --quiet with --json is a usage error, as is --quiet or --json together with --verbose.
    quiet->excludes(json);
    // -v exists only where the caller passes help text for it; both callers here pass some.
    if (verboseHelp) {
        CLI::Option* verbose = command.add_flag("-v,--verbose", options.verbose, verboseHelp);
        quiet->excludes(verbose);
        verbose->excludes(json);
    }
    command
        .add_option("--log", options.log,
                    "Write the wizard's log of the run to FILE (created or emptied), as its log "
                    "pane holds it, with the system's line ends")
        ->type_name("FILE");
    AddJobsOption(command, options);
}

// The first word of the command line that is not an option names the command; one that names
// none is told as such (the parser would only say that a command is missing). Its exit status
// then.
std::optional<int> RefuseUnknownCommand(CLI::App& app, int argc, char** argv) {
    // argv[0] is the program, so the scan starts at 1.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Any word of two characters or more that begins with '-' is an option and skipped, so a
        // lone "-" counts as a word.
        if (word.size() > 1 && word[0] == '-') {
            // Words after "--" are not looked at, and the parser judges them.
            if (word == "--") break;
            continue;
        }
        // check_name also accepts a command's aliases. For zendra-cvs cleen, no command matches
        // and the message names 'cleen'.
        for (const CLI::App* command : app.get_subcommands({}))
            if (command->check_name(word)) return std::nullopt;
        std::fprintf(stderr,
                     "zendra-cvs: unknown command '%s'\nRun 'zendra-cvs --help' for more "
                     "information.\n",
                     word.c_str());
        return zendra::cli::kExitUsage;
    }
    // With no command word at all, the parser's own "missing command" error stands.
    return std::nullopt;
}

// Builds the parser, then either prints a completion script or refuses an unknown command, or
// parses and hands the filled Options to RunCommand. Each path returns its exit status.
int Main(int argc, char** argv) {
    Options options;
    CLI::App app(kDescription, "zendra-cvs");
    app.set_version_flag("--version", std::string("zendra-cvs ") + zendra::kVersion,
                         "Print the version and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");
    // Exactly one command per run, so the fields of options that the commands share are filled by
    // one command only.
    app.require_subcommand(1);
    // ForThisSystem leaves the text as it is on POSIX; on Windows it rewrites the signal names and
    // the manual's place.
    app.footer(zendra::cli::ForThisSystem(kFooter));
    // Shapes the message that app.exit prints for a parse error: prefixed with the program name
    // and pointing to --help.
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return std::string("zendra-cvs: ") + error.what() +
               "\nRun 'zendra-cvs --help' for more information.\n";
    });

    CLI::App* root = app.add_subcommand(
        "root", "Print DIR's own CVSROOT: the first line of DIR/CVS/Root, trimmed");
    root->footer(zendra::cli::ForThisSystem(kRootFooter));
    root->add_flag("--json", options.json,
                   "Write the root as JSON Lines: an object with the folder and its root, then "
                   "one with the exit status (zendra-cvs(1), JSON OUTPUT)");
    // root takes exactly one DIR into the same folders vector that the other commands fill with
    // one or more.
    root->add_option("DIR", options.folders, "The working copy")->required()->expected(1);
    // Runs only when this command was parsed, recording which one RunCommand must run.
    root->callback([&] { options.command = Command::kRoot; });

    CLI::App* roots = app.add_subcommand(
        "roots",
        "List the roots the Root files in each DIR's tree hold (any folder, a checkout or not), "
        "with how many Root files hold each and one of them");
    roots->footer(zendra::cli::ForThisSystem(kRootsFooter));
    roots->add_flag("--json", options.json,
                    "Write JSON Lines instead: one object per distinct root (the root, the "
                    "count, one path), then one with the counts and the exit status "
                    "(zendra-cvs(1), JSON OUTPUT)");
    AddJobsOption(*roots, options);
    roots->add_option("DIR", options.folders, "The folders whose trees are walked")->required();
    roots->callback([&] { options.command = Command::kRoots; });

    CLI::App* setRoot = app.add_subcommand(
        "set-root",
        "Change the CVSROOT: every Root file in DIR's tree whose first line is DIR's own root is "
        "rewritten to NEWROOT, DIR's own Root last; one holding NEWROOT already is left as it is");
    // The run's own output text comes first, then the footer shared with clean, translated as a
    // whole.
    setRoot->footer(zendra::cli::ForThisSystem(std::string(kSetRootOutput) + kRunFooter));
    setRoot
        ->add_option("--from", options.from,
                     "Rewrite the Root files whose first line is OLD, with or without its line "
                     "end, instead of those holding DIR's own root; DIR then need not hold a "
                     "CVS/Root. Given more than once, a Root holding any of them is rewritten")
        ->type_name("OLD")
        ->allow_extra_args(false);
    AddRunOptions(*setRoot, options,
                  "Also print the Root files left as they were (\"Skipped: PATH\", \"Unchanged: "
                  "PATH\")");
    // Positionals fill in the order they are added: the first word goes to NEWROOT, and every
    // later one to DIR.
    setRoot
        ->add_option("NEWROOT", options.newRoot,
                     "The new CVSROOT, written without a line end; white space around it is "
                     "dropped")
        ->required();
    setRoot
        ->add_option("DIR", options.folders,
                     "The top of the working copy; several are changed in one run, one after "
                     "the other, each compared with its own root unless --from is given")
        ->required();
    setRoot->callback([&] { options.command = Command::kSetRoot; });

    CLI::App* clean = app.add_subcommand(
        "clean", "Delete the temporary files (names beginning with \".#.\") in DIR's tree");
    clean->footer(zendra::cli::ForThisSystem(std::string(kCleanOutput) + kRunFooter));
    AddRunOptions(*clean, options,
                  "Also print the symbolic links named like temporary files, which are kept "
                  "(\"Kept: PATH: Is a symbolic link\")");
    clean->add_flag("--merge-backups", options.mergeBackups,
                    "Also delete the merge backups \".#NAME.REV\" that cvs update leaves, NAME "
                    "being a file the folder's CVS/Entries lists and REV a revision");
    clean->add_option("DIR", options.folders, "The top of the tree; several are cleaned in one run")
        ->required();
    clean->callback([&] { options.command = Command::kClean; });

    // The completion scripts, for the build: not an option of the table, which they are made from.
    if (argc == 3 && argv[1] == zendra::cli::kPrintCompletion) {
        // The script is built from app, so it offers the options and commands defined above.
        const std::string script = zendra::cli::CompletionScript(app, argv[2]);
        // An empty script means the shell named in argv[2] is not known, which is a usage error.
        if (script.empty()) {
            std::fprintf(stderr, "zendra-cvs: no completion for the shell '%s'\n", argv[2]);
            return zendra::cli::kExitUsage;
        }
        std::fputs(script.c_str(), stdout);
        // A failed write may show only at the flush, and it turns into status 1.
        return std::fflush(stdout) == 0 ? zendra::cli::kExitSuccess : zendra::cli::kExitFailed;
    }
    // Runs before parsing, so a misspelt command gets its own message and status 2.
    if (std::optional<int> status = RefuseUnknownCommand(app, argc, argv)) return *status;
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {  // --help, --version
        // app.exit prints the help or version and returns its status, which is 0.
        return app.exit(done);
    } catch (const CLI::ParseError& error) {
        // Prints the message shaped by failure_message. Its return is dropped so that every parse
        // error exits with kExitUsage.
        app.exit(error);
        return zendra::cli::kExitUsage;
    }
    // Parsing succeeded, so the chosen command's callback has set options.command.
    return zendra::cli::RunCommand(options);
}

}  // namespace

int main(int argc, char** argv) {
    // Set up before anything is printed, so that the Windows console shows even the first line in
    // UTF-8.
    zendra::cli::SetUpConsole();
    try {
        return Main(argc, argv);
    } catch (const std::exception& error) {  // out of memory, say
        std::fprintf(stderr, "zendra-cvs: %s\n", error.what());
        // An exception that escapes Main ends the run with status 1 after one line on standard
        // error.
        return zendra::cli::kExitFailed;
    }
}
