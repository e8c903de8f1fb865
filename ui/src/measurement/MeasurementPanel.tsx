// The measure tab's inspector: quality badge, preview state, tools, typed coordinates, the shared
// calibration with its known distance, progress, actions, the measurements and the report.
import type { Size } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { fixed } from "../i18n/format";
import { NumberField } from "../kit/NumberField";
import { ReportActions } from "../kit/ReportActions";
import { ManualCoordinateForm } from "./ManualCoordinateForm";
import { MeasurementList } from "./MeasurementList";
import type { ManualActions } from "./measurementActions";
import { previewStoppedText } from "./manualContext";
import type { ManualState } from "./measurementState";
import { maximumKnownDistance, minimumKnownDistance, toolInfo } from "./manualRules";
import { ToolGrid } from "./ToolGrid";
import { manualControlNames } from "./manualFocus";
import { Label } from "../kit/Label";
import { notAnsweringCard } from "../kit/notAnswering";

export function MeasurementPanel({
  state,
  actions,
  busy,
  previewRunning,
  coreAnswering = true,
  frameSize,
}: {
  state: ManualState;
  actions: ManualActions;
  busy: boolean;
  // The preview runs and the program behind the page answers.
  previewRunning: boolean;
  coreAnswering?: boolean;
  frameSize: Size | null;
}) {
  const { t, show } = useLocale();
  const calibration = state.calibration;
  const quality = state.calibrationQuality;
  const badge = !calibration ? "NOT SET" : quality ? quality.quality.toUpperCase() : "CHECKING";
  const info = toolInfo(state.tool);
  const pending = state.pendingPoints.length;
  const receipt = state.receipt;
  return (
    <section className="inspector-section measurement-section" aria-labelledby="measurement-section-heading">
      <div className="section-heading">
        <h2 id="measurement-section-heading">{t("MANUAL MEASUREMENT")}</h2>
        <span className={`calibration-quality ${calibration && quality ? quality.quality : "unknown"}`}>{t(badge)}</span>
      </div>
      <div className="measurement-evidence-controls">
        <div className="section-heading">
          <span className="field-label">{t("MEASUREMENT PREVIEW")}</span>
          <span className="field-label">{t(!coreAnswering ? notAnsweringCard.label : previewRunning ? "LIVE" : "STOPPED")}</span>
        </div>
        <p className="camera-detail">
          {t(
            !coreAnswering
              ? notAnsweringCard.message
              : previewRunning
                ? "Click or drag directly on the live preview. Measurements and reports remain bound to one traceable evidence frame without pausing the video."
                : previewStoppedText,
          )}
        </p>
      </div>
      <ToolGrid tool={state.tool} busy={busy} onSelect={actions.selectTool} />
      <ManualCoordinateForm
        tool={state.tool}
        frameSize={frameSize}
        disabled={busy || !previewRunning}
        onMeasurePoints={(points) => void actions.measureFromCoordinates(points)}
        onMeasureRect={(rect) => void actions.measureRectangle(rect)}
      />
      <div className="card compact">
        <div className="section-heading">
          <span className="field-label">{t("CALIBRATION")}</span>
          <span className="mono calibration-value">{calibration ? `${fixed(calibration.millimetersPerPixel, 6)} mm/px` : t("Not calibrated")}</span>
        </div>
        <NumberField
          label="KNOWN DISTANCE MM"
          focusName={manualControlNames.knownDistance}
          value={state.knownDistance}
          min={minimumKnownDistance}
          max={maximumKnownDistance}
          step={0.1}
          disabled={busy}
          onChange={(n) => actions.setKnownDistance(n ?? 0)}
          onCommit={() => void actions.commitKnownDistance()}
        />
        <button
          type="button"
          className="secondary-button"
          aria-label={t("Clear calibration and measurements")}
          title={t("Clears the shared calibration and all dependent manual measurement results")}
          disabled={busy || !calibration}
          onClick={actions.clearCalibration}
        >
          <Label text={t("Clear calibration & measurements")} />
        </button>
        <p className="camera-detail">
          {calibration && quality
            ? `${t(quality.message)} ${t(quality.reason)}`
            : t("No shared calibration is active. Manual and Auto Measurement can still report pixels; physical dimensions require calibration.")}
        </p>
      </div>
      <p className="measurement-progress">
        {t(info.name)} · {t(pending === 1 ? "{count} point" : "{count} points", { count: pending })}
      </p>
      <p className="measurement-message" role="status" data-testid="measurement-message">
        {show(state.message)}
      </p>
      <div className="measurement-actions">
        {state.tool === "polygon" ? (
          <button type="button" className="secondary-button" disabled={busy || pending < 3} onClick={() => void actions.finishPolygon()}>
            <Label text={t("Finish polygon")} />
          </button>
        ) : null}
        {pending > 0 ? (
          <button type="button" className="secondary-button" onClick={actions.cancelInput}>
            <Label text={t("Discard unfinished {tool}", { tool: t(info.name).toLowerCase() })} />
          </button>
        ) : null}
        <button type="button" className="secondary-button" disabled={busy || state.definitions.length === 0} onClick={actions.clearMeasurements}>
          <Label text={t("Clear all")} />
        </button>
      </div>
      <MeasurementList
        definitions={state.definitions}
        results={state.results}
        failures={state.failures}
        busy={busy}
        onRemove={actions.removeMeasurement}
      />
      <ReportActions
        exportLabel="Export JSON / CSV / PDF"
        canExport={!busy && state.results.length > 0}
        canOpen={!busy && receipt !== null}
        onExport={() => void actions.exportReport()}
        onOpen={() => void actions.openOutput()}
      />
      {receipt ? (
        <p className="camera-detail mono">
          {t("{reportId} · evidence JPEG · JSON", { reportId: receipt.reportId })}
          {receipt.csvPath ? " · CSV" : ""}
          {receipt.pdfPath ? " · PDF" : ""}
        </p>
      ) : null}
    </section>
  );
}
