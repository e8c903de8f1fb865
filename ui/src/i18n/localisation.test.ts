import { describe, expect, it } from "vitest";
import { MessageCatalogue } from "./catalogue";
import { isAlreadyReconciledError, isBatchBindingError, isOutcomeAmbiguousError, mapCommandError } from "./commandErrors";
import { deferred, fillPlaceholders, placeholderNames, showMessage, statusKey, statusWord, translateMessage } from "./messages";
import { negotiateLocale, startupLocale } from "./negotiate";
import { parseTextSize } from "./textSize";

describe("locale negotiation", () => {
  it.each([
    [["zh-TW", "zh-CN"], "zh-CN"],
    [["zh-Hant-HK"], "en"],
    [["zh-Hans-CN"], "zh-CN"],
    [["zh_SG"], "zh-CN"],
    [["ZH"], "zh-CN"],
    [["zh-HK", "zh-MO"], "en"],
    [["en-GB"], "en"],
    [["fr-FR"], "en"],
    [["fr-FR", "zh"], "zh-CN"],
    [[], "en"],
  ])("%j gives %s", (tags, expected) => {
    expect(negotiateLocale(tags)).toBe(expected);
  });

  it("a stored locale wins over the web view's languages, even an unknown one", () => {
    expect(startupLocale({ readStored: () => "de", preferredLanguages: () => ["zh-CN"] })).toBe("en");
    expect(startupLocale({ readStored: () => "zh-CN", preferredLanguages: () => ["en"] })).toBe("zh-CN");
  });

  it("nothing stored or unreadable storage falls back to the web view's languages", () => {
    expect(startupLocale({ readStored: () => "", preferredLanguages: () => ["zh-CN"] })).toBe("zh-CN");
    expect(
      startupLocale({
        readStored: () => {
          throw new Error("denied");
        },
        preferredLanguages: () => ["zh_CN"],
      }),
    ).toBe("zh-CN");
  });
});

describe("translation and placeholders", () => {
  it.each([
    ["{count} results", undefined, "{count} results"],
    ["{count} results", { count: 3 }, "3 results"],
    ["{a-b} and {a}", { a: 1, "a-b": 2 }, "{a-b} and 1"],
    ["{x}{x}", { x: "y" }, "yy"],
    ["{missing} stays", { other: 1 }, "{missing} stays"],
  ])("%s with %j is %s", (text, values, expected) => {
    expect(fillPlaceholders(text, values as Record<string, string | number> | undefined)).toBe(expected);
  });

  it("looks texts up in the current locale and leaves unknown texts in English", () => {
    expect(translateMessage("zh-CN", "OK")).toBe("合格");
    expect(translateMessage("zh-CN", "{count} results", { count: 2 })).toBe("2 个结果");
    expect(translateMessage("zh-CN", "Not a catalogue text 42")).toBe("Not a catalogue text 42");
    expect(translateMessage("en", "OK")).toBe("OK");
    expect(translateMessage("xx", "OK")).toBe("OK");
  });

  it("deferred messages are translated when shown, nested values first", () => {
    const message = deferred("{name} set to {value}", { name: "Gain", value: deferred("On", {}) });
    expect(showMessage("en", message)).toBe("Gain set to On");
    expect(showMessage("zh-CN", message)).toBe("Gain 已设置为 开");
    expect(showMessage("zh-CN", "Ready")).toBe("就绪");
  });

  it.each([
    ["en", "passed", "passed"],
    ["zh-CN", "passed", "通过"],
    ["zh-CN", "failed", "失败"],
    ["zh-CN", "Warning", "警告"],
    ["zh-CN", "not-started", "未开始"],
    ["en", "not-started", "not-started"],
    ["zh-CN", "in-review", "in-review"],
  ])("a status word in %s: %s is %s (looked up as the catalogue keys it, else kept)", (tag, status, shown) => {
    expect(statusWord(tag, status)).toBe(shown);
  });
});

describe("the status words of the records", () => {
  // Every word the core's records can hold, read from the core's own list, so that a status the
  // core gains without a catalogue text fails here rather than showing in English.
  const enumTexts = Object.values(
    import.meta.glob("../../../src/records/enum_texts.hpp", { query: "?raw", import: "default", eager: true }) as Record<string, string>,
  ).join("");
  const wordsOf = (record: string) => {
    const m = new RegExp(`KESTRUM_ENUM_TEXTS\\(${record},([^;]*)\\);`).exec(enumTexts);
    return m ? [...m[1].matchAll(/"([^"]*)"sv/g)].map((w) => w[1]) : [];
  };
  // The records whose words the page shows as status labels.
  const shownAsStatus = [
    "AutoMeasurementResultStatus",
    "AutoMeasurementQualityLevel",
    "AutoMeasurementDiagnosticStatus",
    "AutoMeasurementConfidenceLevel",
    "AutoMeasurementDirection",
    "AutoMeasurementEdgePolarity",
    "CalibrationQualityLevel",
    "ReferenceInspectionDecision",
    "RecipeMode",
    "ProjectMode",
    "RecipeValidationSeverity",
    "RecipeExecutionPreviewSeverity",
    "SetupReadinessStatus",
    "WorkflowRunStatus",
    "WorkflowStepStatus",
    "WorkflowNodeStatus",
    "BatchSessionStatus",
    "CameraLifecycle",
    "CameraControlScope",
  ];
  const words = shownAsStatus.flatMap((record) => {
    const found = wordsOf(record);
    return found.length > 0 ? found.map((word) => [record, word]) : [[record, "(no such record)"]];
  });

  it.each(words)("%s %s has a catalogue text", (_record, word) => {
    const key = statusKey(word);
    expect(Object.prototype.hasOwnProperty.call(MessageCatalogue, key), key).toBe(true);
  });

  it("reads a hyphen as a blank, as the catalogue keys the words", () => {
    expect(statusKey("not-started")).toBe("NOT STARTED");
    expect(translateMessage("zh-CN", statusKey("not-started"))).toBe("未开始");
    expect(translateMessage("zh-CN", statusKey("dark-to-light"))).toBe("暗 → 亮");
  });
});

describe("catalogue", () => {
  const entries = Object.entries(MessageCatalogue);

  // 1,104 texts of the interface and the core, 26 of the stage and the measurement panels, 12 of
  // the recipe tab and the run station, 23 status words and run card texts, 5 of the program
  // not answering and of a Batch waiting for its reconcile or completed while another is active,
  // and 15 of a Batch run on another frame source, of the openers' failures and of the native
  // chooser's filters.
  it("holds 1,185 unique keys", () => {
    expect(entries.length).toBe(1185);
  });

  it("every value keeps its key's placeholders by name", () => {
    const broken = entries.filter(([key, value]) => placeholderNames(key).join() !== placeholderNames(value).join());
    expect(broken).toEqual([]);
  });
});

describe("command error mapping", () => {
  it.each([
    [{ code: "recipe_revision_conflict", message: "x" }, "Recipe was changed elsewhere. Reload it before saving again."],
    [{ code: "project_write_failed", message: "x" }, "Project could not be saved safely. Check file access and disk space, then reload the library before retrying."],
    [{ code: "recipe_json_invalid", message: "x" }, "Recipe file is damaged or invalid. Choose another saved file or contact support."],
    [{ code: "project_list_entry_invalid", message: "x" }, "Project library contains an unreadable file. Other saved files were not changed; contact support for recovery."],
    [{ code: "recipe_name_too_long", message: "Recipe name must be at most 120 characters." }, "Recipe name must be at most 120 characters."],
    [{ code: "camera_start_timeout", message: "The camera did not start." }, "The camera did not start."],
    ["plain text from the shell", "plain text from the shell"],
    [new Error("The preview frame packet is truncated."), "The preview frame packet is truncated."],
    [{ code: 7 }, "An unexpected application error occurred."],
    [null, "An unexpected application error occurred."],
  ])("%j gives its text", (error, expected) => {
    expect(mapCommandError(error)).toBe(expected);
  });

  it("recognises the run station's codes only on records with a text code", () => {
    expect(isBatchBindingError({ code: "workflow_operation_batch_binding_unknown" })).toBe(true);
    expect(isBatchBindingError("workflow_operation_batch_binding_unknown")).toBe(false);
    expect(isOutcomeAmbiguousError({ code: "workflow_operation_outcome_ambiguous" })).toBe(true);
    expect(isAlreadyReconciledError({ code: "workflow_operation_already_reconciled" })).toBe(true);
  });
});

describe("text size", () => {
  it.each([
    ["small", "small"],
    ["large", "large"],
    ["huge", "standard"],
    [null, "standard"],
  ])("stored %s starts as %s", (stored, expected) => {
    expect(parseTextSize(stored)).toBe(expected);
  });
});
