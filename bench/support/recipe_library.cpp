// The recipe library fixture, written with the program's own document writer.
#include "recipe_library.hpp"

#include <cstdio>
#include <fstream>

#include "domain/library/normalize_recipe_draft.hpp"
#include "domain/support/valid_documents.hpp"
#include "records/document.hpp"
#include "records/recipe.hpp"

namespace kestrum::bench {
namespace {

namespace fs = std::filesystem;

// Relies on valid_tool having set a Search ROI. The three rectangles start at x 100, 220 and 340
// and are 110 wide, so they leave 10 pixels between them.
model::AutoMeasurementTool tool(int k) {
  model::AutoMeasurementTool t = testing::valid_tool("tool-" + std::to_string(k), "search-" + std::to_string(k));
  t.name = "Gap " + std::to_string(k);
  t.height_tolerance = t.width_tolerance;
  t.search_roi->rect = {static_cast<std::uint32_t>(100 + 120 * k), 300, 110, 60};
  return t;
}

// The name differs for each `n`, while the descriptions repeat after seven recipes.
model::RecipeDraft panel_draft(int n) {
  model::RecipeDraft draft = testing::valid_recipe_draft();
  draft.inspection.reference.reset();
  draft.name = "Bracket " + std::to_string(n);
  draft.description = "Bracket housing, line " + std::to_string(n % 7);
  draft.inspection.rois.clear();
  for (int k = 0; k < 4; ++k) {
    // ROIs start at x 20, 170, 320 and 470. Only the first has the last field set, and it is the
    // one the alignment names below.
    draft.inspection.rois.push_back({"roi-" + std::to_string(k),
                                     "Hole " + std::to_string(k),
                                     {static_cast<std::uint32_t>(20 + 150 * k), 40, 90, 90},
                                     k == 0});
  }
  draft.inspection.alignment.alignment_roi_id = "roi-0";
  using G = model::ManualMeasurementGeometry;
  draft.manual_measurement.measurements = {{"measurement-1", "Length", G{G::Line{{1, 2}, {300, 200}}}},
                                           {"measurement-2", "Box", G{G::Rectangle{{10, 10, 100, 50}}}}};
  draft.auto_measurement.tools = {tool(0), tool(1), tool(2)};
  draft.auto_measurement.selected_tool_id = "tool-0";
  // Normalised after the last edit, so the saved file holds the normalised form of everything set
  // above.
  return *domain::normalize_recipe_draft(draft);
}

}  // namespace

// Ids start at 100000, so they keep six digits and sort in the order written for up to 900,000
// recipes. Folder names depend on the index alone, so a second call on the same root overwrites
// the earlier files. With a count of zero nothing is written and both ids stay empty.
RecipeLibraryFiles write_recipe_library(const fs::path& root, int count) {
  RecipeLibraryFiles written;
  for (int n = 0; n < count; ++n) {
    model::RecipeDocument recipe{1,
                                 "recipe-" + std::to_string(100000 + n),
                                 1,
                                 1700000000000u + n,
                                 1700000000000u + n,
                                 "1.0.4",
                                 panel_draft(n)};
    char folder[32];
    std::snprintf(folder, sizeof folder, "Bracket_%04d", n);
    fs::create_directories(root / folder);
    const std::string text = *records::document_file_text(recipe);
    std::ofstream(root / folder / "recipe.json", std::ios::binary) << text;
    written.files.push_back(root / folder / "recipe.json");
    written.file_bytes = text.size();
    if (n == 0) written.first_id = recipe.recipe_id;
    written.last_id = recipe.recipe_id;
  }
  return written;
}

}  // namespace kestrum::bench
