// What the recipe tab does, composed from its modules: the library (recipeLibraryActions),
// saving (recipeSaveActions), the setup check and step preview (recipeCheckActions) and the
// recipe's own fields (recipeFieldActions).
import type { ReportDefinition } from "../gateway/libraryRecords";
import type { LibraryPort } from "../kit/libraryPort";
import type { PanelStore } from "../kit/panelStore";
import { checkRecipeSetup, previewRecipeSteps, recipeFingerprintChanged } from "./recipeCheckActions";
import { createRecipeContext } from "./recipeContext";
import { editRecipeFields, recipeHasUnsavedChanges, setRecipeReportEnabled, setRecipeReportOutput } from "./recipeFieldActions";
import { importRecipe, loadRecipe, newRecipe, openRecipeFolder, refreshRecipeLibrary } from "./recipeLibraryActions";
import { recipeRecoveryAnswered, saveRecipe, saveRecipeAsNew } from "./recipeSaveActions";
import type { RecipeAction, RecipeState } from "./recipeState";

export type RecipeStore = PanelStore<RecipeState, RecipeAction>;

export function createRecipeActions(port: LibraryPort, store: RecipeStore) {
  const ctx = createRecipeContext(port, store);
  return {
    refreshLibrary: () => refreshRecipeLibrary(ctx),
    editFields: (fields: { name?: string; description?: string; notes?: string }) => editRecipeFields(ctx, fields),
    setReportEnabled: (enabled: boolean) => setRecipeReportEnabled(ctx, enabled),
    setReportOutput: (field: keyof Omit<ReportDefinition, "enabled">, value: boolean) => setRecipeReportOutput(ctx, field, value),
    loadRecipe: (recipeId: string) => loadRecipe(ctx, recipeId),
    importRecipe: () => importRecipe(ctx),
    save: () => saveRecipe(ctx),
    saveAsNew: () => saveRecipeAsNew(ctx),
    checkSetup: () => checkRecipeSetup(ctx),
    previewSteps: () => previewRecipeSteps(ctx),
    newRecipe: () => newRecipe(ctx),
    openFolder: () => openRecipeFolder(ctx),
    fingerprintChanged: () => recipeFingerprintChanged(ctx),
    unsaved: () => recipeHasUnsavedChanges(ctx),
    recoveryAnswered: () => recipeRecoveryAnswered(ctx),
  };
}

export type RecipeActions = ReturnType<typeof createRecipeActions>;
