// The workspace's heading: the tab's title (or the loaded document's name) and the actions every
// setup tab keeps at hand (save the frame, pause or resume the preview, run the inspection).
import type { CameraHook } from "../camera/useCamera";
import { useLocale } from "../i18n/LocaleProvider";
import type { DeferredMessage } from "../i18n/messages";
import { RunInspectionButton } from "../inspection/RunInspectionButton";
import type { InspectionHook } from "../inspection/useInspection";
import type { TabId, TabInfo } from "../kit/defaults";
import { Label } from "../kit/Label";

export function WorkspaceHeading({
  tab,
  title,
  activeTab,
  inspection,
  camera,
  currentFrameReady,
  anythingBusy,
  previewRunning,
  onTogglePreview,
}: {
  tab: TabInfo;
  title: DeferredMessage;
  activeTab: TabId;
  inspection: InspectionHook;
  camera: CameraHook;
  currentFrameReady: boolean;
  anythingBusy: boolean;
  previewRunning: boolean;
  onTogglePreview: () => void;
}) {
  const { t, show } = useLocale();
  const i = inspection.state;
  const shownTitle = show(title);
  const eyebrow = t(tab.eyebrow);
  return (
    <header className="workspace-heading">
      <div>
        <p className="eyebrow" title={eyebrow}>
          {eyebrow}
        </p>
        <h1 title={shownTitle}>{shownTitle}</h1>
      </div>
      <div className="workspace-actions">
        <button type="button" className="secondary-button" disabled={i.busy || !currentFrameReady} onClick={() => void camera.actions.saveFrame()}>
          <span className="scan-icon" aria-hidden="true" />
          <Label text={t("Save frame")} />
        </button>
        {activeTab === "camera" || activeTab === "inspect" ? (
          <button type="button" className="primary-button" disabled={anythingBusy} onClick={onTogglePreview}>
            <span className={previewRunning ? "pause-icon" : "play-icon"} aria-hidden="true" />
            <Label text={t(previewRunning ? "Pause preview" : "Resume preview")} />
          </button>
        ) : null}
        {activeTab === "inspect" ? (
          <RunInspectionButton state={i} currentFrameReady={currentFrameReady} onRun={() => void inspection.actions.runInspection()} />
        ) : null}
      </div>
    </header>
  );
}
