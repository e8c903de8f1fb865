// Binds the measure tab's reducer and actions for the shell, and asks for the calibration quality
// whenever the calibration or the frame source changes.
import { useEffect, useMemo } from "react";
import type { SystemStatus } from "../gateway/records";
import { usePanelStore } from "../kit/panelStore";
import type { ShellPort } from "../kit/shellPort";
import { createManualActions, type ManualLinks } from "./measurementActions";
import { initialManualState, manualReducer } from "./measurementState";

export function useManualMeasurement(port: ShellPort, links: ManualLinks, systemStatus: SystemStatus | null) {
  const [state, store] = usePanelStore(manualReducer, () => initialManualState);
  const actions = useMemo(() => createManualActions(port, store, links), [port, store, links]);
  useEffect(() => {
    if (systemStatus) void actions.refreshCalibrationQuality();
  }, [actions, state.calibration, systemStatus]);
  return { state, store, actions };
}

export type ManualHook = ReturnType<typeof useManualMeasurement>;
