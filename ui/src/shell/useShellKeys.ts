// The keyboard: one window listener, by physical key. Escape cancels the tab's input; Space pauses
// or resumes the preview on the camera and inspect tabs, unless a control has the focus.
import { useEffect, useRef, type MutableRefObject } from "react";
import type { TabId } from "../kit/defaults";
import type { Panels } from "./useShellPort";

export function useShellKeys(activeTab: TabId, anythingBusy: boolean, panels: () => Panels, togglePreview: MutableRefObject<() => Promise<void>>) {
  const keyState = useRef({ activeTab, anythingBusy });
  keyState.current = { activeTab, anythingBusy };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const { activeTab: tab, anythingBusy: busy } = keyState.current;
      const p = panels();
      if (event.code === "Escape") {
        if (tab === "measure") p.manual.actions.cancelInput();
        else if (tab === "autoMeasure") p.auto.actions.cancelEditing();
        else if (tab === "inspect") p.inspection.actions.cancelAddMode();
        return;
      }
      if (event.code === "Space" && (tab === "camera" || tab === "inspect") && !busy) {
        const tag = (event.target as Element | null)?.tagName?.toLowerCase();
        if (tag === "input" || tag === "textarea" || tag === "button" || tag === "select") return;
        event.preventDefault();
        void togglePreview.current();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [panels, togglePreview]);
}
