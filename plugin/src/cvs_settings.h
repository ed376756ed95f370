// The CVS provider's settings: defaults, checks and persistence.
#pragma once

#include <QString>

#include <optional>

#include "settings_rules.h"

class QSettings;

namespace zendra::scc {

// Where the cvs program is assumed to live when it is not found on PATH.
inline constexpr const char* kFallbackCvsProgram = "/usr/bin/cvs";

struct CvsSettings {
    QString cvsProgram;                     // absolute path of the cvs executable
    QString cvsRoot;                        // default repository; empty means none
    int compression = kDefaultCompression;  // gzip level passed as -z, 0 = off
    bool readOnlyCheckout = false;          // check out with cvs -r

    bool operator==(const CvsSettings&) const = default;
};

// Values used when nothing has been stored yet: cvs found on PATH (else
// /usr/bin/cvs) and CVSROOT from the environment when it is set.
CvsSettings defaultSettings();

// Each check returns a message for the user describing what is wrong, or
// nothing when the value may be stored.
std::optional<QString> checkCvsProgram(const QString& path);
std::optional<QString> checkCvsRoot(const QString& root);
std::optional<QString> checkCompression(int level);

// Reads the stored settings. A value that is missing or that fails its check
// is replaced by its default, so the result is always usable.
CvsSettings loadSettings(QSettings& store);

// Writes all values and flushes them. Returns false when the store could not
// be written. The caller is expected to have checked the values.
bool saveSettings(QSettings& store, const CvsSettings& settings);

}  // namespace zendra::scc
