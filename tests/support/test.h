// What the tests share: temporary trees, Root lines read by their path, a file-system layer that
// orders listings and fails on demand, a file system in memory, the lines of a log, runs as an
// unprivileged user, programs run as child processes (with their output read as they run, on a pipe
// or a terminal), the dynamic symbols of a built binary, and readers of installed files.
#pragma once

#include "log_lines.h"
#include "root_lines.h"
#include "temp_tree.h"
#include "test_disk.h"
#include "virtual_disk.h"

#ifndef _WIN32  // users, processes, binaries and installed files as POSIX has them
#include "as_user.h"
#include "child_process.h"
#include "dynamic_symbols.h"
#include "installed_files.h"
#include "run_program.h"
#endif
