// The window's last line: camera health, the latest error and the version.
import type { CameraStatus } from "../gateway/records";
import { useLocale } from "../i18n/LocaleProvider";
import type { DeferredMessage } from "../i18n/messages";
import { coreNotAnsweringMessage } from "../gateway/invokeCommand";

export function StatusBar({
  cameraStatus,
  globalError,
  appVersion,
  coreAnswering,
}: {
  coreAnswering: boolean;
  cameraStatus: CameraStatus;
  globalError: DeferredMessage | null;
  appVersion: string;
}) {
  const { t, show } = useLocale();
  const attention = !coreAnswering || cameraStatus.lifecycle === "error";
  // While the program does not answer that is the page's one error, whatever an action wrote last.
  const error = coreAnswering ? globalError : coreNotAnsweringMessage;
  return (
    <footer className="statusbar">
      <div className="statusbar-left">
        <span className={attention ? "healthy-dot is-error" : "healthy-dot"} aria-hidden="true" />
        <span>{t(!coreAnswering ? "Not answering" : attention ? "Camera needs attention" : "Ready")}</span>
      </div>
      <div className="statusbar-center">
        {error ? (
          <span role="alert" className="error-text" title={show(error)}>
            {show(error)}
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
