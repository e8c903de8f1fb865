// The rail of tabs: the setup tabs, the run station apart, and the user manual.
import { useLocale } from "../i18n/LocaleProvider";
import { runTab, setupTabs, type TabId } from "../kit/defaults";
import { RailItem } from "./RailItem";
import { Label } from "../kit/Label";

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
          <Label text={t("User manual")} />
        </button>
      </div>
    </nav>
  );
}
