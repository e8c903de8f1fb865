// The import steps both libraries share, with what differs handed in: the document's words,
// how its reference is reached and its content checked, where the id already lives in the
// library (the library copy's file, or none) and how a new document is written.
#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "application/library/import_document_file.hpp"
#include "application/references/reference_mirror.hpp"
#include "records/document.hpp"

namespace kestrum::application {

// Runs one import in a fixed order for either document type, with the differences passed in as the
// functions of ImportSteps and two callables. import_document checks the chosen path, reads the
// file and asks locate for a library file. A new document is then resolved, validated, restored
// and written, while a known one is compared and answered from the library's copy. The helpers
// each wrap one step and turn its failure into a code that starts with the library's word, keeping
// the inner message. The first failure ends the import, so each step can rely on those before it.
template <class Document>
struct ImportSteps {
  // Held by reference, so the kind must outlive the steps; the namespace-level kRecipeLibrary and
  // kProjectLibrary do.
  const LibraryKind& kind;
  std::expected<Document, model::CommandError> (*read)(platform::FileSystem&, const Path&);
  // Gives a mutable reference into the document itself, so what the reference steps change there
  // is what gets compared, validated and written later.
  std::optional<model::ReferenceAsset>& (*reference)(Document&);
  std::expected<void, model::CommandError> (*validate)(const Document&);
};

// Keeps the rule's message but replaces its code, so a recipe that breaks any rule ends as
// "recipe_content_invalid".
template <class Document>
std::expected<void, model::CommandError> check_imported_content(const ImportSteps<Document>& steps,
                                                               const Document& document) {
  if (auto valid = steps.validate(document); !valid) {
    return std::unexpected(model::CommandError{steps.kind.code("_content_invalid"), std::move(valid.error().message)});
  }
  return {};
}

// The folder must be the one the document was read from: the chosen file's folder for the chosen
// document, the library folder for the library's copy.
template <class Document>
std::expected<void, model::CommandError> resolve_imported_reference(const LibraryFiles& files,
                                                                   const ImportSteps<Document>& steps,
                                                                   Document& document, const Path& folder) {
  auto resolved = resolve_reference_copy(files.ports, steps.reference(document), folder, files.references_root);
  if (!resolved) {
    return std::unexpected(
        model::CommandError{steps.kind.code("_reference_identity_failed"), std::move(resolved.error().message)});
  }
  return {};
}

// Needs the same pairing of document and folder as the resolve step, but fails under a code of its
// own, so a caller can tell the two apart.
template <class Document>
std::expected<void, model::CommandError> restore_imported_reference(const LibraryFiles& files,
                                                                   const ImportSteps<Document>& steps,
                                                                   Document& document, const Path& folder) {
  auto restored =
      restore_reference_from_portable(files.ports, steps.reference(document), folder, files.references_root);
  if (!restored) {
    return std::unexpected(
        model::CommandError{steps.kind.code("_reference_restore_failed"), std::move(restored.error().message)});
  }
  return {};
}

// `locate(document)`: the library copy's file, or none when the id is new to the library.
// `write_new(document)`: writes a new document into the library.
template <class Document, class Locate, class WriteNew>
std::expected<Document, model::CommandError> import_document(const LibraryFiles& files,
                                                            const ImportSteps<Document>& steps, std::string_view path,
                                                            Locate locate, WriteNew write_new) {
  platform::FileSystem& fs = files.file_system();
  auto chosen = check_chosen_file(fs, steps.kind, path);
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  auto document = steps.read(fs, chosen->file);
  if (!document) return document;
  // The lookup needs the document already read, because the id comes from its content and not from
  // the chosen path.
  std::expected<std::optional<Path>, model::CommandError> library_file = locate(*document);
  if (!library_file) return std::unexpected(std::move(library_file.error()));

  if (!*library_file) {
    // The reference check may fill in a legacy reference's identity; the document is written with it.
    if (auto done = resolve_imported_reference(files, steps, *document, chosen->folder); !done) {
      return std::unexpected(done.error());
    }
    // The content is checked after the reference is resolved and before the restore and the write,
    // so a refused document never reaches the library.
    if (auto done = check_imported_content(steps, *document); !done) return std::unexpected(done.error());
    if (auto done = restore_imported_reference(files, steps, *document, chosen->folder); !done) {
      return std::unexpected(done.error());
    }
    if (auto done = write_new(*document); !done) return std::unexpected(done.error());
    return document;
  }

  // For a library file root/p1/project.json this is root/p1, the folder the copy's reference steps
  // work in.
  const Path folder = (*library_file)->parent_path();
  auto library_copy = steps.read(fs, **library_file);
  if (!library_copy) return library_copy;
  // When the user picked the library's own file there is nothing to compare. A path that cannot be
  // resolved counts as another file and so takes the stricter way through the comparison.
  if (!same_file(fs, chosen->file, **library_file)) {
    if (auto done = resolve_imported_reference(files, steps, *document, chosen->folder); !done) {
      return std::unexpected(done.error());
    }
    // Both sides are resolved before they are compared, so an identity filled in on one side only
    // does not make equal content look like a conflict.
    if (auto done = resolve_imported_reference(files, steps, *library_copy, folder); !done) {
      return std::unexpected(done.error());
    }
    if (!records::same_document(*document, *library_copy)) {
      const std::string noun(steps.kind.noun());
      return std::unexpected(model::CommandError{steps.kind.code("_import_conflict"),
                                                noun + " '" + document->draft.name +
                                                    "' already exists in the KESTRUM Studio library. The existing " +
                                                    noun + " was left unchanged."});
    }
  }
  // Nothing is written: the library's copy is checked and repaired where it is, and answered.
  auto& reference = steps.reference(*library_copy);
  // This also runs when the chosen file is the library's own and the resolve steps above were
  // skipped. It comes before the content check and the restore, which then see the reference as
  // recovery left it.
  if (auto recovered = recover_reference_mirrors(files.ports, reference, folder, files.references_root); !recovered) {
    return std::unexpected(
        model::CommandError{steps.kind.code("_reference_identity_failed"), std::move(recovered.error().message)});
  }
  if (auto done = check_imported_content(steps, *library_copy); !done) return std::unexpected(done.error());
  if (auto done = restore_imported_reference(files, steps, *library_copy, folder); !done) {
    return std::unexpected(done.error());
  }
  return library_copy;
}

}  // namespace kestrum::application
