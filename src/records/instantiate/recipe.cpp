// The reader and writer forms of the recipe records, compiled here once for every
// file that reads or writes them.
#include "records/recipe.hpp"

namespace kestrum::records {

template struct RecordForms<model::CaptureDefinition>;
template struct RecordForms<model::ManualMeasurementConfiguration>;
template struct RecordForms<model::AutoMeasurementConfiguration>;
template struct RecordForms<model::ReportDefinition>;
template struct RecordForms<model::RecipeDraft>;
template struct RecordForms<model::RecipeDocument>;
template struct RecordForms<model::RecipeSaveRequest>;
template struct RecordForms<model::RecipeSummary>;

}  // namespace kestrum::records
