// The measure panel's controls that an action, here or on another tab, hands the focus on to, by
// the name each carries.
import { namedControl } from "../gateway/focusReturn";

export const manualControlNames = {
  activeTool: "manual-active-tool",
  knownDistance: "manual-known-distance",
};

export const manualControl = {
  activeTool: namedControl(manualControlNames.activeTool),
  knownDistance: namedControl(manualControlNames.knownDistance),
};
