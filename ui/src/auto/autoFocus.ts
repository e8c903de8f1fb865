// The auto measure panel's controls that its actions hand the focus on to, by the name each carries.
import { namedControl } from "../gateway/focusReturn";

export const autoControlNames = {
  firstAdd: "auto-add-first",
  cancelPending: "auto-cancel-pending",
  currentTool: "auto-current-tool",
  redraw: "auto-redraw",
};

export const autoControl = {
  firstAdd: namedControl(autoControlNames.firstAdd),
  cancelPending: namedControl(autoControlNames.cancelPending),
  currentTool: namedControl(autoControlNames.currentTool),
  redraw: namedControl(autoControlNames.redraw),
};
