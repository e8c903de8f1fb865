// The bar above the workspace: the brand, the recipe or project in use, the camera source, text size and language.
import type { CameraStatus, SystemStatus } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import { statusKey } from "../i18n/messages";
import { textSizes, type TextSize } from "../i18n/textSize";
import type { TabId } from "../kit/defaults";

export function TopBar({
  activeTab,
  systemStatus,
  cameraStatus,
  textSize,
  onTextSize,
  coreAnswering,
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
  coreAnswering: boolean;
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
  const sourceError = fallbackError || !coreAnswering;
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
            {t(statusKey(mode))} {t("MODE")}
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
          <span className={sourceError ? "topbar-value status-error" : "topbar-value status-online"} title={sourceText}>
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
