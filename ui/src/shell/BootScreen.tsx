// What the window shows until the first system status arrives, or why it could not start.
import { useLocale } from "../i18n/LocaleProvider";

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
