// The recipe's own fields and report definition as the operator edits them, and whether the
// workspace differs from the loaded recipe.
import type { ReportDefinition } from "../gateway/libraryRecords";
import { recipeUnsaved } from "../kit/unsavedChanges";
import type { RecipeContext } from "./recipeContext";
import { reportDefinitionEnabled } from "./recipeRules";

export function editRecipeFields(ctx: RecipeContext, fields: { name?: string; description?: string; notes?: string }) {
  ctx.dispatch({ type: "fieldsEdited", ...fields });
}

export function setRecipeReportEnabled(ctx: RecipeContext, enabled: boolean) {
  ctx.dispatch({ type: "reportDefinitionSet", reportDefinition: reportDefinitionEnabled(enabled) });
}

export function setRecipeReportOutput(ctx: RecipeContext, field: keyof Omit<ReportDefinition, "enabled">, value: boolean) {
  const current = ctx.state().reportDefinition;
  if (!current.enabled) return;
  ctx.dispatch({ type: "reportDefinitionSet", reportDefinition: { ...current, [field]: value } });
}

export function recipeHasUnsavedChanges(ctx: RecipeContext) {
  return recipeUnsaved(ctx.port.workspace(), ctx.state().loaded);
}
