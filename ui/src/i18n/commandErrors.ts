// Turns a failed command into the English text the operator reads. Library codes of recipes and
// projects get fixed guidance; everything else shows the core's own message or a plain text.
const unexpected = "An unexpected application error occurred.";

const libraryEndings: readonly { endings: readonly string[]; text: string }[] = [
  { endings: ["_not_found"], text: "{kind} file was not found. Reload the library or choose the file again." },
  {
    endings: ["_json_invalid", "_content_invalid"],
    text: "{kind} file is damaged or invalid. Choose another saved file or contact support.",
  },
  {
    endings: ["_schema_unsupported"],
    text: "{kind} was made with a newer version. Update KESTRUM Studio before opening it.",
  },
  {
    endings: ["_read_failed", "_list_failed"],
    text: "{kind} files could not be read. Check file access and disk availability, then retry.",
  },
  {
    endings: ["_list_entry_invalid"],
    text: "{kind} library contains an unreadable file. Other saved files were not changed; contact support for recovery.",
  },
  { endings: ["_revision_conflict"], text: "{kind} was changed elsewhere. Reload it before saving again." },
  {
    endings: ["_reference_mirror_failed", "_reference_restore_failed"],
    text: "{kind} image files could not be prepared safely. Reload the library and contact support if the saved setup is missing.",
  },
  {
    endings: ["_write_failed", "_replace_failed", "_directory_failed"],
    text: "{kind} could not be saved safely. Check file access and disk space, then reload the library before retrying.",
  },
];

export function commandErrorCode(error: unknown): string | null {
  if (typeof error === "object" && error !== null && typeof (error as { code?: unknown }).code === "string") {
    return (error as { code: string }).code;
  }
  return null;
}

function commandErrorMessage(error: unknown): string | null {
  if (typeof error === "object" && error !== null && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return null;
}

export function mapCommandError(error: unknown): string {
  const code = commandErrorCode(error);
  if (code !== null) {
    const kind = code.startsWith("project_") ? "Project" : code.startsWith("recipe_") ? "Recipe" : null;
    if (kind) {
      const row = libraryEndings.find((r) => r.endings.some((e) => code.endsWith(e)));
      if (row) return row.text.replace("{kind}", kind);
    }
  }
  if (typeof error === "string") return error;
  return commandErrorMessage(error) ?? unexpected;
}

export function isBatchBindingError(error: unknown): boolean {
  const code = commandErrorCode(error);
  return code === "workflow_operation_batch_binding_conflict" || code === "workflow_operation_batch_binding_unknown";
}

export function isOutcomeAmbiguousError(error: unknown): boolean {
  return commandErrorCode(error) === "workflow_operation_outcome_ambiguous";
}

export function isAlreadyReconciledError(error: unknown): boolean {
  return commandErrorCode(error) === "workflow_operation_already_reconciled";
}
