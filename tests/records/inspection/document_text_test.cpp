// Stored documents read straight from their text against the same text parsed into a value
// and read from it: whenever the straight read gives a document, the value path gives the
// same one; the reader that tries the first and falls back on the second answers every text
// as the value path does, refusals worded alike.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "records/document.hpp"
#include "records/project.hpp"
#include "records/recipe.hpp"
#include "sample_documents.hpp"
#include "support/seeded_json_edits.hpp"

namespace kestrum::records {
namespace {

constexpr std::string_view kPath = "/lib/Recipe A/recipe.json";

template <class T>
std::string outcome_text(const std::expected<T, model::CommandError>& read) {
  if (!read) return read.error().code + ": " + read.error().message;
  return to_json(*read);
}

template <class T>
void expect_agreement(const std::string& text, const DocumentKind& kind) {
  const auto through_value = read_document_text_through_value<T>(text, kind, kPath);
  if (const auto direct = read_document_text_directly<T>(text, kind)) {
    ASSERT_TRUE(through_value) << text;
    EXPECT_EQ(to_value(*direct), to_value(*through_value)) << text;
  }
  EXPECT_EQ(outcome_text(read_document_text<T>(text, kind, kPath)), outcome_text(through_value)) << text;
}

std::string recipe_text() { return *document_file_text(testing::sample_recipe()); }

// The text with `member` put first into the object that opens at the first `opening`.
std::string with_first_member(std::string text, std::string_view opening, std::string_view member) {
  const std::size_t at = text.find(opening);
  return text.insert(at + opening.size(), member);
}

// The text with its schemaVersion moved to the end of the object and given as `version`.
std::string with_version_last(std::string text, std::string_view version) {
  const std::string member = "\"schemaVersion\": 1,";
  text.erase(text.find(member), member.size());
  return text.insert(text.rfind('}'), ", \"schemaVersion\": " + std::string(version));
}

TEST(DocumentText, ReadsAsTheParsedValueReads) {
  const std::string base = recipe_text();
  const std::string invalid_value = "recipe_json_invalid: Recipe file '/lib/Recipe A/recipe.json' is invalid: ";
  const std::string no_version =
      "recipe_json_invalid: Recipe file '/lib/Recipe A/recipe.json' does not declare a numeric schemaVersion.";
  struct Case {
    const char* rule;
    std::string text;
    std::string outcome;  // empty: reads; else the start of the refusal
  };
  std::string no_draft = base;
  no_draft.replace(no_draft.find("\"draft\""), 7, "\"dropped\"");
  const Case cases[] = {
      {"the saved file", base, ""},
      {"a repeated key's last occurrence counts", with_first_member(base, "{", R"("recipeId": 5, )"), ""},
      {"a bad value then a good one one level down", with_first_member(base, "\"draft\": {", R"("name": [], )"), ""},
      {"a good value then a bad one", base.substr(0, base.rfind('}')) + R"(, "revision": "x"})", invalid_value},
      {"trailing text", base + "x", invalid_value},
      {"an empty file", "", invalid_value},
      {"unknown members are ignored", with_first_member(base, "{", R"("extra": {"a": [1, {"b": null}]}, )"), ""},
      {"the version may stand last", with_version_last(base, "1"), ""},
      {"1.0 is no version, and says so before a record error", with_version_last(no_draft, "1.0"), no_version},
      {"another version says so before a record error", with_version_last(no_draft, "2"),
       "recipe_schema_unsupported: Recipe file '/lib/Recipe A/recipe.json' uses schema version 2"},
      {"a later version counts", no_draft.substr(0, no_draft.rfind('}')) + R"(, "schemaVersion": 0})",
       "recipe_schema_unsupported: Recipe file '/lib/Recipe A/recipe.json' uses schema version 0"},
      {"a version past 32 bits", with_version_last(base, "4294967297"),
       "recipe_schema_unsupported: Recipe file '/lib/Recipe A/recipe.json' uses schema version 4294967297,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    expect_agreement<model::RecipeDocument>(c.text, kRecipeDocument);
    const std::string outcome = outcome_text(read_document_text<model::RecipeDocument>(c.text, kRecipeDocument, kPath));
    if (c.outcome.empty()) {
      EXPECT_EQ(outcome, to_json(testing::sample_recipe()));
    } else {
      EXPECT_TRUE(outcome.starts_with(c.outcome)) << outcome;
    }
  }
}

// Seeded edits of saved documents (bytes replaced, dropped, doubled; members repeated at any
// depth): the straight read never gives a document the value path would not give equal.
TEST(DocumentText, EditedDocumentsNeverReadOtherwiseThanThroughTheValue) {
  const std::string members[] = {R"("schemaVersion": 1.0, )", R"("schemaVersion": 2, )", R"("name": 7, )",
                                 R"("revision": 3, )", R"("x": 1e999, )", R"("enabled": true, )"};
  const std::string recipe = recipe_text();
  const std::string project = *document_file_text(testing::sample_project());
  std::mt19937 random(20261227);
  int read = 0;
  constexpr int kTexts = 3000;
  for (int n = 0; n < kTexts; ++n) {
    const bool is_recipe = n % 3 != 2;
    const std::string text = test_support::edit_json_text(is_recipe ? recipe : project, random, members);
    if (is_recipe) {
      expect_agreement<model::RecipeDocument>(text, kRecipeDocument);
      read += read_document_text_directly<model::RecipeDocument>(text, kRecipeDocument).has_value();
    } else {
      expect_agreement<model::ProjectDocument>(text, kProjectDocument);
      read += read_document_text_directly<model::ProjectDocument>(text, kProjectDocument).has_value();
    }
  }
  // Enough of the edits leave a document that reads for the agreement to mean something.
  EXPECT_GT(read, kTexts / 20);
  EXPECT_LT(read, kTexts);
}

}  // namespace
}  // namespace kestrum::records
