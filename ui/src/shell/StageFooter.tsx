// The line under the stage: what a gesture does on this tab, its keys, the preview state and the frame counter.
import { useLocale } from "../i18n/LocaleProvider";
import type { InteractionMode } from "../stage/paintStage";
import type { TabId } from "../kit/defaults";

export function StageFooter({
  activeTab,
  interactionMode,
  previewRunning,
  frameCounter,
}: {
  activeTab: TabId;
  interactionMode: InteractionMode;
  previewRunning: boolean;
  frameCounter: number;
}) {
  const { t } = useLocale();
  const cap = interactionMode === "view" ? "LIVE" : interactionMode === "none" ? "RUN" : interactionMode === "point" ? "CLICK" : "DRAG";
  const hint =
    activeTab === "workflow"
      ? "Use current frame"
      : activeTab === "camera"
        ? "Live camera preview"
        : activeTab === "autoMeasure"
          ? "Define Search ROI"
          : activeTab === "measure"
            ? interactionMode === "point"
              ? "Place point"
              : "Measure rectangle"
            : "Define ROI";
  return (
    <footer className="stage-footer">
      <span>
        <kbd>{t(cap)}</kbd> {t(hint)}
      </span>
      {activeTab === "camera" || activeTab === "inspect" ? (
        <span>
          <kbd>SPACE</kbd> {t("Pause / resume")}
        </span>
      ) : null}
      {activeTab === "measure" ? (
        <span>
          <kbd>{t(previewRunning ? "LIVE" : "STOPPED")}</kbd>{" "}
          {t(previewRunning ? "Measurements bind evidence without pausing video" : "Resume preview from Camera or Inspect")}
        </span>
      ) : null}
      {activeTab === "autoMeasure" ? (
        <span>
          <kbd>{t("LIVE")}</kbd> {t("Runs use the latest frame")}
        </span>
      ) : null}
      <span className="stage-sequence">
        <kbd>{t("FRAME")}</kbd> <span data-testid="frame-counter">{String(frameCounter).padStart(6, "0")}</span>
      </span>
    </footer>
  );
}
