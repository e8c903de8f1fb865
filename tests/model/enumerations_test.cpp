// The declaration order of the enumerations is part of the stored formats; spot-check a few.
#include "model/enumerations.hpp"

#include <gtest/gtest.h>

namespace kestrum::model {
namespace {

TEST(EnumerationOrder, DeclarationIndexFollowsTheTextTables) {
  EXPECT_EQ(static_cast<int>(AutoMeasurementResultStatus::NotEvaluated), 7);
  EXPECT_EQ(static_cast<int>(AutoMeasurementToolType::RectangleWidthHeight), 6);
  EXPECT_EQ(static_cast<int>(RecipeMode::Mixed), 3);
  EXPECT_EQ(static_cast<int>(WorkflowOperationPhase::Reconciled), 4);
  EXPECT_EQ(static_cast<int>(HistoricalResultKind::Job), 4);
  EXPECT_EQ(static_cast<int>(WorkflowStepStatus::Skipped), static_cast<int>(WorkflowRunStatus::Skipped));
}

}  // namespace
}  // namespace kestrum::model
