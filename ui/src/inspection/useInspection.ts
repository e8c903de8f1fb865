// Binds the inspect tab's reducer and actions for the shell; the shell calls the named
// transitions (source changed, control changed, tab left, setup replaced) and nothing else.
import { useMemo } from "react";
import type { AlignmentSettings, BrightnessInspectionSettings, NamedRoi, ReferenceAsset, ReferenceComparisonSettings } from "../gateway/records";
import { usePanelStore } from "../kit/panelStore";
import type { ShellPort } from "../kit/shellPort";
import { createInspectionActions } from "./inspectionActions";
import { initialInspectionState, inspectionReducer } from "./inspectionState";

export interface InspectionSetup {
  rois: NamedRoi[];
  reference: ReferenceAsset | null;
  comparison: ReferenceComparisonSettings;
  alignment: AlignmentSettings;
  brightnessRule: BrightnessInspectionSettings;
}

export function useInspection(port: ShellPort) {
  const [state, store] = usePanelStore(inspectionReducer, () => initialInspectionState);
  const actions = useMemo(() => {
    const base = createInspectionActions(port, store);
    return {
      ...base,
      // A loaded project or recipe brings its own ROIs (the first selected), reference and rules.
      replaceSetup(setup: InspectionSetup) {
        store.dispatch({ type: "setupReplaced", ...setup });
      },
    };
  }, [port, store]);
  return { state, store, actions };
}

export type InspectionHook = ReturnType<typeof useInspection>;
