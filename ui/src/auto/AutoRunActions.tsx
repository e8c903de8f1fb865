// Edge preview, runs, repeatability and export of the automatic tools, with the edge preview of
// the selected tool.
import type { AutoMeasurementEdgePreview, AutoMeasurementTool } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import type { AutoActions } from "./autoActions";
import { edgePreviewLines } from "./autoDisplay";
import { Label } from "../kit/Label";

export function AutoRunActions({
  selected,
  toolCount,
  hasResult,
  receiptCurrent,
  edgePreview,
  busy,
  currentFrameReady,
  actions,
}: {
  selected: AutoMeasurementTool | null;
  toolCount: number;
  hasResult: boolean;
  receiptCurrent: boolean;
  edgePreview: AutoMeasurementEdgePreview | null;
  busy: boolean;
  currentFrameReady: boolean;
  actions: AutoActions;
}) {
  const { t, show } = useLocale();
  const ready = !busy && currentFrameReady;
  const selectedEnabled = selected?.enabled === true;
  const preview = edgePreview && selected && edgePreview.toolId === selected.id ? edgePreview : null;
  return (
    <div className="auto-run-actions">
      <div className="auto-field-grid">
        <button
          type="button"
          className="secondary-button"
          disabled={!ready || !selectedEnabled || !selected?.searchRoi}
          onClick={() => void actions.previewEdges()}
        >
          <Label text={t("Edge Preview")} />
        </button>
        <button type="button" className="primary-button" aria-busy={busy} disabled={!ready || !selectedEnabled} onClick={() => void actions.run(false)}>
          <Label text={t(busy ? "Running…" : "Run selected")} />
        </button>
        <button type="button" className="secondary-button" disabled={!ready || toolCount === 0} onClick={() => void actions.run(true)}>
          <Label text={t("Run all")} />
        </button>
        <button type="button" className="secondary-button" disabled={!ready || !selectedEnabled} onClick={() => void actions.testRepeatability()}>
          <Label text={t("Repeatability 3×")} />
        </button>
      </div>
      {preview ? (
        <div className={`auto-edge-preview ${preview.status}`} data-testid="auto-edge-preview">
          {edgePreviewLines(preview).map((line, i) => (
            <p key={i} className={i === 0 ? "field-label" : "camera-detail"}>
              {show(line)}
            </p>
          ))}
        </div>
      ) : null}
      <div className="auto-export-actions">
        <button type="button" className="secondary-button" disabled={busy || !hasResult} onClick={() => void actions.exportResult("json")}>
          <Label text={t("Export JSON")} />
        </button>
        <button type="button" className="secondary-button" disabled={busy || !hasResult} onClick={() => void actions.exportResult("csv")}>
          <Label text={t("Export CSV")} />
        </button>
      </div>
      <button type="button" className="text-button" disabled={busy || !receiptCurrent} onClick={() => void actions.openOutput()}>
        <Label text={t("Open output")} />
      </button>
    </div>
  );
}
