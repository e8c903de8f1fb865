// The camera panel's controls that an operation hands the focus on to, by the name each carries.
import { namedControl } from "../gateway/focusReturn";

export const cameraControlNames = {
  connect: "camera-connect",
  applyFormat: "camera-apply-format",
  control: (id: string) => `camera-control:${id}`,
};

export const cameraControl = {
  connect: namedControl(cameraControlNames.connect),
  applyFormat: namedControl(cameraControlNames.applyFormat),
  control: (id: string) => namedControl(cameraControlNames.control(id)),
};
