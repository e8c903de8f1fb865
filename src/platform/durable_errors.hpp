// The error values of the durable file and directory operations. Every code starts with the
// caller's kind ("batch_ledger_replace_failed"), so each caller's failures carry their own codes.
#pragma once

#include <string_view>

#include "model/command_error.hpp"
#include "platform/file_system.hpp"

namespace kestrum::platform {

using model::CommandError;

// The four reasons a commit or a recovery ends "{kind}_commit_uncertain".
inline constexpr std::string_view kReasonCanonicalFailedBackupUnconfirmed =
    "Canonical publication failed and the recovery backup directory entry is not confirmed durable.";
inline constexpr std::string_view kReasonNeitherConfirmed =
    "Neither the canonical name nor its recovery backup has a confirmed durable directory entry.";
inline constexpr std::string_view kReasonRecoveryUnconfirmed =
    "Recovery republished the canonical name, but its directory entry is not confirmed durable.";
inline constexpr std::string_view kReasonLegacyRecoveryUnconfirmed =
    "Legacy recovery republished the canonical name, but its directory entry is not confirmed durable.";

// The display form of a path inside messages.
std::string display_path(const Path& path);

// "{kind}_replace_failed": "Unable to {step} '{path}': {error}", recoverable.
CommandError io_step_error(std::string_view kind, std::string_view step, const Path& path,
                           const IoError& error);
// "{kind}_commit_uncertain": "The durable commit outcome for '{path}' is uncertain. {reason} …".
CommandError durable_commit_outcome_error(std::string_view kind, const Path& path, std::string_view reason);
// "{kind}_commit_recovery_pending": the new content is durable in the recovery backup only.
CommandError commit_recovery_pending_error(std::string_view kind, const Path& path);
// "{kind}_path_invalid": "Output '{path}' has no parent directory.", not recoverable.
CommandError output_path_invalid_error(std::string_view kind, const Path& path);
// "{kind}_recovery_invalid": "Durable replacement backup '{backup}' is not a regular file."
CommandError recovery_invalid_error(std::string_view kind, const Path& backup);
// "{kind}_path_invalid": "Durable directory '{path}' has no existing ancestor.", not recoverable.
CommandError directory_no_ancestor_error(std::string_view kind, const Path& path);
// "{kind}_directory_invalid": "Durable directory path '{path}' is not a directory."
CommandError directory_invalid_error(std::string_view kind, const Path& path);

// True for a commit whose outcome is still open: the code ends with "_commit_uncertain" or
// "_commit_recovery_pending" (the batch code tells these from ordinary failures).
bool is_unresolved_commit_code(std::string_view code);

}  // namespace kestrum::platform
