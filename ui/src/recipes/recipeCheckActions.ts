// Checking the workspace's recipe setup and previewing its steps. An answer is dropped when the
// fingerprint or the epoch moved while it was awaited: it would describe another setup.
import type { RecipeExecutionPreview, RecipeValidationResult } from "../gateway/libraryRecords";
import { deferred } from "../i18n/messages";
import { withRecipeToken, type RecipeContext } from "./recipeContext";
import { workspaceRecipeEnvelope } from "./recipeRules";

async function checkWorkspaceRecipe(ctx: RecipeContext, kind: "check" | "preview") {
  const { port, dispatch, say } = ctx;
  const recipe = workspaceRecipeEnvelope(port.systemStatus(), port.workspace(), ctx.state().loaded);
  if (!recipe) {
    say(kind === "check" ? "Enter a recipe name before checking setup." : "Enter a recipe name before previewing steps.");
    return;
  }
  const fingerprint = port.fingerprint();
  const epoch = port.shared.workspaceEpoch;
  const stale = () => fingerprint !== port.fingerprint() || epoch !== port.shared.workspaceEpoch;
  await withRecipeToken(ctx, async () => {
    port.setGlobalError(null);
    say(kind === "check" ? "Checking recipe setup…" : "Building execution preview…");
    try {
      if (kind === "check") {
        const result = (await port.gateway.validateRecipeSetup(recipe)) as RecipeValidationResult;
        if (stale()) return;
        dispatch({
          type: "setupChecked",
          result,
          message: deferred("Setup check: {severity}. Issues: {count}.", { severity: result.severity, count: result.issues.length }),
        });
      } else {
        const result = (await port.gateway.previewRecipeExecution(recipe)) as RecipeExecutionPreview;
        if (stale()) return;
        dispatch({
          type: "stepsPreviewed",
          result,
          message: deferred("Execution preview: {severity}. Steps: {count}.", { severity: result.severity, count: result.steps.length }),
        });
      }
    } catch (error) {
      if (!stale()) ctx.fail(error);
    }
  });
}

export function checkRecipeSetup(ctx: RecipeContext) {
  return checkWorkspaceRecipe(ctx, "check");
}

export function previewRecipeSteps(ctx: RecipeContext) {
  return checkWorkspaceRecipe(ctx, "preview");
}

// Every change of the workspace fingerprint makes an earlier check describe another setup.
export function recipeFingerprintChanged(ctx: RecipeContext) {
  ctx.dispatch({ type: "checksCleared" });
}
