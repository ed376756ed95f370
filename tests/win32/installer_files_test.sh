#!/usr/bin/env bash
# The Windows installer read on the build machine, without running it: its tables (msitools'
# msiinfo) and the programs it carries (unpacked by msiextract, read by objdump). For the 32-bit
# package this is the whole test, as nothing 32-bit runs here.
#
#   installer_files_test.sh MSI x64|x86 SYMBOLS_DIR [plugin32]
#
# Every program is stripped of its debug information and names its symbols file, which lies in
# SYMBOLS_DIR with that information; is built for the package's machine; imports from Windows'
# own DLLs alone; the plug-in library exports ZendraSccProperties by that name. The tables add
# the program folder to the system's PATH (the Environment table and its two actions), replace
# an earlier version and refuse an earlier one over a later one (Upgrade, LaunchCondition), and
# hold the "CVS tools…" verb on folders. With plugin32, the 64-bit package also carries the 32-bit
# plug-in library, as a 32-bit component in the 32-bit Program Files.
set -uo pipefail
msi=$1 arch=$2 symbols=$3 plugin32=${4:-}
objdump=x86_64-w64-mingw32-objdump  # reads pei-i386 too
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && msiextract "$msi" >/dev/null) || fail "msiextract $msi"

# The DLLs every Windows has; nothing else may be imported.
# frontend.exe imports the plug-in library beside it, as its host programs do.
system_dlls='^(advapi32|comctl32|comdlg32|gdi32|kernel32|msvcrt|ole32|oleaut32|shell32|shlwapi|user32|version|userenv)\.dll$'
case $arch in
x64) format=pei-x86-64 program_files=ProgramFiles64Folder component_bits=256 ;;
x86) format=pei-i386 program_files=ProgramFilesFolder component_bits=0 ;;
*) echo "usage: $0 MSI x64|x86 SYMBOLS_DIR [plugin32]" >&2 && exit 2 ;;
esac

# check_program FILE NAME FORMAT: stripped, its symbols beside the build, the machine, the imports.
check_program() {
    local file=$1 name=$2 want=$3
    local sections
    sections=$("$objdump" -h "$file") || {
        fail "$name: not readable by objdump"
        return
    }
    grep -q "file format $want" <<<"$sections" || fail "$name: not $want: $(grep 'file format' <<<"$sections")"
    ! grep -q ' \.debug_' <<<"$sections" || fail "$name: ships debug sections"
    grep -q ' \.gnu_debuglink' <<<"$sections" || fail "$name: names no symbols file"
    "$objdump" -h "$symbols/$name.debug" 2>/dev/null | grep -q ' \.debug_info' ||
        fail "$name: no debug information in $symbols/$name.debug"
    local dll
    while read -r dll; do
        [[ ${dll,,} =~ $system_dlls ]] || [ "$name/$dll" = frontend.exe/ZendraVAVUVI.dll ] || fail "$name: imports $dll, not one of Windows' own DLLs"
    done < <("$objdump" -p "$file" | sed -n 's/^\tDLL Name: //p')
    if [ "$name" = ZendraVAVUVI.dll ] || [ "$name" = ZendraVAVUVI32.dll ]; then
        local exported
        exported=$("$objdump" -p "$file" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[ *[0-9]*\] //p')
        [ "$exported" = ZendraSccProperties ] ||
            fail "$name: exports \"$exported\", not ZendraSccProperties alone by that name"
    fi
}

# The files by the names the package gives them: the four programs in the program folder; the
# 32-bit plug-in in its own folder (told apart by its machine).
found=0
while IFS= read -r -d '' file; do
    name=$(basename "$file")
    case $name in
    ZendraDUZozova.exe | frontend.exe | zendra-cvs.exe)
        check_program "$file" "$name" "$format"
        found=$((found + 1))
        ;;
    ZendraVAVUVI.dll)
        if "$objdump" -f "$file" | grep -q "file format $format"; then
            check_program "$file" "$name" "$format"
            found=$((found + 1))
        else
            check_program "$file" ZendraVAVUVI32.dll pei-i386
            [ -n "$plugin32" ] && [ "$arch" = x64 ] || fail "a second ZendraVAVUVI.dll: $file"
            found32=1
        fi
        ;;
    esac
done < <(find "$work" -type f -print0)
[ "$found" -eq 4 ] || fail "$found of the four programs in the package"
if [ -n "$plugin32" ]; then [ -n "${found32:-}" ] || fail "no 32-bit ZendraVAVUVI.dll in the package"; fi

# table NAME: the table's rows, tab-separated, without its three header lines.
table() { msiinfo export "$msi" "$1" 2>/dev/null | tail -n +4 | tr -d '\r'; }

table Environment | grep -qxF "$(printf 'Path\t=-*Path\t[~];[INSTALLDIR]\tCli')" ||
    fail "no Environment row that appends the program folder to the system's PATH"
for action in WriteEnvironmentStrings RemoveEnvironmentStrings FindRelatedProducts RemoveExistingProducts; do
    table InstallExecuteSequence | grep -q "^$action	" || fail "InstallExecuteSequence lacks $action"
done
upgrade_code='{024C265A-6462-4160-9941-A490CD44B972}'
[ "$(table Upgrade | grep -c "^$upgrade_code	")" -eq 2 ] ||
    fail "the Upgrade table does not both replace earlier versions and detect later ones"
table LaunchCondition | grep -q '^NOT WIX_DOWNGRADE_DETECTED	A later version of Zendra CVS tools is already installed' ||
    fail "no refusal of this version over a later one"
table Registry | grep -q "	2	Software\\\\Classes\\\\Directory\\\\shell\\\\ZendraCvsTools		CVS tools…	Wizard$" ||
    fail "no \"CVS tools…\" verb on folders"
table Registry | grep -qF "$(printf '\t2\tSoftware\\Classes\\Directory\\shell\\ZendraCvsTools\\command\t\t"[INSTALLDIR]ZendraDUZozova.exe" "%%1"\tWizard')" ||
    fail "the folder verb's command does not start the wizard with the folder"
table Directory | grep -q "^INSTALLDIR	$program_files	" || fail "the program folder is not under $program_files"
for component in Wizard Frontend Plugin Cli; do
    table Component | grep -q "^$component	{[0-9A-F-]*}	INSTALLDIR	$component_bits	" ||
        fail "component $component is not a $arch one in the program folder"
done
if [ -n "$plugin32" ]; then
    table Component | grep -q "^Plugin32	{[0-9A-F-]*}	INSTALLDIR32	0	" ||
        fail "no 32-bit component Plugin32 in its own folder"
    table Directory | grep -q "^INSTALLDIR32	ProgramFilesFolder	" ||
        fail "the 32-bit plug-in's folder is not under the 32-bit Program Files"
    table File | grep -q "^ZendraVAVUVI32.dll	Plugin32	ZendraVAVUVI.dll	" ||
        fail "the File table does not name the 32-bit ZendraVAVUVI.dll"
fi

[ "$status" -eq 0 ] && echo "$msi: tables and programs as they should be ($arch${plugin32:+, with the 32-bit plug-in})"
exit "$status"
