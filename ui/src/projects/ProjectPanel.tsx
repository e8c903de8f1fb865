// The project tab: stored projects and the name and notes of the one being edited.
import { useLocale } from "../i18n/LocaleProvider";
import { statusKey } from "../i18n/messages";
import { ActiveBatchLock } from "../kit/ActiveBatchLock";
import type { Size } from "../gateway/records";
import type { ProjectActions } from "./projectActions";
import { projectBusy, type ProjectState } from "./projectState";
import { libraryDate } from "../kit/libraryDate";
import { recipeNameLimit } from "../kit/recipeFacts";
import { Label } from "../kit/Label";
import { libraryEntryAttribute } from "../kit/libraryPort";
import { documentControlNames } from "../kit/documentControls";
import { focusName } from "../gateway/focusReturn";

export function ProjectPanel({
  state,
  actions,
  frameSize,
  roiCount,
  measurementCount,
  activeBatch,
  guard,
  onGoToRun,
}: {
  state: ProjectState;
  actions: ProjectActions;
  frameSize: Size;
  roiCount: number;
  measurementCount: number;
  activeBatch: { recipeName: string; batchId: string } | null;
  guard: (action: () => void) => void;
  onGoToRun: () => void;
}) {
  const { t, show, locale } = useLocale();
  const busy = projectBusy(state) || activeBatch !== null;
  const readable = state.library.filter((e) => !e.unreadable);
  const loaded = state.loaded;
  const saveDisabled = busy || state.preview !== null;
  return (
    <section className="inspector-section project-section" aria-labelledby="project-workspace-heading">
      <div className="section-heading">
        <h2 id="project-workspace-heading">{t("PROJECT WORKSPACE")}</h2>
        <button type="button" className="secondary-button" disabled={busy} onClick={() => guard(actions.newProject)}>
          <Label text={t("New")} />
        </button>
      </div>
      {activeBatch ? <ActiveBatchLock recipeName={activeBatch.recipeName} batchId={activeBatch.batchId} onGoToRun={onGoToRun} /> : null}
      <div className="card compact">
        <p className="field-label">{t("LOAD PROJECT")}</p>
        <button
          type="button"
          className="secondary-button"
          title={t("Choose a project.json file from the managed library or any accessible folder.")}
          disabled={busy}
          onClick={() => guard(() => void actions.importProject())}
        >
          <Label text={t(state.loading ? "Loading project…" : "Load project…")} />
        </button>
        <p className="hint">{t("Choose a project.json file, or select a saved Project below.")}</p>
      </div>
      <div className="card compact field-grid">
        <label className="field-label" htmlFor="project-name">
          {t("PROJECT NAME")}
        </label>
        <input
          id="project-name"
          className="project-field"
          maxLength={recipeNameLimit}
          placeholder={t("e.g. Bearing line A")}
          value={state.name}
          disabled={busy}
          onChange={(e) => actions.editFields({ name: e.target.value })}
        />
        <label className="field-label" htmlFor="project-notes">
          {t("SETUP NOTES")}
        </label>
        <textarea
          id="project-notes"
          className="project-field"
          rows={4}
          placeholder={t("Fixture, sample, lighting, and operator notes")}
          value={state.notes}
          disabled={busy}
          onChange={(e) => actions.editFields({ notes: e.target.value })}
        />
        <p className="project-current">
          {loaded ? t("REV {revision}", { revision: loaded.revision }) : t("NEW PROJECT")} · {frameSize.width} × {frameSize.height} ·{" "}
          {t("{count} ROI", { count: roiCount })} · {measurementCount} {t("MEASURE")}
        </p>
      </div>
      <div className="project-actions">
        <button type="button" className="primary-button" {...focusName(documentControlNames.projectSave)} disabled={saveDisabled} onClick={() => void actions.save()}>
          <Label text={t(projectBusy(state) && !state.loading ? "Working…" : "Save")} />
        </button>
        <button type="button" className="secondary-button" disabled={saveDisabled || !loaded} onClick={() => void actions.saveAsNew()}>
          <Label text={t("Save as new")} />
        </button>
      </div>
      {state.preview ? (
        <p className="notice warning">
          {t(
            "This Project is only a read-only preview because its frame size differs. Switch to the saved frame size and load it, or choose New to save the current workspace.",
          )}
        </p>
      ) : null}
      <p className="repository-action-help">{t("Saved projects are refreshed automatically when this workspace opens and after save or load.")}</p>
      <p className="panel-message project-message" role="status">
        {state.message ? show(state.message) : ""}
      </p>
      <div className="card compact project-library">
        <p className="field-label">
          {t("SAVED PROJECTS")} · {readable.length}
        </p>
        {readable.length !== state.library.length ? (
          <p className="notice warning">
            {t("Some saved Projects could not be read. Other Projects are still available. Do not delete these files; contact support for recovery.")}
          </p>
        ) : null}
        {state.library.length === 0 ? <p className="hint">{t("No saved projects yet.")}</p> : null}
        {state.library.map((entry) => (
          <button
            key={entry.projectId}
            type="button"
            data-library-entry={libraryEntryAttribute("project", entry.projectId)}
            className={`library-entry${loaded?.projectId === entry.projectId ? " is-current" : ""}`}
            aria-current={loaded?.projectId === entry.projectId ? "true" : undefined}
            disabled={busy || entry.unreadable}
            onClick={() => guard(() => void actions.loadProject(entry.projectId))}
          >
            <strong className="long-text" title={entry.name}>
              {entry.name}
            </strong>
            <span>
              <Label text={entry.unreadable ? t("UNREADABLE — contact support") : `${t(statusKey(entry.mode))} · ${t("REV {revision}", { revision: entry.revision })}`} />
            </span>
            <span>{libraryDate(entry.updatedAtMs, locale)}</span>
          </button>
        ))}
      </div>
    </section>
  );
}
