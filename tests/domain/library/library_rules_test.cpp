// The pure rules of the recipe and project libraries: the id rule, the folder base name of a
// new recipe, the list order, the stored form of a submitted recipe, the automation role, the
// project mode and the list entries.
#include <gtest/gtest.h>

#include <limits>

#include "domain/library/derive_project_mode.hpp"
#include "domain/library/derive_recipe_automation_role.hpp"
#include "domain/library/document_id.hpp"
#include "domain/library/list_order.hpp"
#include "domain/library/normalize_recipe_draft.hpp"
#include "domain/library/recipe_folder_base_name.hpp"
#include "domain/library/summarize_project.hpp"
#include "domain/library/summarize_recipe.hpp"
#include "domain/support/valid_documents.hpp"

namespace kestrum::domain {
namespace {

TEST(DocumentIdRule, AsciiLettersDigitsDashAndUnderscoreUpTo96) {
  // The last id is built with an explicit length of 3, because the plain constructor stops at the
  // NUL and would test just "a", a valid id. The é is a letter but is refused, as its UTF-8 bytes
  // lie outside ASCII.
  const struct {
    std::string id;
    bool valid;
  } cases[] = {
      {"recipe-0123456789abcdef0123456789abcdef", true},
      {"A_z-9", true},
      {std::string(96, 'a'), true},
      {std::string(97, 'a'), false},
      {"", false},
      {"../x", false},
      {"a.b", false},
      {".", false},
      {"a b", false},
      {"a/b", false},
      {"a\\b", false},
      {"caf\u00E9", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_document_id(c.id), c.valid) << c.id;
}

TEST(RecipeFolderBaseName, SafeShortAndNeverADeviceName) {
  std::string wide;  // 80 characters of three bytes each: 240 bytes
  // Of these 80 characters 65 survive, 195 bytes, although 80 ASCII letters are kept. The length
  // in bytes therefore counts as well as the number of characters, and the cut falls between two
  // characters, so none is split.
  for (int i = 0; i < 80; ++i) wide += "\u914D";
  // Runs of unsafe characters, white space and underscores collapse into one underscore, so the "
  // / " between My and Recipe leaves a single one. Some literals are split in two because a \x
  // escape takes in all hex digits that follow: in "\x7Fdel" the d and e would become part of the
  // number. A name with nothing left after trimming becomes Recipe.
  const struct {
    std::string name;
    std::string folder;
  } cases[] = {
      {"  My / Recipe: Rev B  ", "My_Recipe_Rev_B"},
      {"...", "Recipe"},
      {"", "Recipe"},
      {"_._", "Recipe"},
      {"\u3000Bracket\u00A0A\u3000", "Bracket_A"},
      {"a\"b*c<d>e?f\\g|h", "a_b_c_d_e_f_g_h"},
      {"tab\tnew\nline\x7F"
       "del\u0085nel\u009Fend",
       "tab_new_line_del_nel_end"},
      {"keep__one___underscore", "keep_one_underscore"},
      {"._lead and trail_.", "lead_and_trail"},
      {"v1.2.final.", "v1.2.final"},
      {"con", "con_"},
      {"Con.backup", "Con_.backup"},
      {"NUL.tar.gz", "NUL_.tar.gz"},
      {"lpt9", "lpt9_"},
      {"COM10", "COM10"},
      {"COM\u00B9", "COM\u00B9_"},
      {"Lpt\u00B3.x", "Lpt\u00B3_.x"},
      {"CONSOLE", "CONSOLE"},
      {std::string(100, 'a'), std::string(80, 'a')},
      {wide, wide.substr(0, 65 * 3)},
      {std::string(79, 'a') + "._b", std::string(79, 'a')},  // cut at 80, then trimmed of the dot
      {"\xFF"
       "bad",
       "\uFFFD"
       "bad"},
  };
  // A device name is recognised by the part before the first dot, whatever its case, and the
  // underscore goes right after that part: NUL.tar.gz becomes NUL_.tar.gz. COM10 and CONSOLE are
  // longer names and stay as they are, while COM with a superscript digit is treated like a
  // device.
  for (const auto& c : cases) EXPECT_EQ(recipe_folder_base_name(c.name), c.folder) << c.name;
}

TEST(ListOrder, NewestFirstThenNameByBytesStable) {
  struct Entry {
    std::string name;
    std::uint64_t updated_at_ms;
    int listed;
  };
  // The largest 64-bit time has to come first; read as a signed number it would be −1 and end up
  // last. Among the entries at time 5, Alp precedes Alpha as its prefix, and alpha follows both
  // since 'a' (0x61) is above 'A' (0x41).
  std::vector<Entry> entries{{"beta", 5, 0},
                             {"Alpha", 5, 1},
                             {"alpha", 5, 2},
                             {"Alp", 5, 3},
                             {"old", 1, 4},
                             {"new", 9, 5},
                             {"Alpha", 5, 6},
                             {"z", 0, 7},
                             {"\u00C9", 5, 8},
                             {"a", 0, 9},
                             {"max", std::numeric_limits<std::uint64_t>::max(), 10}};
  sort_in_list_order(entries);
  std::vector<int> order;
  for (const Entry& e : entries) order.push_back(e.listed);
  // "É" (0xC3 0x89) sorts after every ASCII name; equal names keep their listing order.
  EXPECT_EQ(order, (std::vector<int>{10, 5, 3, 1, 6, 2, 0, 8, 4, 9, 7}));
}

TEST(NormalizeRecipeDraft, GivesTheStoredForm) {
  model::RecipeDraft draft = testing::valid_recipe_draft();
  draft.name = "  Bracket A \t";
  draft.description = "\u00A0 checked daily ";
  draft.notes = "  notes keep their spaces  ";
  draft.mode = model::RecipeMode::Draft;
  // A repeated Report goes in and four different steps come out: the submitted list is dropped and
  // rebuilt from the content, and so is the submitted mode.
  draft.workflow_steps = {model::WorkflowStepType::Report, model::WorkflowStepType::Report};
  // The id has to be trimmed before it is compared with the alignment id; otherwise " roi-1 "
  // would match nothing and the flag could not become true.
  draft.inspection.rois[0] = {" roi-1 ", " Left ", {10, 10, 50, 50}, false};
  draft.inspection.rois[1].is_alignment_roi = true;
  auto& tool = draft.auto_measurement.tools[0];
  tool.id = " tool-1 ";
  tool.name = " Width ";
  tool.direction = model::AutoMeasurementDirection::Vertical;
  tool.polarity = model::AutoMeasurementEdgePolarity::LightToDark;
  tool.search_roi->id = " search-1 ";
  tool.search_roi->name = " Band ";
  tool.search_roi->linked_tool_id = "somebody-else";
  // Any on the Search ROI means taking the tool's own value, so Vertical and LightToDark are
  // expected back. The second tool's Search ROI says Vertical against the tool's Horizontal, and
  // that explicit choice survives.
  tool.search_roi->direction = model::AutoMeasurementDirection::Any;
  tool.search_roi->polarity = model::AutoMeasurementEdgePolarity::Any;
  draft.auto_measurement.tools[1].search_roi->direction = model::AutoMeasurementDirection::Vertical;
  draft.auto_measurement.tools[1].direction = model::AutoMeasurementDirection::Horizontal;

  auto normalized = normalize_recipe_draft(draft);
  ASSERT_TRUE(normalized) << normalized.error().message;
  EXPECT_EQ(normalized->name, "Bracket A");
  EXPECT_EQ(normalized->description, "checked daily");
  // Notes are compared with the draft itself because their outer spaces are kept, unlike those of
  // name and description, where a tab and a no-break space are trimmed too.
  EXPECT_EQ(normalized->notes, draft.notes);
  EXPECT_EQ(normalized->inspection.rois[0].id, "roi-1");
  EXPECT_EQ(normalized->inspection.rois[0].name, "Left");
  EXPECT_TRUE(normalized->inspection.rois[0].is_alignment_roi) << "its trimmed id is the alignment ROI";
  EXPECT_FALSE(normalized->inspection.rois[1].is_alignment_roi) << "the submitted flag is ignored";
  const auto& stored = normalized->auto_measurement.tools[0];
  EXPECT_EQ(stored.id, "tool-1");
  EXPECT_EQ(stored.name, "Width");
  EXPECT_EQ(stored.search_roi->id, "search-1");
  EXPECT_EQ(stored.search_roi->name, "Band");
  EXPECT_EQ(stored.search_roi->linked_tool_id, "tool-1");
  EXPECT_EQ(stored.search_roi->direction, model::AutoMeasurementDirection::Vertical);
  EXPECT_EQ(stored.search_roi->polarity, model::AutoMeasurementEdgePolarity::LightToDark);
  EXPECT_EQ(normalized->auto_measurement.tools[1].search_roi->direction, model::AutoMeasurementDirection::Vertical)
      << "only \"any\" is inherited";
  EXPECT_EQ(normalized->auto_measurement.selected_tool_id, "tool-2");
  EXPECT_EQ(normalized->mode, model::RecipeMode::Mixed);
  using enum model::WorkflowStepType;
  EXPECT_EQ(normalized->workflow_steps, (std::vector{Capture, Inspect, Measure, Report}));
}

TEST(NormalizeRecipeDraft, AlignmentIdIsComparedUntrimmed) {
  model::RecipeDraft draft = testing::valid_recipe_draft();
  // Trimming covers the ROI ids but not this one. The leading space stays, so it differs from the
  // stored roi-1 and the draft is refused instead of being repaired.
  draft.inspection.alignment.alignment_roi_id = " roi-1";
  auto normalized = normalize_recipe_draft(draft);
  ASSERT_FALSE(normalized);
  EXPECT_EQ(normalized.error().code, "recipe_alignment_roi_missing");
}

TEST(NormalizeRecipeDraft, SelectedToolFallsBackToTheFirstOrNone) {
  const struct {
    const char* name;
    std::optional<std::string> selected;
    bool without_tools;
    // An absent selection and an unknown one end the same way, at the first tool. With no tools
    // left the stored value is empty, even though tool-1 was asked for, so a stored selection
    // names an existing tool.
    std::optional<std::string> stored;
  } cases[] = {
      {"naming a tool", "tool-2", false, "tool-2"},
      {"naming no tool", "tool-9", false, "tool-1"},
      {"absent", std::nullopt, false, "tool-1"},
      {"no tools", "tool-1", true, std::nullopt},
  };
  for (const auto& c : cases) {
    model::RecipeDraft draft = testing::valid_recipe_draft();
    draft.auto_measurement.selected_tool_id = c.selected;
    if (c.without_tools) draft.auto_measurement.tools.clear();
    auto normalized = normalize_recipe_draft(draft);
    ASSERT_TRUE(normalized) << c.name << ": " << normalized.error().message;
    EXPECT_EQ(normalized->auto_measurement.selected_tool_id, c.stored) << c.name;
  }
}

TEST(NormalizeRecipeDraft, ModeAndStepsFollowTheContent) {
  using enum model::WorkflowStepType;
  using Steps = std::vector<model::WorkflowStepType>;
  const struct {
    const char* name;
    void (*change)(model::RecipeDraft&);
    model::RecipeMode mode;
    // Mode and steps can differ. Manual measurements or a reference set the mode while their
    // switch is off, yet add no step; an automatic tool brings in both by itself. In the last row
    // the ROIs help make the mode Mixed, but Inspect is absent because inspection is off.
    Steps steps;
  } cases[] = {
      {"nothing", [](model::RecipeDraft&) {}, model::RecipeMode::Draft, {}},
      {"manual measurements only, measuring off",
       [](model::RecipeDraft& d) { d.manual_measurement.measurements = {testing::valid_line_measurement()}; },
       model::RecipeMode::Measurement,
       {}},
      {"manual measuring on",
       [](model::RecipeDraft& d) { d.manual_measurement.enabled = true; },
       model::RecipeMode::Measurement,
       {Measure}},
      {"a tool",
       [](model::RecipeDraft& d) { d.auto_measurement.tools = {testing::valid_tool("t", "s")}; },
       model::RecipeMode::Measurement,
       {Measure}},
      {"inspection on",
       [](model::RecipeDraft& d) { d.inspection.enabled = true; },
       model::RecipeMode::Inspection,
       {Inspect}},
      {"a reference",
       [](model::RecipeDraft& d) { d.inspection.reference = testing::valid_reference(); },
       model::RecipeMode::Inspection,
       {}},
      {"ROIs and a tool, capture and report on",
       [](model::RecipeDraft& d) {
         d.inspection.rois = {{"r", "R", {0, 0, 10, 10}, false}};
         d.auto_measurement.tools = {testing::valid_tool("t", "s")};
         d.capture.enabled = true;
         d.report.enabled = true;
       },
       model::RecipeMode::Mixed,
       {Capture, Measure, Report}},
  };
  for (const auto& c : cases) {
    // A default draft is used in place of the filled fixture, whose own ROIs and tools would sway
    // the mode in every row. It needs a name, as a blank one is refused.
    model::RecipeDraft draft;
    draft.name = "Modes";
    draft.capture.frame_size = testing::kValidFrame;
    draft.mode = model::RecipeMode::Mixed;
    // No row expects this list, so leaving the submitted steps in place fails everywhere. The
    // preset Mixed likewise exposes a mode that was not recomputed, except in the last row, which
    // expects it.
    draft.workflow_steps = {Report, Capture};
    c.change(draft);
    auto normalized = normalize_recipe_draft(draft);
    ASSERT_TRUE(normalized) << c.name << ": " << normalized.error().message;
    EXPECT_EQ(normalized->mode, c.mode) << c.name;
    EXPECT_EQ(normalized->workflow_steps, c.steps) << c.name;
  }
}

TEST(NormalizeRecipeDraft, AnswersTheContentGateAfterNormalising) {
  model::RecipeDraft draft = testing::valid_recipe_draft();
  draft.name = std::string(120, 'n') + "  ";  // trimmed first, so it fits
  EXPECT_TRUE(normalize_recipe_draft(draft));
  draft.name = "   ";
  auto refused = normalize_recipe_draft(draft);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "recipe_name_required");
}

TEST(RecipeAutomationRole, WhatARecipeCanRunOnItsOwn) {
  using enum model::RecipeAutomationRole;
  using Tool = model::AutoMeasurementTool;
  // Each row starts from a valid tool and alters just what the row names, so the expected role can
  // be put down to that change. The second parameter is auto because each lambda has a type of its
  // own.
  const auto tool_of = [](model::AutoMeasurementToolType type, auto change) {
    Tool tool = testing::valid_tool("t", "s");
    tool.tool_type = type;
    change(tool);
    return tool;
  };
  const auto keep = [](Tool&) {};
  using enum model::AutoMeasurementToolType;
  const Tool edge_angle = tool_of(EdgeAngle, keep);
  // edge_settings is reset to its defaults here, and the row still expects the circle tool to run;
  // the limits on band ratio and threshold are tried on width, height and distance tools.
  const Tool circle = tool_of(CircleDiameter, [](Tool& t) { t.edge_settings = {}; });
  const struct {
    const char* name;
    std::vector<Tool> tools;
    bool inspection_ready;
    // Manual measurements decide the role when neither automatic measuring nor inspection can run:
    // beside a lone edge-angle tool they give ManualMeasurementLegacy, but beside ready inspection
    // the role is InspectionAutomation.
    bool manual;
    // For an edge tool, a threshold of 0 and band ratios of 0 and 0.5 are all outside the accepted
    // values.
    model::RecipeAutomationRole role;
  } cases[] = {
      {"nothing", {}, false, false, Empty},
      {"an enabled edge-angle tool alone", {edge_angle}, false, false, Empty},
      {"an edge-angle tool and manual measurements", {edge_angle}, false, true, ManualMeasurementLegacy},
      {"a circle tool searching its enabled Search ROI", {circle}, false, false, AutoMeasurementAutomation},
      {"a runnable width tool", {tool_of(Width, keep)}, false, false, AutoMeasurementAutomation},
      {"a runnable gap tool and inspection", {tool_of(Gap, keep)}, true, true, MixedAutomation},
      {"inspection only", {}, true, true, InspectionAutomation},
      {"edge tool with band ratio 0.5",
       {tool_of(EdgeDistance, [](Tool& t) { t.edge_settings.edge_band_ratio = 0.5; })},
       false,
       false,
       Empty},
      {"edge tool with band ratio 0",
       {tool_of(Height, [](Tool& t) { t.edge_settings.edge_band_ratio = 0; })},
       false,
       false,
       Empty},
      {"edge tool with threshold 0",
       {tool_of(Width, [](Tool& t) { t.edge_settings.threshold = 0; })},
       false,
       false,
       Empty},
      {"edge tool whose directions are both any",
       {tool_of(Width,
                [](Tool& t) {
                  // One of the two directions is enough, as the row after this one shows; with
                  // both at Any there is no direction to search the edge in, and the tool does not
                  // count as runnable.
                  t.direction = model::AutoMeasurementDirection::Any;
                  t.search_roi->direction = model::AutoMeasurementDirection::Any;
                })},
       false,
       false,
       Empty},
      {"edge tool with one direction any",
       {tool_of(Width, [](Tool& t) { t.search_roi->direction = model::AutoMeasurementDirection::Any; })},
       false,
       false,
       AutoMeasurementAutomation},
      {"disabled tool", {tool_of(CircleDiameter, [](Tool& t) { t.enabled = false; })}, false, false, Empty},
      {"tool without a Search ROI",
       {tool_of(CircleDiameter, [](Tool& t) { t.search_roi.reset(); })},
       false,
       false,
       Empty},
      {"disabled Search ROI",
       {tool_of(RectangleWidthHeight, [](Tool& t) { t.search_roi->enabled = false; })},
       false,
       false,
       Empty},
      {"full-frame Search ROI",
       {tool_of(RectangleWidthHeight,
                [](Tool& t) { t.search_roi->search_area_mode = model::AutoMeasurementSearchAreaMode::FullFrame; })},
       false,
       false,
       Empty},
      {"Search ROI of zero height",
       {tool_of(CircleDiameter, [](Tool& t) { t.search_roi->rect.height = 0; })},
       false,
       false,
       Empty},
  };
  for (const auto& c : cases) {
    model::RecipeDocument recipe;
    recipe.draft.auto_measurement.tools = c.tools;
    // The flag sets switch, ROI and reference together; the next test takes away first the switch
    // and then the reference, and each time the role drops to Empty.
    if (c.inspection_ready) {
      recipe.draft.inspection.enabled = true;
      recipe.draft.inspection.rois = {{"r", "R", {0, 0, 10, 10}, false}};
      recipe.draft.inspection.reference = testing::valid_reference();
    }
    if (c.manual) recipe.draft.manual_measurement.measurements = {testing::valid_line_measurement()};
    EXPECT_EQ(derive_recipe_automation_role(recipe), c.role) << c.name;
  }
}

TEST(RecipeAutomationRole, InspectionNeedsItsSwitchRoisAndReference) {
  model::RecipeDocument recipe;
  recipe.draft.inspection.rois = {{"r", "R", {0, 0, 10, 10}, false}};
  recipe.draft.inspection.reference = testing::valid_reference();
  EXPECT_EQ(derive_recipe_automation_role(recipe), model::RecipeAutomationRole::Empty) << "inspection off";
  // The switch goes on in the same step as the reference goes away, so each check lacks exactly
  // one thing and the Empty role has a single cause.
  recipe.draft.inspection.enabled = true;
  recipe.draft.inspection.reference.reset();
  EXPECT_EQ(derive_recipe_automation_role(recipe), model::RecipeAutomationRole::Empty) << "no reference";
}

TEST(DeriveProjectMode, FollowsTheContent) {
  using enum model::ProjectMode;
  const struct {
    const char* name;
    // Measuring and inspection content are weighed apart: automatic measurement, a calibration or
    // manual measurements give Measurement, ROIs or a reference give Inspection, one from each
    // side gives Mixed, and neither gives Basic.
    void (*change)(model::ProjectDraft&);
    model::ProjectMode mode;
  } cases[] = {
      {"nothing", [](model::ProjectDraft&) {}, Basic},
      {"automatic measurement only", [](model::ProjectDraft& d) { d.has_auto_measurement = true; }, Measurement},
      {"a calibration", [](model::ProjectDraft& d) { d.calibration = testing::valid_calibration(); }, Measurement},
      {"manual measurements",
       [](model::ProjectDraft& d) { d.manual_measurements = {testing::valid_line_measurement()}; }, Measurement},
      {"ROIs",
       [](model::ProjectDraft& d) {
         d.rois = {{"r", "R", {0, 0, 10, 10}, false}};
       },
       Inspection},
      {"a reference and automatic measurement",
       [](model::ProjectDraft& d) {
         d.reference = testing::valid_reference();
         d.has_auto_measurement = true;
       },
       Mixed},
  };
  for (const auto& c : cases) {
    model::ProjectDraft draft;
    // Starting from Mixed makes a mode that was passed through unchanged show up in each row but
    // the last, which does expect Mixed.
    draft.mode = Mixed;
    draft.name = "kept";
    c.change(draft);
    const model::ProjectDraft derived = derive_project_mode(draft);
    EXPECT_EQ(derived.mode, c.mode) << c.name;
    // Comparing whole drafts, with the mode alone replaced, catches a change to any other compared
    // field without listing the fields.
    model::ProjectDraft expected = draft;
    expected.mode = c.mode;
    EXPECT_EQ(derived, expected) << c.name << ": only the mode changes";
  }
}

TEST(Summaries, ReadableAndUnreadableEntries) {
  model::RecipeDocument recipe = testing::valid_recipe_document("recipe-7", 3);
  recipe.draft.mode = model::RecipeMode::Draft;  // the list shows the stored mode
  // The stored Draft and the role MixedAutomation stand side by side: the mode is copied from the
  // document, while the role reflects what its content can run.
  const model::RecipeSummary summary = summarize_recipe(recipe);
  EXPECT_EQ(summary, (model::RecipeSummary{"recipe-7", "Bracket A", model::RecipeMode::Draft,
                                           model::RecipeAutomationRole::MixedAutomation, 3, 1700000000000,
                                           testing::kValidFrame, 2, true, 1, 2, false}));
  // An unreadable entry has no content to summarise, so it gets zeros and empty defaults, with the
  // last flag set to true. Its id is the name behind a fixed prefix, and the replacement character
  // goes through unchanged.
  EXPECT_EQ(unreadable_recipe_summary("Broken \uFFFD"), (model::RecipeSummary{"unreadable:Broken \uFFFD",
                                                                              "Broken \uFFFD",
                                                                              model::RecipeMode::Draft,
                                                                              model::RecipeAutomationRole::Empty,
                                                                              0,
                                                                              0,
                                                                              {0, 0},
                                                                              0,
                                                                              false,
                                                                              0,
                                                                              0,
                                                                              true}));

  model::ProjectDocument project = testing::valid_project_document("project-7", 4);
  project.draft.mode = model::ProjectMode::Basic;
  EXPECT_EQ(summarize_project(project),
            (model::ProjectSummary{"project-7", "Line 3 housing", model::ProjectMode::Basic, 4, 1700000000000,
                                   testing::kValidFrame, 2, true, true, 1, false}));
  EXPECT_EQ(
      unreadable_project_summary("p"),
      (model::ProjectSummary{"unreadable:p", "p", model::ProjectMode::Basic, 0, 0, {0, 0}, 0, false, false, 0, true}));
}

}  // namespace
}  // namespace kestrum::domain
