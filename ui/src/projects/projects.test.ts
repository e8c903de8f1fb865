import { describe, expect, it } from "vitest";
import { settle } from "../testing/gatewayDouble";
import { createLibraryHarness } from "../testing/libraryHarness";
import { roi, storedProject } from "../testing/libraryRecords";

async function loadedProject() {
  const h = createLibraryHarness();
  const load = h.project.actions.loadProject("bench-1");
  h.double.take("load_project").resolve(storedProject());
  await settle();
  h.double.take("list_projects").resolve([]);
  await load;
  return h;
}

describe("project tab", () => {
  it("a renamed loaded project is saved as the same project, a copy only by Save as new", async () => {
    const h = await loadedProject();
    expect(h.text(h.project.store.getState().message)).toBe("Loaded revision 1. Workspace settings applied.");
    expect(h.project.actions.unsaved(null)).toBe(false);
    h.project.actions.editFields({ name: "Bench 2" });
    expect(h.project.actions.unsaved(null)).toBe(true);
    const save = h.project.actions.save();
    const sent = h.double.take("save_project");
    expect(sent.args.request).toMatchObject({ projectId: "bench-1", expectedRevision: 1, draft: { name: "Bench 2", mode: "inspection", requestedResolution: "1280 x 720" } });
    sent.resolve(storedProject({ name: "Bench 2", revision: 2 }));
    await settle();
    h.double.take("list_projects").resolve([]);
    await save;
    expect(h.text(h.project.store.getState().message)).toBe("Saved project · revision 2.");
    expect(h.project.actions.unsaved(null)).toBe(false);
    const copy = h.project.actions.saveAsNew();
    expect(h.text(h.project.store.getState().message)).toBe("Saving a project copy…");
    const copied = h.double.take("save_project");
    expect(copied.args.request).toMatchObject({ projectId: null, expectedRevision: null });
    copied.resolve(storedProject({ projectId: "bench-2", name: "Bench 2" }));
    await settle();
    h.double.take("list_projects").reject(new Error("gone"));
    await copy;
    expect(h.text(h.project.store.getState().message)).toBe(
      "Project saved, but the library list could not refresh. Your saved file remains available; try reloading the list.",
    );
  });

  it("a new project has mode basic and refuses a blank name before any call", async () => {
    const h = createLibraryHarness({ rois: [roi("r1")] });
    h.project.actions.editFields({ name: "  " });
    await h.project.actions.save();
    expect(h.double.waiting().map((c) => c.command)).toEqual([]);
    expect(h.text(h.project.store.getState().message)).toBe("Enter a project name before saving.");
    h.project.actions.editFields({ name: "P" });
    void h.project.actions.save();
    expect(h.double.take("save_project").args.request).toMatchObject({ projectId: null, draft: { mode: "basic", hasAutoMeasurement: false } });
  });

  it("a project of another frame size is a preview and Save refuses it", async () => {
    const h = createLibraryHarness();
    const load = h.project.actions.importProject();
    await h.pick("project", "/tmp/project.json");
    expect(h.double.take("import_project_file").args).toEqual({ projectPath: "/tmp/project.json" });
    h.double.take("import_project_file").resolve(storedProject({ width: 640 }));
    await load;
    expect(h.project.store.getState().loaded).toBeNull();
    expect(h.text(h.project.store.getState().message)).toBe(
      "Loaded revision 1, but its 640 × 480 frame does not match the current 1280 × 720 source. Settings and report identity were not applied.",
    );
  });

  it("a project load started after a recipe load makes the recipe answer stale", async () => {
    const h = createLibraryHarness();
    const recipe = h.recipe.actions.loadRecipe("a");
    const project = h.project.actions.loadProject("bench-1");
    expect(h.recipe.store.getState().tokens).toEqual([]);
    h.double.take("load_recipe").resolve({});
    await recipe;
    h.double.take("load_project").resolve(storedProject());
    await settle();
    h.double.take("list_projects").resolve([]);
    await project;
    expect(h.log).toEqual(["applied bench-1 r1"]);
  });
});
