// The fixed regions around the stage: boot screen, top bar, rail, stage footer and status bar.
import type { CameraStatus, SystemStatus } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import type { DeferredMessage } from "../i18n/messages";
import { textSizes, type TextSize } from "../i18n/textSize";
import type { InteractionMode } from "../stage/paintStage";
import { runTab, setupTabs, type TabId, type TabInfo } from "../kit/defaults";

export function BootScreen({ error }: { error: string | null }) {
  const { t } = useLocale();
  return (
    <div className="boot-screen">
      <div className="brand-mark">K</div>
      {error ? (
        <p role="alert" className="error-text">
          {error}
        </p>
      ) : (
        <p>{t("Starting KESTRUM inspection runtime…")}</p>
      )}
    </div>
  );
}

export function TopBar({
  activeTab,
  systemStatus,
  cameraStatus,
  textSize,
  onTextSize,
  recipeName,
  projectName,
  mode,
  modeState,
}: {
  recipeName: string | null;
  projectName: string | null;
  mode: string;
  modeState: { kind: "stale" | "dirty" | "revision" | "none"; revision?: number };
  activeTab: TabId;
  systemStatus: SystemStatus;
  cameraStatus: CameraStatus;
  textSize: TextSize;
  onTextSize: (size: TextSize) => void;
}) {
  const { t, locale, locales, setLocale } = useLocale();
  const workspaceName =
    activeTab === "recipe"
      ? (recipeName ?? t("Unsaved recipe"))
      : activeTab === "workflow"
        ? (recipeName ?? t("No workflow recipe"))
        : (projectName ?? t("Unsaved workspace"));
  const nativeSource = systemStatus.frameSource === "native-camera";
  const fallbackError = !nativeSource && cameraStatus.lifecycle === "error";
  const sourceText = fallbackError
    ? t("Synthetic fallback · native camera error")
    : nativeSource
      ? (cameraStatus.activeCamera?.name ?? t("Native camera"))
      : t("Synthetic camera");
  return (
    <header className="topbar">
      <div className="brand">
        <div className="brand-mark">K</div>
        <div>
          <div className="brand-word">KESTRUM</div>
          <div className="brand-sub">{t("INSPECTION STUDIO")}</div>
        </div>
      </div>
      <div className="topbar-meta">
        <div className="topbar-meta-item">
          <span className="topbar-label">{t("WORKSPACE")}</span>
          <span className="topbar-value" title={workspaceName}>
            {workspaceName}
          </span>
          <span className="workspace-mode-state">
            {t(mode.toUpperCase())} {t("MODE")}
            {modeState.kind === "stale" ? (
              <>
                {" · "}
                <span className="stale">{t("RESULT STALE")}</span>
              </>
            ) : modeState.kind === "dirty" ? (
              <>
                {" · "}
                <span className="dirty">{t("UNSAVED CHANGES")}</span>
              </>
            ) : modeState.kind === "revision" ? (
              ` · ${t("REV")} ${modeState.revision}`
            ) : null}
          </span>
        </div>
        <div className="topbar-meta-item">
          <span className="topbar-label">{t("FRAME SOURCE")}</span>
          <span className={fallbackError ? "topbar-value status-error" : "topbar-value status-online"} title={sourceText}>
            {sourceText}
          </span>
        </div>
        <label className="topbar-meta-item">
          <span className="topbar-label">{t("Language")}</span>
          <select className="language-control" aria-label={t("Language")} value={locale} onChange={(e) => setLocale(e.target.value)}>
            {locales.map((l) => (
              <option key={l.tag} value={l.tag}>
                {l.nativeName}
              </option>
            ))}
          </select>
        </label>
        <label className="topbar-meta-item">
          <span className="topbar-label">{t("Text size")}</span>
          <select
            className="text-size-control"
            aria-label={t("Text size")}
            value={textSize}
            onChange={(e) => onTextSize(e.target.value as TextSize)}
          >
            {textSizes.map((s) => (
              <option key={s.value} value={s.value}>
                {t(s.label)}
              </option>
            ))}
          </select>
        </label>
      </div>
    </header>
  );
}

function RailItem({ tab, active, onSelect, run }: { tab: TabInfo; active: boolean; onSelect: (id: TabId) => void; run?: boolean }) {
  const { t } = useLocale();
  const classes = ["rail-item", run ? "rail-run-item" : "", active ? "is-active" : ""].filter(Boolean).join(" ");
  return (
    <button type="button" className={classes} aria-label={t(tab.accessibleName)} aria-current={active ? "page" : undefined} onClick={() => onSelect(tab.id)}>
      <span className="rail-number">{tab.rail}</span>
      <span className="rail-text">
        <span className="rail-title">{t(tab.label)}</span>
        <span className="rail-sub">{t(tab.subLabel)}</span>
      </span>
    </button>
  );
}

export function Rail({ activeTab, onSelect, onUserManual }: { activeTab: TabId; onSelect: (id: TabId) => void; onUserManual: () => void }) {
  const { t } = useLocale();
  return (
    <nav className="rail">
      <p className="rail-section-label">{t("SETUP")}</p>
      <div role="group" aria-label={t("Setup workspaces")} className="rail-group">
        {setupTabs.map((tab) => (
          <RailItem key={tab.id} tab={tab} active={tab.id === activeTab} onSelect={onSelect} />
        ))}
      </div>
      <p className="rail-section-label rail-run-label">{t("RUN")}</p>
      <div role="group" aria-label={t("Run workspace")} className="rail-group">
        <RailItem tab={runTab} active={activeTab === runTab.id} onSelect={onSelect} run />
      </div>
      <div className="rail-note">
        <button type="button" className="secondary-button" onClick={onUserManual}>
          {t("User manual")}
        </button>
      </div>
    </nav>
  );
}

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

export function StatusBar({
  cameraStatus,
  globalError,
  appVersion,
}: {
  cameraStatus: CameraStatus;
  globalError: DeferredMessage | null;
  appVersion: string;
}) {
  const { t, show } = useLocale();
  const attention = cameraStatus.lifecycle === "error";
  return (
    <footer className="statusbar">
      <div className="statusbar-left">
        <span className={attention ? "healthy-dot is-error" : "healthy-dot"} aria-hidden="true" />
        <span>{t(attention ? "Camera needs attention" : "Ready")}</span>
      </div>
      <div className="statusbar-center">
        {globalError ? (
          <span role="alert" className="error-text" title={show(globalError)}>
            {show(globalError)}
          </span>
        ) : (
          <span>{t("No active warnings")}</span>
        )}
      </div>
      <div className="statusbar-right">
        KESTRUM Studio v{appVersion}
      </div>
    </footer>
  );
}
