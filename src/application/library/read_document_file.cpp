// A path that does not exist (ENOENT, or ENOTDIR for a file standing where a folder should)
// is "not found"; a folder given as the file is a read failure.
#include "application/library/read_document_file.hpp"

#include <cerrno>

#include "records/project.hpp"
#include "records/recipe.hpp"

namespace kestrum::application {
namespace {

// The shared body of the two file readers. The kind supplies the error codes and the noun, and its
// document part goes to the parser, so a new library needs only another wrapper.
template <class Document>
std::expected<Document, model::CommandError> read_document_file(platform::FileSystem& file_system, const Path& path,
                                                               const LibraryKind& kind) {
  auto bytes = file_system.read_file(path);
  if (!bytes) {
    // For example, "a.json/b" where "a.json" is a plain file fails with ENOTDIR and is reported as
    // not found, while EACCES falls through to the read failure and keeps the system error.
    if (bytes.error().code == ENOENT || bytes.error().code == ENOTDIR) {
      return std::unexpected(model::CommandError{
          kind.code("_not_found"), std::string(kind.noun()) + " file '" + shown(path) + "' does not exist."});
    }
    return std::unexpected(step_error(kind.code("_read_failed"), "open", path, bytes.error()));
  }
  return records::read_document_text<Document>(*bytes, kind.document, shown(path));
}

}  // namespace

// The template argument and the kind must name the same document type. Both kinds share one C++
// type, so the compiler would accept a mismatched pair.
std::expected<model::RecipeDocument, model::CommandError> read_recipe_file(platform::FileSystem& file_system,
                                                                          const Path& path) {
  return read_document_file<model::RecipeDocument>(file_system, path, kRecipeLibrary);
}

// Opens no file itself: the path only names the source in error messages.
std::expected<model::RecipeDocument, model::CommandError> read_recipe_text(std::string_view text, const Path& path) {
  return records::read_document_text<model::RecipeDocument>(text, kRecipeLibrary.document, shown(path));
}

std::expected<model::ProjectDocument, model::CommandError> read_project_file(platform::FileSystem& file_system,
                                                                            const Path& path) {
  return read_document_file<model::ProjectDocument>(file_system, path, kProjectLibrary);
}

std::expected<model::ProjectDocument, model::CommandError> read_project_text(std::string_view text, const Path& path) {
  return records::read_document_text<model::ProjectDocument>(text, kProjectLibrary.document, shown(path));
}

}  // namespace kestrum::application
