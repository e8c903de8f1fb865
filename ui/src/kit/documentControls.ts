// The recipe and project tabs' controls that the shell hands the focus on to ("Go to Save" of the
// unsaved-changes confirmation), by the name each carries.
import { namedControl } from "../gateway/focusReturn";

export const documentControlNames = {
  recipeSave: "recipe-save",
  projectSave: "project-save",
} as const;

export const documentControl = {
  save: (tab: "recipe" | "project") => namedControl(tab === "recipe" ? documentControlNames.recipeSave : documentControlNames.projectSave),
};
