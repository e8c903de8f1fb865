// The panels in Simplified Chinese, a sweep for controls without an accessible name, the
// keyboard path to "+ Add another ROI", and the user manual reached from the served page.
import { existsSync, readFileSync } from "node:fs";
import { connectFakeCamera, dragFrame, expect, openPage, openTab, unnamedControls, waitFor } from "../helpers.mjs";
import { runCommands } from "./documents.mjs";
import { cameraCommands, fakeFrame } from "./inspect.mjs";

// English texts of the three panels that must not be left untranslated in 简体中文.
const englishTexts = {
  Inspect: ["REGIONS OF INTEREST", "POSITION ALIGNMENT", "REFERENCE IMAGE", "RESULT DETAILS", "INSPECTION WORKFLOW", "Capture reference"],
  Measure: ["MANUAL MEASUREMENT", "MEASUREMENT WORKFLOW", "KNOWN DISTANCE MM", "MEASUREMENTS", "Calibrate", "Polygon"],
  "Auto Measure": ["AUTO MEASUREMENT", "SHARED CALIBRATION", "LATEST TEST RESULT", "Edge Distance", "Run all", "RESULTS"],
  Recipe: ["RECIPE SETUP", "LOAD RECIPE", "RECIPE NAME", "REPORT OUTPUTS", "Check setup", "Preview steps", "SAVED RECIPE LIBRARY"],
  Project: ["PROJECT WORKSPACE", "LOAD PROJECT", "PROJECT NAME", "SETUP NOTES", "SAVED PROJECTS"],
};
const runTexts = ["RUN STATION", "Run current recipe", "UNIFIED JOB REPORT", "ACTIVE BATCH", "Start batch", "LATEST RESULT"];
const chineseRail = { Inspect: "检测工作区", Measure: "测量工作区", "Auto Measure": "自动测量工作区", Recipe: "配方工作区", Project: "项目工作区", Run: "运行工作区" };
const libraryCommands = ["list_recipes", "list_projects"];

async function showsNoEnglish(page, tab, words, step) {
  await page.getByRole("button", { name: chineseRail[tab], exact: true }).click();
  await page.locator(".inspector .inspector-section").first().waitFor();
  const text = `${await page.locator(".inspector").innerText()}\n${await page.locator(".workspace").innerText()}`;
  const left = words.filter((w) => text.includes(w));
  expect(left.length === 0, `the ${tab} tab shows no English panel texts (found: ${left.join(", ")})`);
  await step(tab.replace(/ /g, "-").toLowerCase());
}

async function chooseChinese(page) {
  await page.getByLabel("Language").selectOption("zh-CN");
  await page.locator(".statusbar").getByText("就绪", { exact: true }).waitFor();
}

async function sweep(page, where) {
  const unnamed = await unnamedControls(page);
  expect(unnamed.length === 0, `every button, input and select on ${where} has an accessible name (unnamed: ${unnamed.join(", ")})`);
}

export const accessJourneys = {
  "chinese-tabs": {
    needs: [...cameraCommands, ...libraryCommands],
    async run({ page, url, step }) {
      await openPage(page, url);
      await chooseChinese(page);
      for (const [tab, words] of Object.entries(englishTexts)) await showsNoEnglish(page, tab, words, step);
    },
  },

  // The run tab needs the workflow commands to show without a command error.
  "run-tab-access": {
    needs: runCommands,
    async run({ page, url, step }) {
      await openPage(page, url);
      await openTab(page, "Run");
      await page.locator(".workflow-section").waitFor();
      await sweep(page, "the run tab");
      await chooseChinese(page);
      await showsNoEnglish(page, "Run", runTexts, step);
    },
  },

  "accessible-names": {
    needs: [...cameraCommands, "run_auto_measurement", ...libraryCommands],
    async run({ page, url, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await sweep(page, "the camera tab");
      await openTab(page, "Inspect");
      await dragFrame(page, fakeFrame, { x: 60, y: 60 }, { x: 260, y: 200 });
      await page.getByRole("checkbox", { name: "Compensate X/Y position before comparison" }).check();
      await sweep(page, "the inspect tab");
      await openTab(page, "Measure");
      await sweep(page, "the measure tab");
      await openTab(page, "Auto Measure");
      await page.getByRole("button", { name: "+ Width", exact: true }).click();
      await sweep(page, "the auto measure tab with a pending tool");
      await dragFrame(page, fakeFrame, { x: 90, y: 180 }, { x: 360, y: 260 });
      await page.getByLabel("EVALUATION", { exact: true }).selectOption("tolerance-check");
      await sweep(page, "the auto measure tab with a tool");
      for (const tab of ["Recipe", "Project"]) {
        await openTab(page, tab);
        await page.locator(".library-entry, .recipe-library .hint, .project-library .hint").first().waitFor();
        await sweep(page, `the ${tab.toLowerCase()} tab`);
      }
      await step("swept");
    },
  },

  "keyboard-add-roi": {
    needs: cameraCommands,
    async run({ page, url }) {
      await openPage(page, url);
      await openTab(page, "Inspect");
      await page.getByRole("button", { name: "+ Add ROI" }).click();
      await page.getByRole("button", { name: "Create ROI from coordinates" }).click();
      await page.locator("body").click({ position: { x: 5, y: 5 } });
      const named = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? "");
      await waitFor("Tab to reach “+ Add another ROI”", async () => {
        await page.keyboard.press("Tab");
        return (await named()) === "Add another inspection ROI";
      }, 20000);
      await page.keyboard.press("Enter");
      const add = page.getByRole("button", { name: "Add another inspection ROI" });
      await waitFor("Enter to start add mode", async () => (await add.getAttribute("aria-pressed")) === "true");
    },
  },

  // The served page reaches its manual without the desktop's opener: the User manual control
  // opens the page the host serves in a new tab, in the page's language.
  "served-manual": {
    needs: ["get_system_status", "get_camera_status"],
    async run({ page, url, context, openLog, step }) {
      await openPage(page, url);
      const languages = [
        { locale: "en", control: "User manual", heading: "User manual", ready: "Ready" },
        { locale: "zh-CN", control: "用户手册", heading: "用户手册", ready: "就绪" },
      ];
      for (const { locale, control, heading, ready } of languages) {
        await page.locator(".language-control").selectOption(locale);
        await page.locator(".statusbar").getByText(ready, { exact: true }).waitFor();
        const [manual] = await Promise.all([context.waitForEvent("page"), page.getByRole("button", { name: control, exact: true }).click()]);
        await manual.waitForLoadState();
        const shown = await manual.locator("h1").first().innerText();
        expect(shown === heading, `the ${locale} manual opens at its heading "${heading}" (got "${shown}")`);
        const path = new URL(manual.url()).pathname;
        expect(path === `/manual/${locale}.html`, `the manual page of ${locale} is opened (got ${path})`);
        const styled = await manual.locator(".brand .mark").evaluate((el) => getComputedStyle(el).display !== "inline");
        expect(styled, "the manual's style sheet is served beside it");
        await manual.close();
        await step(locale);
      }
      const opened = existsSync(openLog) ? readFileSync(openLog, "utf8") : "";
      expect(!opened.includes("manual"), `the desktop's opener is not asked (it got: ${opened.trim()})`);
      const error = await page.locator(".statusbar .error-text").count();
      expect(error === 0, "no error is shown");
    },
  },
};
