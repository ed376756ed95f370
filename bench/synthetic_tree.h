// A synthetic CVS working copy of the size of a ports tree, for the benchmarks.
#pragma once

#include <string>

namespace zendra::bench {

struct TreeShape {
    int categories = 100;
    int packagesPerCategory = 200;  // 20,000 packages, about 420,000 entries
};

inline const std::string kOldRoot = ":pserver:anoncvs@anoncvs.example.org:/cvs";
inline const std::string kNewRoot = ":ext:builder@cvs.example.net:/home/ncvs";

// Builds the tree under dir (which must not exist). Every package holds CVS/{Root,Repository,
// Entries}, four files, and files/ and patches/ with their own CVS/ and one file each; every
// 20th package holds ".#.cvsignore.1.2", ".#." and ".#Makefile.1.3"; every 50th Root file ends in
// CR LF, the others in LF. Returns the number of entries made.
long MakeTree(const std::string& dir, const TreeShape& shape);

// Puts back the temporary files that a cleanup removed.
void RestoreTemporaries(const std::string& dir, const TreeShape& shape);

// Builds a chain of depth nested folders "d" under dir, each with one temporary file and a
// CVS/Root. Returns the number of entries made.
long MakeDeepTree(const std::string& dir, int depth);

}  // namespace zendra::bench
