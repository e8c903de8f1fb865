// The project's own fields as the operator edits them, and whether the workspace differs from
// the loaded project.
import type { RecipeDocument } from "../gateway/libraryRecords";
import { projectUnsaved } from "../kit/unsavedChanges";
import type { ProjectContext } from "./projectContext";

export function editProjectFields(ctx: ProjectContext, fields: { name?: string; notes?: string }) {
  ctx.dispatch({ type: "fieldsEdited", ...fields });
}

export function projectHasUnsavedChanges(ctx: ProjectContext, loadedRecipe: RecipeDocument | null) {
  return projectUnsaved(ctx.port.workspace(), loadedRecipe, ctx.state().loaded);
}
