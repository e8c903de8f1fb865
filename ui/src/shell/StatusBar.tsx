// The window's last line: camera health, the latest error and the version.
import type { CameraStatus } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import type { DeferredMessage } from "../i18n/messages";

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
