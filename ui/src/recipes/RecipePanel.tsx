// The recipe tab: stored recipes, the fields of the one being edited, its report outputs, the
// setup check and the execution preview.
import type { ReportDefinition } from "../gateway/libraryRecords";
import { useLocale } from "../i18n/LocaleProvider";
import { statusKey } from "../i18n/messages";
import { ActiveBatchLock } from "../kit/ActiveBatchLock";
import type { RecipeActions } from "./recipeActions";
import { automationRoleLabel, libraryEntryDisabled } from "./recipeRules";
import { recipeBusy, type RecipeState } from "./recipeState";
import { recipeNameLimit, translateValidationIssue } from "../kit/recipeFacts";
import { libraryDate } from "../kit/libraryDate";
import { diagnosticLine } from "./diagnosticLine";
import { Label } from "../kit/Label";
import { libraryEntryAttribute } from "../kit/libraryPort";
import { documentControlNames } from "../kit/documentControls";
import { focusName } from "../gateway/focusReturn";

const outputs: { field: keyof Omit<ReportDefinition, "enabled">; label: string }[] = [
  { field: "includePdf", label: "PDF" },
  { field: "includeCsv", label: "CSV" },
  { field: "includeAnnotatedImage", label: "Annotated image" },
];

export function RecipePanel({
  state,
  actions,
  unsaved,
  roiCount,
  autoToolCount,
  workflowRunning,
  activeBatch,
  canSend,
  guard,
  onGoToRun,
}: {
  state: RecipeState;
  actions: RecipeActions;
  unsaved: boolean;
  roiCount: number;
  autoToolCount: number;
  workflowRunning: boolean;
  activeBatch: { recipeName: string; batchId: string; recipeId: string } | null;
  canSend: boolean;
  guard: (action: () => void) => void;
  onGoToRun: () => void;
}) {
  const { t, show, locale } = useLocale();
  const busy = recipeBusy(state);
  const locked = activeBatch !== null;
  const saveDisabled = busy || workflowRunning || locked || state.preview !== null;
  const readable = state.library.filter((e) => !e.unreadable);
  const loaded = state.loaded;
  return (
    <section className="inspector-section recipe-section" aria-labelledby="recipe-setup-heading">
      <div className="section-heading">
        <h2 id="recipe-setup-heading">{t("RECIPE SETUP")}</h2>
        <button type="button" className="secondary-button" disabled={busy || locked} onClick={() => guard(actions.newRecipe)}>
          <Label text={t("New")} />
        </button>
      </div>
      {activeBatch ? <ActiveBatchLock recipeName={activeBatch.recipeName} batchId={activeBatch.batchId} onGoToRun={onGoToRun} /> : null}
      <div className="card compact">
        <p className="field-label">{t("LOAD RECIPE")}</p>
        <button
          type="button"
          className="secondary-button"
          title={t("Choose a recipe.json file from the managed library or any accessible folder.")}
          disabled={busy || locked}
          onClick={() => guard(() => void actions.importRecipe())}
        >
          <Label text={t(state.loading ? "Loading recipe…" : "Load recipe…")} />
        </button>
        <p className="hint">{t(unsaved ? "Loading replaces unsaved setup changes." : "Choose a recipe.json file, or select a saved Recipe below.")}</p>
      </div>
      <div className="card compact field-grid">
        <label className="field-label" htmlFor="recipe-name">
          {t("RECIPE NAME")}
        </label>
        <input
          id="recipe-name"
          maxLength={recipeNameLimit}
          placeholder={t("e.g. Bearing final inspection")}
          value={state.name}
          disabled={busy || locked}
          onChange={(e) => actions.editFields({ name: e.target.value })}
        />
        <label className="field-label" htmlFor="recipe-description">
          {t("DESCRIPTION")}
        </label>
        <input
          id="recipe-description"
          placeholder={t("Reusable setup purpose")}
          value={state.description}
          disabled={busy || locked}
          onChange={(e) => actions.editFields({ description: e.target.value })}
        />
        <label className="field-label" htmlFor="recipe-notes">
          {t("NOTES")}
        </label>
        <textarea
          id="recipe-notes"
          rows={3}
          placeholder={t("Fixture and process notes")}
          value={state.notes}
          disabled={busy || locked}
          onChange={(e) => actions.editFields({ notes: e.target.value })}
        />
        <p className="recipe-current">
          {loaded
            ? `${t(statusKey(loaded.draft.mode))} · ${t("REV {revision}", { revision: loaded.revision })} · ${t("{count} AUTO TOOLS", { count: autoToolCount })}`
            : `${t("SETUP DRAFT")} · ${t(roiCount === 1 ? "{count} ROI" : "{count} ROIS", { count: roiCount })}`}
        </p>
      </div>
      <fieldset className="card compact report-outputs">
        <legend className="field-label">{t("REPORT OUTPUTS")}</legend>
        <label>
          <input type="checkbox" checked={state.reportDefinition.enabled} disabled={busy || locked} onChange={(e) => actions.setReportEnabled(e.target.checked)} />
          {t("Enabled")}
        </label>
        {outputs.map((o) => (
          <label key={o.field}>
            <input
              type="checkbox"
              checked={state.reportDefinition[o.field]}
              disabled={busy || locked || !state.reportDefinition.enabled}
              onChange={(e) => actions.setReportOutput(o.field, e.target.checked)}
            />
            {t(o.label)}
          </label>
        ))}
      </fieldset>
      <div className="project-actions">
        <button type="button" className="primary-button" {...focusName(documentControlNames.recipeSave)} disabled={saveDisabled} onClick={() => void actions.save()}>
          <Label text={t(busy && !state.loading ? "Working…" : "Save")} />
        </button>
        <button type="button" className="secondary-button" disabled={saveDisabled || !loaded} onClick={() => void actions.saveAsNew()}>
          <Label text={t("Save as new")} />
        </button>
        <button type="button" className="secondary-button" disabled={busy || !loaded} onClick={() => void actions.openFolder()}>
          <Label text={t("Open folder")} />
        </button>
      </div>
      {state.preview ? (
        <p className="notice warning">
          {t(
            "This Recipe is only a read-only preview because its frame size differs. Switch to the saved frame size and load it, or choose New to save the current workspace.",
          )}
        </p>
      ) : null}
      <p className="repository-action-help">
        {t("Saved recipes are refreshed automatically when this workspace opens and after save or load. Use Open folder for the current recipe files.")}
      </p>
      <div className="recipe-check-actions">
        <button type="button" className="secondary-button" disabled={busy || !canSend} onClick={() => void actions.checkSetup()}>
          <Label text={t("Check setup")} />
        </button>
        <button type="button" className="secondary-button" disabled={busy || !canSend} onClick={() => void actions.previewSteps()}>
          <Label text={t("Preview steps")} />
        </button>
      </div>
      <p className="panel-message recipe-message-slot" role="status">
        {state.message ? show(state.message) : ""}
      </p>
      {state.setupCheck ? (
        <div className={`card compact recipe-diagnostics setup-check ${state.setupCheck.severity}`}>
          <p className="field-label">
            {t("SETUP CHECK")} · {t(statusKey(state.setupCheck.severity))}
          </p>
          {state.setupCheck.issues.length === 0 ? (
            <p>{t("All configured branches are ready.")}</p>
          ) : (
            <ul>
              {state.setupCheck.issues.map((issue, i) => (
                <li key={`${issue.code}-${i}`}>
                  <strong>{t(issue.category)}</strong> {show(translateValidationIssue(issue))}
                  {issue.nextAction ? <span className="hint"> {t(issue.nextAction)}</span> : null}
                </li>
              ))}
            </ul>
          )}
          <details>
            <summary>{t("Full setup diagnostics · {count} lines", { count: state.setupCheck.summaryLines.length })}</summary>
            {state.setupCheck.summaryLines.map((line, i) => (
              <p key={i}>{show(diagnosticLine(line))}</p>
            ))}
          </details>
        </div>
      ) : null}
      {state.executionPreview ? (
        <div className={`card compact recipe-diagnostics preview execution-preview ${state.executionPreview.severity}`}>
          <p className="field-label">
            {t("EXECUTION PREVIEW")} · {t(statusKey(state.executionPreview.severity))}
          </p>
          <ol>
            {state.executionPreview.steps.map((step) => (
              <li key={step.stepIndex}>
                <strong>{`${step.stepIndex + 1}. ${t(step.title)}`}</strong> {t(step.statusText)}
                {step.detailLines.map((line, i) => (
                  <p key={i} className="hint">
                    {show(diagnosticLine(line))}
                  </p>
                ))}
              </li>
            ))}
          </ol>
          <details>
            <summary>{t("Full execution diagnostics · {count} lines", { count: state.executionPreview.summaryLines.length })}</summary>
            {state.executionPreview.summaryLines.map((line, i) => (
              <p key={i}>{show(diagnosticLine(line))}</p>
            ))}
          </details>
        </div>
      ) : null}
      <div className="card compact recipe-library">
        <p className="field-label">
          {t("SAVED RECIPE LIBRARY")} · {readable.length}
        </p>
        {readable.length !== state.library.length ? (
          <p className="notice warning">
            {t("Some saved Recipes could not be read. Other Recipes are still available. Do not delete these files; contact support for recovery.")}
          </p>
        ) : null}
        {state.library.length === 0 ? <p className="hint">{t("No saved recipes yet.")}</p> : null}
        {state.library.map((entry) => (
          <button
            key={entry.recipeId}
            type="button"
            data-library-entry={libraryEntryAttribute("recipe", entry.recipeId)}
            className={`library-entry${loaded?.recipeId === entry.recipeId ? " is-current" : ""}`}
            aria-current={loaded?.recipeId === entry.recipeId ? "true" : undefined}
            disabled={libraryEntryDisabled(entry, busy, activeBatch)}
            onClick={() => guard(() => void actions.loadRecipe(entry.recipeId))}
          >
            <strong className="long-text" title={entry.name}>
              {entry.name}
            </strong>
            <span>
              <Label text={entry.unreadable ? t("UNREADABLE — contact support") : `${t(statusKey(entry.mode))} · ${t(automationRoleLabel(entry))}`} />
            </span>
            <span>{libraryDate(entry.updatedAtMs, locale)}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
