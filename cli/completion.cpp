/*
 * Turns the CLI11 option table into completion scripts for three shells. ReadAll reads the program
 * and each of its subcommands into a CommandWords. Each option becomes an OptionWords holding its
 * names, whether it takes a value and what that value is completed with. Positionals are kept in
 * their order, with a note of whether the last one repeats. Bash, Zsh and Fish each render that
 * same list, and all three rely on its first entry being the program itself under an empty name.
 * CompletionScript picks the renderer by the shell's name.
 */
#include "completion.h"

#include <CLI/CLI.hpp>

#include <vector>

namespace zendra::cli {
namespace {

// What a word of the command line is completed with.
enum class Value {
    kNone,    // nothing: a root, a number
    kFile,    // a file name (FILE)
    kFolder,  // a folder name (DIR)
};

// Only the exact type names "FILE" and "DIR" choose files or folders, and any other name, such as
// "N", completes with nothing. Read also passes a positional's own name here, so a positional
// named DIR completes folders.
Value ValueOf(const std::string& typeName) {
    if (typeName == "FILE") return Value::kFile;
    if (typeName == "DIR") return Value::kFolder;
    return Value::kNone;
}

struct OptionWords {
    std::vector<std::string> shortNames, longNames;  // "-n", "--dry-run"
    bool takesValue = false;
    std::string typeName;  // what the value is called: FILE, N
    Value value = Value::kNone;
    std::string description;
};

struct CommandWords {
    std::string name;  // empty for the program itself
    std::string description;
    std::vector<OptionWords> options;
    std::vector<Value> positionals;  // in their order
    bool lastRepeats = false;        // the last positional takes any number of words
};

// The first sentence of a description, on one line.
std::string Short(std::string text) {
    // Line breaks become blanks first, so that a sentence ending just before a line break is still
    // found by ". ". For example, "Cleans roots.\nKeeps backups." becomes "Cleans roots". A text
    // with no ". " only loses a final dot, and an empty text stays empty.
    for (char& c : text)
        if (c == '\n') c = ' ';
    const size_t stop = text.find(". ");
    if (stop != std::string::npos) text.resize(stop);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

CommandWords Read(const CLI::App& app, const std::string& name) {
    CommandWords command{name, Short(app.get_description()), {}, {}, false};
    for (const CLI::Option* option : app.get_options()) {
        // An option that is not nonpositional is a positional, and its place in get_options gives
        // its place among the arguments.
        if (!option->nonpositional()) {
            command.positionals.push_back(ValueOf(option->get_name()));
            // Each positional overwrites this, so only the last positional decides whether the
            // last argument repeats.
            command.lastRepeats = option->get_expected_max() > 1;
            continue;
        }
        OptionWords words;
        for (const std::string& s : option->get_snames())
            words.shortNames.push_back("-" + s);
        for (const std::string& l : option->get_lnames())
            words.longNames.push_back("--" + l);
        // A flag expects no value, so a maximum of 0 marks it. Value is looked up only for options
        // that take a value, so a flag never completes files.
        words.takesValue = option->get_expected_max() > 0;
        words.typeName = option->get_type_name();
        words.value = words.takesValue ? ValueOf(words.typeName) : Value::kNone;
        words.description = Short(option->get_description());
        command.options.push_back(std::move(words));
    }
    return command;
}

std::vector<CommandWords> ReadAll(const CLI::App& app) {
    // The program goes first, under an empty name, because Zsh uses commands.front() as the
    // program and both Zsh and Fish count subcommands from index 1. The empty filter makes
    // get_subcommands return every subcommand.
    std::vector<CommandWords> commands = {Read(app, "")};
    for (const CLI::App* sub : app.get_subcommands({}))
        commands.push_back(Read(*sub, sub->get_name()));
    return commands;
}

// Words joined by single blanks; an empty list gives an empty string.
std::string Join(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// Short names come before long ones, as in the order "-n --dry-run".
std::vector<std::string> AllNames(const OptionWords& option) {
    std::vector<std::string> names = option.shortNames;
    names.insert(names.end(), option.longNames.begin(), option.longNames.end());
    return names;
}

// Text in single quotes for a POSIX shell.
std::string Quoted(std::string_view text) {
    // A quote inside the text closes the quoted string, adds an escaped quote and opens the string
    // again. For example, it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// The fixed part of the bash completion: the words bash hands it, joined again.
constexpr const char* kBashHead =
    R"bash(# bash completion for zendra-cvs, made from its option table by
# zendra-cvs --print-completion bash
#
# A root holds colons and often an at sign (:pserver:me@host:/cvs), at which bash splits the
# words it hands a completion (COMP_WORDBREAKS). The words are joined again where no blank parts
# them, by bash-completion's _init_completion -n :@ where bash-completion is loaded, by
# _zendra_cvs_words otherwise; what is offered for such a word then loses what bash keeps of it
# before its last colon or at sign (_zendra_cvs_trim).

# words, cword, cur and prev from COMP_WORDS, COMP_LINE and COMP_POINT, up to the word of the
# cursor: a word of colons and at signs alone is joined to the words beside it that no blank
# parts from it.
_zendra_cvs_words() {
    local breaks=${COMP_WORDBREAKS//[^:@]/} line=${COMP_LINE:0:COMP_POINT}
    local word rest i lone glued=0
    words=()
    for ((i = 0; i <= COMP_CWORD && i < ${#COMP_WORDS[@]}; i++)); do
        word=${COMP_WORDS[i]}
        rest=${line#"${line%%[![:space:]]*}"}
        lone=0
        if [[ -n $breaks && -n $word && $word != *[!$breaks]* ]]; then lone=1; fi
        if ((i > 1 && (lone || glued))) && [[ ${#rest} == "${#line}" ]]; then
            words[-1]+=$word
        else
            words+=("$word")
        fi
        glued=$lone
        line=${rest:${#word}}
    done
    cword=$((${#words[@]} - 1))
    cur=${words[cword]}
    prev=${words[cword-1]}
}

# What bash keeps of the word before its last colon or at sign, taken from each offer.
_zendra_cvs_trim() {
    local breaks=${COMP_WORDBREAKS//[^:@]/} kept i
    [[ -n $breaks && $cur == *[$breaks]* ]] || return 0
    kept=${cur%"${cur##*[$breaks]}"}
    for i in "${!COMPREPLY[@]}"; do
        COMPREPLY[i]=${COMPREPLY[i]#"$kept"}
    done
}

_zendra_cvs() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion -n :@ || return
    else
        _zendra_cvs_words
    fi
    COMPREPLY=()
    _zendra_cvs_offer
    _zendra_cvs_trim
}

)bash";

// Emits _zendra_cvs_offer, which takes the first word after the program that does not start with a
// dash as the command. It then picks that command's case, where the shell variables list its
// options, its valued, file and folder options, and its positionals.
std::string Bash(const std::vector<CommandWords>& commands) {
    std::string out = std::string(kBashHead) +
                      "# COMPREPLY for the word cur of words, the cword-th.\n"
                      "_zendra_cvs_offer() {\n"
                      "    local command='' at=0 i\n"
                      "    for ((i = 1; i < cword; i++)); do\n"
                      "        case ${words[i]} in\n"
                      "        -*) ;;\n"
                      "        *) command=${words[i]} at=$i; break ;;\n"
                      "        esac\n"
                      "    done\n"
                      "    local options='' files='' folders='' valued='' positionals='' repeats=''\n"
                      "    case $command in\n";
    // The subcommand names, offered for the program's own words.
    std::vector<std::string> names;
    for (const CommandWords& command : commands) {
        if (!command.name.empty()) names.push_back(command.name);
    }
    for (const CommandWords& command : commands) {
        std::vector<std::string> options, files, folders, valued, positionals;
        for (const OptionWords& option : command.options) {
            for (const std::string& name : AllNames(option)) {
                options.push_back(name);
                if (option.takesValue) valued.push_back(name);
                if (option.value == Value::kFile) files.push_back(name);
                if (option.value == Value::kFolder) folders.push_back(name);
            }
        }
        for (const Value value : command.positionals)
            positionals.push_back(value == Value::kFolder ? "folder"
                                  : value == Value::kFile ? "file"
                                                          : "word");
        // The program's case label is '', which matches when no command word has been seen yet.
        out += "    " + (command.name.empty() ? std::string("''") : command.name) + ")\n";
        out += "        options=" + Quoted(Join(options)) + "\n";
        if (command.name.empty()) {
            // Only at the program level does a word not starting with a dash complete to the
            // subcommand names, and the case returns before reaching the positional logic.
            out += "        if [[ $cur != -* ]]; then\n";
            out +=
                "            COMPREPLY=($(compgen -W " + Quoted(Join(names)) + " -- \"$cur\"))\n";
            out += "            return\n";
            out += "        fi\n";
        }
        out += "        files=" + Quoted(Join(files)) + " folders=" + Quoted(Join(folders)) +
               " valued=" + Quoted(Join(valued)) + "\n";
        out += "        positionals=" + Quoted(Join(positionals)) +
               (command.lastRepeats ? " repeats=1" : "") + "\n";
        out += "        ;;\n";
    }
    // In the script's tail, lists are matched with blanks around both sides, so that prev "-n"
    // matches the entry "-n" only and not "-nx". Positionals are counted by skipping dashed words
    // and any word that follows a valued option. With positionals "folder" and repeats=1, a third
    // argument gives count 2, which is brought back to 0, so folders are offered.
    out +=
        "    *) return ;;\n"
        "    esac\n"
        "    # The value of an option.\n"
        "    if [[ \" $valued \" == *\" $prev \"* ]]; then\n"
        "        if [[ \" $files \" == *\" $prev \"* ]]; then\n"
        "            compopt -o filenames 2>/dev/null\n"
        "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
        "        elif [[ \" $folders \" == *\" $prev \"* ]]; then\n"
        "            compopt -o filenames 2>/dev/null\n"
        "            mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
        "        else\n"
        "            COMPREPLY=()\n"
        "        fi\n"
        "        return\n"
        "    fi\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    # Which argument this word is: the words before it that are neither options nor\n"
        "    # their values.\n"
        "    local count=0\n"
        "    for ((i = at + 1; i < cword; i++)); do\n"
        "        case ${words[i]} in\n"
        "        -*) ;;\n"
        "        *) [[ \" $valued \" == *\" ${words[i-1]} \"* ]] || ((count++)) ;;\n"
        "        esac\n"
        "    done\n"
        "    local kinds=($positionals)\n"
        "    # The last argument of a command that takes several of it stands for all those "
        "after.\n"
        "    if [[ $repeats ]] && ((count >= ${#kinds[@]})); then count=$((${#kinds[@]} - 1)); fi\n"
        "    case ${kinds[count]} in\n"
        "    folder)\n"
        "        compopt -o filenames 2>/dev/null\n"
        "        mapfile -t COMPREPLY < <(compgen -d -- \"$cur\") ;;\n"
        "    file)\n"
        "        compopt -o filenames 2>/dev/null\n"
        "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\") ;;\n"
        "    *) COMPREPLY=() ;;\n"
        "    esac\n"
        "}\n"
        "complete -F _zendra_cvs zendra-cvs\n";
    return out;
}

// A description for zsh's _arguments and _describe, inside single quotes: no brackets nor colons.
std::string ZshText(std::string text) {
    // The description goes inside _arguments' [ ] and its specs are split at colons. Brackets
    // therefore become parentheses and colons become commas, so "root [a:b]" becomes "root (a,b)".
    for (char& c : text) {
        if (c == '[') c = '(';
        if (c == ']') c = ')';
        if (c == ':') c = ',';
    }
    // Inside single quotes, a quote is closed, escaped and opened again.
    std::string quoted;
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted;
}

// A single blank action means, to _arguments, an argument with nothing to offer.
std::string ZshAction(Value value) {
    switch (value) {
        case Value::kFile:
            return "_files";
        case Value::kFolder:
            return "_files -/";
        case Value::kNone:
            break;
    }
    return " ";
}

std::string ZshSpecs(const CommandWords& command, const std::string& indent) {
    std::string out;
    for (const OptionWords& option : command.options) {
        const std::vector<std::string> names = AllNames(option);
        std::string spec = "'";
        // With several names, the parenthesised list makes each name exclude the others. The brace
        // expansion repeats the spec once per name, for example '(-n
        // --dry-run)'{-n,--dry-run}'[Dry run]'.
        if (names.size() > 1)
            spec = "'(" + Join(names) + ")'{" + [&] {
                std::string list;
                for (const std::string& name : names)
                    list += (list.empty() ? "" : ",") + name;
                return list;
            }() + "}'";
        else
            spec += names.front();
        spec += "[" + ZshText(option.description) + "]";
        // A valued option adds ":TYPE:action", where the type name serves as the message shown for
        // its value.
        if (option.takesValue)
            spec += ":" + ZshText(option.typeName) + ":" + ZshAction(option.value);
        out += indent + spec + "' \\\n";
    }
    // Positionals are numbered from 1, and a last one that repeats is written as '*' so that it
    // covers every argument after the others.
    int index = 1;
    for (size_t i = 0; i < command.positionals.size(); ++i) {
        const Value value = command.positionals[i];
        const bool repeats = command.lastRepeats && i + 1 == command.positionals.size();
        out += indent + "'" + (repeats ? std::string("*") : std::to_string(index++)) +
               ":argument:" + ZshAction(value) + "' \\\n";
    }
    return out;
}

std::string Zsh(const std::vector<CommandWords>& commands) {
    std::string out =
        "#compdef zendra-cvs\n"
        "# zsh completion for zendra-cvs, made from its option table by\n"
        "# zendra-cvs --print-completion zsh\n"
        "_zendra-cvs() {\n"
        "    local curcontext=$curcontext state line\n"
        "    _arguments -C \\\n";
    // Only the program's own options are given here, before the subcommand word.
    out += ZshSpecs(commands.front(), "        ");
    // '1:command:->command' sets state for the subcommand word. With '*::' the words are narrowed
    // to those after it, so $line[1] is the subcommand and its nested _arguments sees that
    // subcommand's words alone.
    out +=
        "        '1:command:->command' \\\n"
        "        '*::argument:->argument'\n"
        "    case $state in\n"
        "    command)\n"
        "        local -a commands=(\n";
    for (size_t i = 1; i < commands.size(); ++i)
        out += "            '" + commands[i].name + ":" + ZshText(commands[i].description) + "'\n";
    out +=
        "        )\n"
        "        _describe command commands ;;\n"
        "    argument)\n"
        "        case $line[1] in\n";
    for (size_t i = 1; i < commands.size(); ++i) {
        out += "        " + commands[i].name + ")\n            _arguments \\\n";
        out += ZshSpecs(commands[i], "                ");
        out += "                ;;\n";
    }
    out +=
        "        esac ;;\n"
        "    esac\n"
        "}\n"
        "_zendra-cvs \"$@\"\n";
    return out;
}

std::string Fish(const std::vector<CommandWords>& commands) {
    // "-f" turns off the default of offering files, so files are offered only where a line below
    // asks for them.
    std::string out =
        "# fish completion for zendra-cvs, made from its option table by\n"
        "# zendra-cvs --print-completion fish\n"
        "complete -c zendra-cvs -f\n";
    std::vector<std::string> names;
    for (size_t i = 1; i < commands.size(); ++i)
        names.push_back(commands[i].name);
    for (const CommandWords& command : commands) {
        // Program options apply only before any subcommand is seen, and a subcommand's options
        // apply only after its name.
        const std::string when =
            command.name.empty() ? "-n __fish_use_subcommand"
                                 : "-n " + Quoted("__fish_seen_subcommand_from " + command.name);
        if (!command.name.empty())
            out += "complete -c zendra-cvs -n __fish_use_subcommand -a " + command.name + " -d " +
                   Quoted(command.description) + "\n";
        for (const OptionWords& option : command.options) {
            std::string line = "complete -c zendra-cvs " + when;
            for (const std::string& name : option.shortNames)
                line += " -s " + name.substr(1);
            for (const std::string& name : option.longNames)
                line += " -l " + name.substr(2);
            // "-r -F" requires a value and offers files. "-x" requires a value and offers no
            // files, so a folder option lists directories only, and another valued option offers
            // nothing.
            if (option.value == Value::kFile) line += " -r -F";
            if (option.value == Value::kFolder) line += " -x -a '(__fish_complete_directories)'";
            if (option.value == Value::kNone && option.takesValue) line += " -x";
            out += line + " -d " + Quoted(option.description) + "\n";
        }
        // Fish lines carry no position, so every listed kind is offered for any argument of the
        // command. A positional that completes with nothing adds no line.
        for (const Value value : command.positionals) {
            if (value == Value::kFolder)
                out += "complete -c zendra-cvs " + when + " -a '(__fish_complete_directories)'\n";
            if (value == Value::kFile) out += "complete -c zendra-cvs " + when + " -F\n";
        }
    }
    return out;
}

}  // namespace

std::string CompletionScript(const CLI::App& app, std::string_view shell) {
    // The table is read again on each call, and a shell other than the three named ones gets an
    // empty script.
    const std::vector<CommandWords> commands = ReadAll(app);
    if (shell == "bash") return Bash(commands);
    if (shell == "zsh") return Zsh(commands);
    if (shell == "fish") return Fish(commands);
    return {};
}

}  // namespace zendra::cli
