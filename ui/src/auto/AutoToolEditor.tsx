// The selected tool's editor: name, kind, state, direction and polarity, edge tuning, evaluation
// with its tolerances, and the Search ROI and delete buttons. Every edit goes through one update.
import type { AutoMeasurementTool } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { NumberField } from "../kit/NumberField";
import { SelectField } from "../kit/SelectField";
import type { AutoActions } from "./autoActions";
import { autoKindLabel, edgeFieldEditable, edgeNumberFields, isEdgePairKind, offeredAutoKinds, toleranceSlots } from "./autoTools";
import { ToleranceEditor } from "./ToleranceEditor";
import { Label } from "../kit/Label";
import { focusName } from "../gateway/focusReturn";
import { autoControlNames } from "./autoFocus";

const directions: readonly [string, string][] = [
  ["horizontal", "Horizontal"],
  ["vertical", "Vertical"],
  ["any", "Any / unset"],
];
const polarities: readonly [string, string][] = [
  ["any", "Any"],
  ["dark-to-light", "Dark → Light"],
  ["light-to-dark", "Light → Dark"],
];
const toleranceTitles = { tolerance: "TOLERANCE", widthTolerance: "WIDTH TOLERANCE", heightTolerance: "HEIGHT TOLERANCE" } as const;

export function AutoToolEditor({
  tool,
  redrawing,
  toolCount,
  busy,
  actions,
}: {
  tool: AutoMeasurementTool;
  redrawing: boolean;
  toolCount: number;
  busy: boolean;
  actions: AutoActions;
}) {
  const { t } = useLocale();
  const kind = tool.toolType;
  const edgePair = isEdgePairKind(kind);
  const kinds = offeredAutoKinds.some((k) => k.kind === kind) ? offeredAutoKinds : [...offeredAutoKinds, { kind, label: autoKindLabel(kind) }];
  return (
    <div className="auto-tool-editor card compact">
      <span className="field-label">{t("TOOL CONFIGURATION")}</span>
      <div className="auto-field-grid">
        <button type="button" className="secondary-button" {...focusName(autoControlNames.redraw)} disabled={busy} onClick={redrawing ? actions.cancelRedraw : actions.beginRedraw}>
          <Label text={t(redrawing ? "Cancel redraw" : tool.searchRoi ? "Redraw Search ROI" : "Draw Search ROI")} />
        </button>
        <button type="button" className="secondary-button" disabled={busy} onClick={actions.deleteTool}>
          <Label text={t("Delete tool & ROI")} />
        </button>
      </div>
      <button type="button" className="text-button" disabled={busy || toolCount === 0} onClick={actions.deleteAllTools}>
        <Label text={t("Delete all tools")} />
      </button>
      <div className="auto-field-grid">
        <label>
          <span className="field-label">{t("NAME")}</span>
          <input type="text" value={tool.name} disabled={busy} onChange={(e) => actions.rename(e.target.value)} />
        </label>
        <SelectField label="TYPE" value={kind} disabled={busy} onChange={actions.changeKind}>
          {kinds.map((k) => (
            <option key={k.kind} value={k.kind}>
              {t(k.label)}
            </option>
          ))}
        </SelectField>
        <label className="check-field">
          <span className="field-label">{t("STATE")}</span>
          <input type="checkbox" checked={tool.enabled} disabled={busy} onChange={(e) => actions.setEnabled(e.target.checked)} />
          {t(tool.enabled ? "Enabled" : "Disabled")}
        </label>
      </div>
      {edgePair ? (
        <div className="auto-field-grid">
          <SelectField label="DIRECTION" value={tool.direction} disabled={busy} onChange={actions.changeDirection}>
            {directions.map(([value, label]) => (
              <option key={value} value={value}>
                {t(label)}
              </option>
            ))}
          </SelectField>
          <SelectField label="POLARITY" value={tool.polarity} disabled={busy} onChange={actions.changePolarity}>
            {polarities.map(([value, label]) => (
              <option key={value} value={value}>
                {t(label)}
              </option>
            ))}
          </SelectField>
        </div>
      ) : null}
      <div className="auto-number-grid">
        {edgeNumberFields
          .filter((f) => edgeFieldEditable(f, kind))
          .map((f) => (
            <NumberField
              key={f.key}
              label={f.label}
              value={tool.edgeSettings[f.key]}
              min={f.min}
              max={f.max}
              step={f.step}
              disabled={busy}
              onChange={(n) => actions.setEdgeNumber(f.key, n ?? 0)}
            />
          ))}
      </div>
      {edgePair ? (
        <label className="check-field">
          <span className="field-label">{t("PREPROCESS")}</span>
          <input
            type="checkbox"
            checked={tool.edgeSettings.smoothingEnabled}
            disabled={busy}
            onChange={(e) => actions.setSmoothing(e.target.checked)}
          />
          {t("Smooth 3 × 3")}
        </label>
      ) : (
        <p className="camera-detail">
          {t(
            kind === "rectangle-width-height"
              ? "Rectangle detection uses fixed edge processing; the edge tuning fields do not affect this tool."
              : "Circle detection uses Edge Threshold only; the other edge tuning fields do not affect this tool.",
          )}
        </p>
      )}
      <SelectField label="EVALUATION" value={tool.evaluationMode} disabled={busy} onChange={actions.changeEvaluationMode}>
        <option value="measure-only">{t("Measure Only")}</option>
        <option value="tolerance-check">{t("Check OK / NG")}</option>
      </SelectField>
      {tool.evaluationMode === "tolerance-check"
        ? toleranceSlots(kind).map((slot) => (
            <ToleranceEditor
              key={slot}
              title={toleranceTitles[slot]}
              tolerance={tool[slot]}
              busy={busy}
              onChange={(changes) => actions.changeTolerance(slot, changes)}
              onUnit={(unit) => actions.changeToleranceUnit(slot, unit)}
            />
          ))
        : null}
    </div>
  );
}
