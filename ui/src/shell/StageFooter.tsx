// The line under the stage: what a gesture does on this tab, its keys, the preview state and the frame counter.
// While the program behind the page does not answer, no hint reads as live.
import { useLocale } from "../i18n/LocaleProvider";
import type { InteractionMode } from "../stage/paintStage";
import type { TabId } from "../kit/defaults";

export function StageFooter({
  activeTab,
  interactionMode,
  previewRunning,
  coreAnswering = true,
  frameCounter,
}: {
  activeTab: TabId;
  interactionMode: InteractionMode;
  previewRunning: boolean;
  coreAnswering?: boolean;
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
  const hints: { cap: string; text: string }[] = [{ cap: t(cap), text: t(hint) }];
  if (activeTab === "camera" || activeTab === "inspect") hints.push({ cap: "SPACE", text: t("Pause / resume") });
  if (activeTab === "measure") {
    hints.push({
      cap: t(previewRunning ? "LIVE" : "STOPPED"),
      text: t(previewRunning ? "Measurements bind evidence without pausing video" : "Resume preview from Camera or Inspect"),
    });
  }
  if (activeTab === "autoMeasure") hints.push({ cap: t("LIVE"), text: t("Runs use the latest frame") });
  const shown = coreAnswering ? hints : hints.map((h) => (h.cap === t("LIVE") ? { cap: t("STOPPED"), text: t("Not answering") } : h));
  // The hints give way, each ending in an ellipsis with its whole text in its tooltip; the frame
  // counter keeps its width, since a number cut short reads as another number.
  return (
    <footer className="stage-footer">
      {shown.map((h, i) => (
        <span key={i} className="stage-hint" title={`${h.cap} ${h.text}`}>
          <kbd>{h.cap}</kbd> {h.text}
        </span>
      ))}
      <span className="stage-sequence">
        <kbd>{t("FRAME")}</kbd> <span data-testid="frame-counter">{String(frameCounter).padStart(6, "0")}</span>
      </span>
    </footer>
  );
}
