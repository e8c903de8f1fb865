// The auto measure tab's inspector: shared calibration, the latest result, adding tools with
// their Search ROIs, the tool list and editor, runs and exports, and every tool result.
import type { CalibrationInfo, CalibrationQualityResult, Size } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import type { AutoActions } from "./autoActions";
import { AutoCalibrationSummary } from "./AutoCalibrationSummary";
import { AutoImmediateResult } from "./AutoImmediateResult";
import { AutoResultList } from "./AutoResultList";
import { AutoRunActions } from "./AutoRunActions";
import { currentReceipt, selectedTool, type AutoState } from "./autoState";
import { AutoToolAdder } from "./AutoToolAdder";
import { AutoToolEditor } from "./AutoToolEditor";
import { AutoToolList } from "./AutoToolList";
import { SearchRoiCoordinateEditor } from "./SearchRoiCoordinateEditor";
import { Label } from "../kit/Label";

export function AutoMeasurementPanel({
  state,
  actions,
  busy,
  currentFrameReady,
  frameSize,
  calibration,
  calibrationQuality,
  onOpenCalibration,
}: {
  state: AutoState;
  actions: AutoActions;
  busy: boolean;
  currentFrameReady: boolean;
  frameSize: Size | null;
  calibration: CalibrationInfo | null;
  calibrationQuality: CalibrationQualityResult | null;
  onOpenCalibration: () => void;
}) {
  const { t, show } = useLocale();
  const selected = selectedTool(state);
  const tools = state.tools;
  const rois = tools.filter((tool) => tool.searchRoi).length;
  const immediate = state.result?.results.find((r) => r.toolId === state.selectedToolId) ?? null;
  const editing = state.pendingKind !== null || state.redrawingToolId !== null;
  const countLine = `{tools} ${tools.length === 1 ? "tool" : "tools"} · {rois} ${rois === 1 ? "Search ROI" : "Search ROIs"} defined`;
  return (
    <section className="inspector-section auto-measurement-section" aria-labelledby="auto-section-heading">
      <div className="section-heading">
        <h2 id="auto-section-heading">{t("AUTO MEASUREMENT")}</h2>
        <span className="reference-state">
          {tools.length} {tools.length === 1 ? "TOOL" : "TOOLS"}
        </span>
      </div>
      <AutoCalibrationSummary calibration={calibration} quality={calibrationQuality} frameSize={frameSize} onOpenCalibration={onOpenCalibration} />
      <AutoImmediateResult result={immediate} />
      <AutoToolAdder pendingKind={state.pendingKind} busy={busy} onAdd={actions.startAdd} onCancel={actions.cancelAdd} />
      {editing ? (
        <SearchRoiCoordinateEditor
          searchRect={selected?.searchRoi?.rect ?? null}
          toolId={selected?.id ?? null}
          frameSize={frameSize}
          busy={busy}
          currentFrameReady={currentFrameReady}
          onApply={actions.applySearchRoiCoordinates}
        />
      ) : null}
      <div className="auto-search-roi-model" aria-label={t("Search ROI model")}>
        <span className="field-label">{t("1 TOOL · 1 SEARCH ROI")}</span>
        <span className="camera-detail">{t(countLine, { tools: tools.length, rois })}</span>
        <span className="camera-detail">
          {t("Each tool owns exactly one Search ROI. Creating, redrawing and deleting a Search ROI are explicit operations.")}
        </span>
      </div>
      <AutoToolList tools={tools} selectedToolId={state.selectedToolId} busy={busy} onSelect={actions.selectTool} />
      {selected ? (
        <AutoToolEditor tool={selected} redrawing={state.redrawingToolId === selected.id} toolCount={tools.length} busy={busy} actions={actions} />
      ) : tools.length > 0 ? (
        <button type="button" className="text-button" disabled={busy} onClick={actions.deleteAllTools}>
          <Label text={t("Delete all tools")} />
        </button>
      ) : null}
      <AutoRunActions
        selected={selected}
        toolCount={tools.length}
        hasResult={state.result !== null}
        receiptCurrent={currentReceipt(state) !== null}
        edgePreview={state.edgePreview}
        busy={busy}
        currentFrameReady={currentFrameReady}
        actions={actions}
      />
      <p className="measurement-message" role="status" aria-label={t("Auto Measurement activity")} data-testid="auto-message">
        {show(state.message)}
      </p>
      <AutoResultList result={state.result} />
    </section>
  );
}
