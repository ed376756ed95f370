// What the tests share: temporary trees, a file-system layer that orders listings and fails on
// demand, the lines of a log, and runs as an unprivileged user.
#pragma once

#include "as_user.h"
#include "log_lines.h"
#include "temp_tree.h"
#include "test_disk.h"
