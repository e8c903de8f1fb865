// The reader and writer forms of the recipe validation records, compiled here once for every
// file that reads or writes them.
#include "records/recipe_validation.hpp"

namespace kestrum::records {

template struct RecordForms<model::RecipeValidationIssue>;
template struct RecordForms<model::RecipeValidationResult>;
template struct RecordForms<model::RecipeExecutionPreviewStep>;
template struct RecordForms<model::RecipeExecutionPreview>;

}  // namespace kestrum::records
