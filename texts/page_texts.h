// The texts of the wizard's pages: the labels and buttons they show ("&" before a mnemonic), and
// what a screen reader calls each control and says of it. The pages' tables
// (wizard/core/wizard_pages.h) place them; both faces show them as they stand here.
#pragma once

namespace zendra::page_texts {

// Choosing the operation and the folder.
inline constexpr char kOperationName[] = "Operation";
inline constexpr char kOperationHelp[] = "The maintenance operation to run on the working copy";
inline constexpr char kDescriptionName[] = "Operation description";
inline constexpr char kDescriptionHelp[] = "What the chosen operation does";
inline constexpr char kFolderLabel[] = "Choose root &folder managed by CVS for processing.";
inline constexpr char kFolderLabelName[] = "Choose root folder managed by CVS for processing.";
inline constexpr char kFolderName[] = "Root folder";
inline constexpr char kFolderHelp[] = "The top folder of the CVS working copy to process";
inline constexpr char kBrowse[] = "Browse";
inline constexpr char kBrowseHelp[] = "Choose the root folder in a folder picker";

// The new root of a change of CVSROOT.
inline constexpr char kCurrentRootLabel[] = "&Current CVSROOT: ";
inline constexpr char kCurrentRootName[] = "Current CVSROOT";
inline constexpr char kCurrentRootHelp[] =
    "The repository address that the working copy records now";
inline constexpr char kNewRootLabel[] = "Ne&w CVSROOT: ";
inline constexpr char kNewRootName[] = "New CVSROOT";
inline constexpr char kNewRootHelp[] = "The repository address to record in its place";

// The run of an operation.
inline constexpr char kLogName[] = "Log";
inline constexpr char kLogHelp[] =
    "What the operation does: a line for each folder examined and each file acted on";
inline constexpr char kStop[] = "Stop";
inline constexpr char kStopHelp[] = "Stop the running operation";

}  // namespace zendra::page_texts
