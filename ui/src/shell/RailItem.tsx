// One tab of the rail: its number, title and subtitle.
import { useLocale } from "../i18n/LocaleProvider";
import { type TabId, type TabInfo } from "../kit/defaults";
import { Label } from "../kit/Label";

export function RailItem({ tab, active, onSelect, run }: { tab: TabInfo; active: boolean; onSelect: (id: TabId) => void; run?: boolean }) {
  const { t } = useLocale();
  const classes = ["rail-item", run ? "rail-run-item" : "", active ? "is-active" : ""].filter(Boolean).join(" ");
  return (
    <button type="button" className={classes} aria-label={t(tab.accessibleName)} aria-current={active ? "page" : undefined} onClick={() => onSelect(tab.id)}>
      <span className="rail-number">{tab.rail}</span>
      <span className="rail-text">
        <span className="rail-title">
          <Label text={t(tab.label)} />
        </span>
        <span className="rail-sub">
          <Label text={t(tab.subLabel)} />
        </span>
      </span>
    </button>
  );
}
