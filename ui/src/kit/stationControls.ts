// The run station's controls that an operation, here or on another tab, hands the focus on to.
import { namedControl } from "../gateway/focusReturn";

export const stationControlNames = {
  run: "run-recipe",
  reconcile: "reconcile",
  startBatch: "start-batch",
  endBatch: "end-batch",
} as const;

export const stationControl = {
  run: namedControl(stationControlNames.run),
  reconcile: namedControl(stationControlNames.reconcile),
  startBatch: namedControl(stationControlNames.startBatch),
  endBatch: namedControl(stationControlNames.endBatch),
};
