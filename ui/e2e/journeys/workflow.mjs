// Journalled workflow runs against the real program: a batch of runs with its statistics and
// outputs; a run cut off by a SIGKILL and reconciled by the operator; a run whose page was
// reloaded while it ran, recovered without a second inspection; a Batch run cut off by a SIGKILL,
// recovered from the page after the restart and the Batch ended.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { connectFakeCamera, cutTextProblems, expect, openPage, openTab, viewEveryWay, waitFor, waitForPaintedFrame } from "../helpers.mjs";
import { cameraCommands } from "./inspect.mjs";
import { captureReference, drawRoi, expectFocused, recipeMessage, runCommands, saveRecipe, waitForText } from "./documents.mjs";
import { addWidthTool } from "./auto.mjs";

// start_batch has no probe (a served one would start a batch); it is served with end_batch.
const batchCommands = [...runCommands, "start_batch", "end_batch", "open_batch_output", "open_batch_run_output"];
const recoveryCommands = [...runCommands, "reconcile_workflow_operation"];
const batchRecoveryCommands = [...batchCommands, "reconcile_workflow_operation"];
// The synthetic source is there again at once after a restart, so a recipe saved on it loads
// without reconnecting a camera.
const syntheticFrame = { width: 1280, height: 720 };
// The execution stage of a run waits (at most 10 s) and says so, so that the journey can act
// while the run is known to be inside it.
const holdExecution = { KESTRUM_LATCH_WORK_UNIT: "run_workflow:execution" };
const heldLine = "work unit of run_workflow:execution holds for a frame source change";

const workflowMessage = (page) => page.locator(".workflow-message");
const batchMessage = (page) => page.locator(".batch-message");
const runButton = (page) => page.getByRole("button", { name: "Run current recipe", exact: true });
const latestRunId = async (page) => {
  const text = await page.locator(".workflow-result-card .field-label").first().innerText();
  return text.split(" · ")[1] ?? "";
};

async function runOnce(page, previousRunId) {
  await waitFor("the run button", async () => runButton(page).isEnabled(), 30000);
  await runButton(page).click();
  await waitForText("the workflow result", workflowMessage(page), (t) => t.startsWith("Workflow ") && t.includes(" · Steps: "), 60000);
  return waitFor("a new latest result", async () => {
    const id = await latestRunId(page);
    return id !== previousRunId && id !== "NOT RUN" && id;
  });
}

async function loadRecipe(page, name) {
  await openTab(page, "Recipe");
  await page.locator(".recipe-library").getByRole("button", { name: new RegExp(name) }).click();
  await waitForText("the library load", recipeMessage(page), (t) => t.startsWith("Loaded "));
}

const batchRecoveryRequest =
  "A previous Workflow run needs recovery before changing the Batch. Load the Recipe used for that run, then choose Recover pending run below.";
const batchWaitsForReconcile =
  "End batch waits until the unresolved outcome is reconciled: check the physical outcome, then choose Reconcile unresolved outcome above.";
const libraryEntry = (page, name) => page.locator(".recipe-library .library-entry").filter({ has: page.locator("strong", { hasText: new RegExp(`^${name}$`) }) });

// With a Batch active, the recipe tab opened on a page that has not opened the run tab: the lock
// shows, and of the library only the Batch's own recipe can be loaded.
async function expectBatchLock(page, batchRecipe, otherRecipe) {
  await openTab(page, "Recipe");
  await page.locator(".recipe-section .active-batch-lock").getByText("ACTIVE BATCH LOCK").waitFor();
  await waitFor("the Batch's recipe free to load", async () => libraryEntry(page, batchRecipe).isEnabled());
  const section = page.locator(".recipe-section");
  const locked = [
    ["another recipe's entry", libraryEntry(page, otherRecipe)],
    ["Load recipe…", section.getByRole("button", { name: "Load recipe…", exact: true })],
    ["New", section.getByRole("button", { name: "New", exact: true })],
    ["the name", page.getByLabel("RECIPE NAME")],
    ["Save", section.getByRole("button", { name: "Save", exact: true })],
  ];
  for (const [what, control] of locked) expect(await control.isDisabled(), `${what} stays locked while the Batch is active`);
}

// A Batch of the loaded recipe started from the run tab: its id.
async function startBatch(page) {
  await openTab(page, "Run");
  const start = page.getByRole("button", { name: "Start batch", exact: true });
  await waitFor("the start button", async () => start.isEnabled(), 20000);
  await start.click();
  const started = await waitForText("the started batch", batchMessage(page), (t) => /^Batch \S+ is active\.$/.test(t));
  return started.split(" ")[1];
}

async function pendingOperations(page) {
  return page.evaluate(() => window.localStorage.getItem("kestrum.pending-workflow-operations.v2"));
}

// A saved recipe whose run the execution latch holds: what the crash and the recovery journeys
// then interrupt, by a kill or by a page reload.
async function startHeldRun(page, url, program, recipeName) {
  await openPage(page, url);
  await waitForPaintedFrame(page);
  await drawRoi(page, { x: 200, y: 200 }, { x: 500, y: 420 }, syntheticFrame);
  await captureReference(page);
  await saveRecipe(page, recipeName);
  await openTab(page, "Run");
  await waitFor("the run button", async () => runButton(page).isEnabled(), 30000);
  await runButton(page).click();
  await waitFor("the run held in its execution stage", async () => program.output().includes(heldLine), 20000);
}

export const workflowJourneys = {
  batch: {
    needs: batchCommands,
    async run({ page, url, step, context, openLog }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await drawRoi(page);
      await captureReference(page);
      await saveRecipe(page, "Batch line");
      const batchId = await startBatch(page);
      for (const tab of ["Recipe", "Project"]) {
        await openTab(page, tab);
        await page.locator(".active-batch-lock").getByText("ACTIVE BATCH LOCK").waitFor();
      }
      await step("locked");

      // A reload during the Batch: the Camera tab, the first one shown, knows of the Batch before
      // the Run tab is opened, locks the source with its notice, and leads to End batch.
      await page.reload();
      await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
      const cameraLock = page.locator(".camera-section .active-batch-lock");
      await cameraLock.getByText("ACTIVE BATCH LOCK").waitFor();
      for (const name of ["Disconnect", "Return to synthetic source"]) {
        expect(await page.getByRole("button", { name, exact: true }).isDisabled(), `${name} is locked by the Batch on the Camera tab`);
      }
      const cut = [];
      await viewEveryWay(page, step, "camera-locked", async () => {
        const where = await page.evaluate(() => `${window.innerWidth} ${document.querySelector(".language-control")?.value} ${document.querySelector(".text-size-control")?.value}`);
        for (const found of await cutTextProblems(page, [".inspector"])) cut.push(`${where}: ${found}`);
      });
      expect(cut.length === 0, `no text of the Camera tab's lock is cut without its tooltip:\n  ${cut.join("\n  ")}`);
      await cameraLock.getByRole("button", { name: "Go to Run · End batch", exact: true }).focus();
      await page.keyboard.press("Enter");
      await expectFocused(page, "the focus on End batch after the Camera tab's way to it", page.getByRole("button", { name: "End batch", exact: true }));
      // The reloaded page runs the Batch's recipe once it is loaded again, which the lock allows.
      await loadRecipe(page, "Batch line");

      await openTab(page, "Run");
      const runIds = [];
      for (let i = 0; i < 3; i += 1) runIds.push(await runOnce(page, runIds.at(-1) ?? "NOT RUN"));
      const history = page.locator(".workflow-advanced-section").filter({ has: page.locator("summary", { hasText: "Batch run history and archive" }) });
      await history.locator("summary").click();
      const entries = history.locator(".current-batch-run");
      await waitFor("three batch runs", async () => (await entries.count()) === 3);
      // Newest first: the first entry opens the last run.
      await entries.first().click();
      await waitForText("the newest batch run", batchMessage(page), (t) => t === `Opened batch run ${runIds[2]}.`);
      await step("three-runs");

      // A second page that still shows the batch active.
      const other = await context.newPage();
      await openPage(other, url);
      await openTab(other, "Run");
      const otherEnd = other.getByRole("button", { name: "End batch", exact: true });
      await waitFor("the batch on the second page", async () => otherEnd.isEnabled(), 20000);

      await page.getByRole("button", { name: "End batch", exact: true }).click();
      const ended = await waitForText("the ended batch", batchMessage(page), (t) => t.startsWith(`Batch ${batchId} completed with `));
      expect(/ completed with \d+\.\d% pass rate\.$/.test(ended), `the end names the pass rate (got "${ended}")`);
      await page.getByRole("button", { name: "Open latest batch output", exact: true }).click();
      await waitForText("the opened batch output", batchMessage(page), (t) => t === `Opened output for ${batchId}.`);
      const opened = await waitFor("the opener's record", async () => {
        const lines = existsSync(openLog) ? readFileSync(openLog, "utf8").trim().split("\n") : [];
        return lines.find((line) => line.includes(batchId));
      });
      const files = readdirSync(opened.trim());
      expect(files.length > 0, `the opened batch folder holds the batch files (found ${files.join(", ")})`);
      await step("ended");

      await otherEnd.click();
      await waitForText("the second page's end", batchMessage(other), (t) => t === "No active batch.");
      await other.close();
    },
  },

  crash: {
    needs: recoveryCommands,
    env: holdExecution,
    async run({ page, url, step, program }) {
      await startHeldRun(page, url, program, "Crash line");
      // The kill leaves the reserved operation in the page's storage and an intent without a commit.
      const restarted = await program.restart({ kill: true, env: {} });
      await openPage(page, restarted);
      await loadRecipe(page, "Crash line");
      await openTab(page, "Run");
      await waitFor("the run button", async () => runButton(page).isEnabled(), 30000);
      await runButton(page).click();
      const ambiguous = await waitForText(
        "the ambiguous outcome",
        workflowMessage(page),
        (t) => t.endsWith(" Check the physical outcome, then choose Reconcile unresolved outcome before another run."),
        30000,
      );
      await step("ambiguous");
      expect(await runButton(page).isDisabled(), `an unknown outcome disables the run ("${ambiguous}")`);
      expect(await page.getByRole("button", { name: "Start batch", exact: true }).isDisabled(), "and the batch start");
      const reconcile = page.getByRole("button", { name: "Reconcile unresolved outcome", exact: true });
      // The run's own button stays disabled: the reconcile, the step left, takes the focus.
      await expectFocused(page, "the focus on the reconcile after the run", reconcile);
      await reconcile.click();
      await waitForText("the reconciliation", workflowMessage(page), (t) => /^Workflow operation \S+ was explicitly reconciled at /.test(t));
      await runOnce(page, "NOT RUN");
      const diagnostics = page.locator(".run-diagnostics");
      await diagnostics.locator("summary").click();
      const saved = diagnostics.locator(".run-entry");
      await waitFor("the saved run", async () => (await saved.count()) > 0, 20000);
      expect((await saved.count()) === 1, `the killed run left no saved run of its own (found ${await saved.count()})`);
      await step("reconciled");
    },
  },

  // A run of an active Batch held in its execution stage and the program killed: after the
  // restart the Batch cannot end before the run is recovered, and its recipe, no longer loaded,
  // is loaded from the locked library to recover it.
  "batch-recovery": {
    needs: batchRecoveryCommands,
    env: holdExecution,
    async run({ page, url, step, program, context }) {
      await openPage(page, url);
      await waitForPaintedFrame(page);
      await drawRoi(page, { x: 200, y: 200 }, { x: 500, y: 420 }, syntheticFrame);
      await captureReference(page);
      // Two recipes in the library: the renamed second save is a recipe of its own, the Batch's.
      await saveRecipe(page, "Other line");
      await saveRecipe(page, "Batch line", (t) => t.startsWith("Saved new recipe"));
      const batchId = await startBatch(page);
      await waitFor("the run button", async () => runButton(page).isEnabled(), 30000);
      await runButton(page).click();
      await waitFor("the run held in its execution stage", async () => program.output().includes(heldLine), 20000);
      const restarted = await program.restart({ kill: true, env: {} });

      // A second page opens the recipe tab first: it learns of the Batch there.
      const other = await context.newPage();
      await openPage(other, restarted);
      await expectBatchLock(other, "Batch line", "Other line");
      await other.close();

      await openPage(page, restarted);
      await openTab(page, "Run");
      const end = page.getByRole("button", { name: "End batch", exact: true });
      await waitFor("the active batch after the restart", async () => end.isEnabled(), 20000);
      await end.click();
      await waitForText("the request to recover", batchMessage(page), (t) => t === batchRecoveryRequest);
      const recover = page.getByRole("button", { name: "Recover pending run", exact: true });
      expect(await recover.isDisabled(), "the recovery waits for the recipe of the run");
      await step("recovery-asked");

      await expectBatchLock(page, "Batch line", "Other line");
      await libraryEntry(page, "Batch line").click();
      await waitForText("the Batch's recipe loaded", recipeMessage(page), (t) => / recipe revision \d+\. Available settings were applied\.$/.test(t));
      // Loaded, the recipe stays locked as before.
      await expectBatchLock(page, "Batch line", "Other line");
      await step("batch-recipe-loaded");

      // The smallest window at the largest text, where the reconcile stood furthest from sight.
      await page.setViewportSize({ width: 1050, height: 700 });
      await page.locator(".text-size-control").selectOption("large");
      await openTab(page, "Run");
      await waitFor("the recovery button", async () => recover.isEnabled(), 20000);
      // Pressed from the keyboard, as the operator on the line does.
      await recover.focus();
      await page.keyboard.press("Enter");
      // The kill left the run past its physical start without a result: the operator checks the
      // part and reconciles it. The Batch card now says that End batch waits for that, Recover
      // goes, and the reconcile is in view with the focus.
      await waitForText(
        "the recovery's answer",
        workflowMessage(page),
        (t) => t.endsWith(" Check the physical outcome, then choose Reconcile unresolved outcome before another run."),
        30000,
      );
      await waitForText("the Batch waiting for the reconcile", batchMessage(page), (t) => t === batchWaitsForReconcile);
      expect((await recover.count()) === 0, "the recovery button has gone once it answered");
      expect(await end.isDisabled(), "End batch waits");
      const reconcile = page.getByRole("button", { name: "Reconcile unresolved outcome", exact: true });
      await expectFocused(page, "the focus on the reconcile", reconcile);
      const sight = await reconcile.evaluate((button) => {
        const box = button.getBoundingClientRect();
        const column = button.closest(".inspector").getBoundingClientRect();
        return { top: box.top - column.top, bottom: column.bottom - box.bottom };
      });
      expect(sight.top >= 0 && sight.bottom >= 0, `the reconcile is inside the inspector's view (${JSON.stringify(sight)} px from its top and bottom)`);
      const status = page.locator(".statusbar .error-text");
      const [statusText, statusTip] = [await status.innerText(), await status.getAttribute("title")];
      expect(statusText.includes("choose Reconcile unresolved outcome") && statusTip === statusText, `the status bar's line has its whole text as its tooltip ("${statusTip}")`);
      await step("reconcile-asked");
      // Found by its place, since its name changes with the language.
      const reconcileAnyLanguage = page.locator('.reconcile [data-focus-name="reconcile"]');
      await viewEveryWay(page, step, "reconcile-asked", () => reconcileAnyLanguage.evaluate((e) => e.scrollIntoView({ block: "center" })));
      await viewEveryWay(page, step, "batch-waits", () => batchMessage(page).evaluate((e) => e.scrollIntoView({ block: "center" })));
      await reconcile.focus();
      await page.keyboard.press("Enter");
      await waitForText("the reconciliation", workflowMessage(page), (t) => /^Workflow operation \S+ was explicitly reconciled at /.test(t));
      expect((await batchMessage(page).innerText()) === "", `the Batch no longer waits (it reads "${await batchMessage(page).innerText()}")`);
      // The reconcile goes with its target: End batch, the step left, takes the focus.
      await expectFocused(page, "the focus on End batch after the reconcile", end);
      await step("recovered");

      await page.keyboard.press("Enter");
      await waitForText("the ended batch", batchMessage(page), (t) => t.startsWith(`Batch ${batchId} completed with `));
      await expectFocused(page, "the focus on Start batch once the Batch ended", page.getByRole("button", { name: "Start batch", exact: true }));
      await step("ended");
    },
  },

  recovery: {
    needs: runCommands,
    env: holdExecution,
    async run({ page, url, step, program }) {
      await startHeldRun(page, url, program, "Recovery line");
      await page.reload();
      await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
      expect((await pendingOperations(page)) !== null, "the reserved operation outlives the reload");
      // The library waits behind the held run, so the load completes once the run committed.
      await loadRecipe(page, "Recovery line");
      await openTab(page, "Run");
      await waitFor("the run button", async () => runButton(page).isEnabled(), 30000);
      await runButton(page).click();
      await waitForText(
        "the recovered result",
        workflowMessage(page),
        (t) => t.startsWith("Recovered a previous Workflow result; no new inspection ran. "),
        30000,
      );
      const left = await pendingOperations(page);
      expect(left === null || !left.includes("operationId"), `the recovered operation left the store (found ${left})`);
      await step("recovered");
    },
  },
};

// The program behind a served page killed: the page says so in its own words, in either language,
// and no tab shows anything of the last answers as current (nothing live, no capture figure,
// nothing ready, no work that can be started), until the page's own advice is followed: the
// restarted program refuses the old page's token (which the page reads as still not answering),
// its address answers with the page that says to open the address the program printed, in the
// browser's language, and that address opens a working page.
const notAnswering = {
  en: { message: "KESTRUM Studio is not answering. Start it again, then open the address it prints.", word: "NOT ANSWERING", status: "Not answering" },
  "zh-CN": { message: "KESTRUM Studio 无响应。请重新启动它，然后打开它输出的地址。", word: "无响应", status: "无响应" },
};

async function expectNotAnswering(page, locale, where) {
  const texts = notAnswering[locale];
  await waitForText(`the not-answering message (${where})`, page.locator(".statusbar .error-text"), (t) => t === texts.message, 15000);
  const shown = await page.evaluate(() => ({
    text: document.body.innerText,
    tips: [...document.querySelectorAll("[title]")].map((e) => e.getAttribute("title")).join("\n"),
    live: document.querySelectorAll(".live-indicator.is-live").length,
    badge: document.querySelector(".live-indicator")?.innerText.trim(),
    board: document.querySelector(".context-dashboard .dashboard-value")?.innerText.trim() ?? null,
    chip: document.querySelector(".camera-state")?.innerText.trim() ?? null,
    status: document.querySelector(".statusbar-left")?.innerText.trim(),
    source: document.querySelector(".topbar-value.status-online") !== null,
  }));
  const failed = [];
  if (`${shown.text}\n${shown.tips}`.includes("Failed to fetch")) failed.push('the browser\'s "Failed to fetch" is shown');
  if (shown.live > 0 || shown.badge !== texts.word) failed.push(`the stage reads "${shown.badge}" (live: ${shown.live})`);
  if (shown.board !== null && shown.board !== texts.word) failed.push(`the status card reads "${shown.board}"`);
  if (shown.chip !== null && shown.chip !== texts.word) failed.push(`the camera chip reads "${shown.chip}"`);
  if (shown.status !== texts.status) failed.push(`the status bar reads "${shown.status}"`);
  if (shown.source) failed.push("the frame source keeps its green dot");
  expect(failed.length === 0, `${where}, the page reads as not answering:\n  ${failed.join("\n  ")}`);
}

const everyTab = ["Camera", "Inspect", "Measure", "Auto Measure", "Recipe", "Project", "Run"];
// The buttons that start work in the core, by the names they show.
const startsWork = /^(Run |Run$|Capture reference|Save frame|Edge Preview|Repeatability|Apply Search ROI coordinates|Measure from coordinates|Start batch|End batch|Recover pending run|Reconcile)/;

// What the open tab claims as current: a state that reads live or ready, a capture or render
// figure on the stage, a button that starts work in the core and can be pressed.
async function currentClaims(page) {
  return page.evaluate((works) => {
    const out = [];
    const states = [".live-indicator", ".dashboard-value", ".inspection-workflow-state", ".workflow-step-state", ".workflow-status", ".stage-hint kbd",
      ".measurement-evidence-controls .field-label", ".camera-state", ".workflow-readiness"];
    for (const el of document.querySelectorAll(states.join(","))) {
      const text = el.innerText.trim();
      if (/\bLIVE( PREVIEW)?\b|\bREADY\b/.test(text)) out.push(`${el.className} reads "${text}"`);
    }
    const readout = document.querySelector(".frame-readout")?.innerText ?? "";
    if (/\d (capture|render)/.test(readout)) out.push(`the stage reads "${readout}"`);
    for (const button of document.querySelectorAll("button")) {
      const name = button.innerText.trim();
      if (new RegExp(works).test(name) && !button.disabled) out.push(`"${name}" can be pressed`);
    }
    return out;
  }, startsWork.source);
}

async function claimsOnEveryTab(page) {
  const found = {};
  for (const tab of everyTab) {
    await openTab(page, tab);
    // The tab's panel and the statuses it reads are drawn.
    await page.waitForTimeout(300);
    found[tab] = await currentClaims(page);
  }
  return found;
}

workflowJourneys["core-stopped"] = {
  needs: [...cameraCommands, "stop_camera", ...runCommands, "run_auto_measurement"],
  async run({ page, url, step, program }) {
    await openPage(page, url);
    await connectFakeCamera(page);
    // A setup that is live and ready on every tab while the program answers: ROIs with their
    // reference, an automatic tool with its Search ROI, a saved recipe the station can run.
    await drawRoi(page);
    await captureReference(page);
    await openTab(page, "Auto Measure");
    await addWidthTool(page);
    await saveRecipe(page, "Stopped line");
    await openTab(page, "Run");
    await waitFor("the run button", async () => runButton(page).isEnabled(), 30000);
    const answering = await claimsOnEveryTab(page);
    const silent = everyTab.filter((tab) => answering[tab].length === 0);
    expect(silent.length === 0, `while the program answers every tab shows what is current (not: ${silent.join(", ")})`);

    await openTab(page, "Camera");
    await program.kill();
    await expectNotAnswering(page, "en", "on the camera tab");
    const stopped = await claimsOnEveryTab(page);
    const claimed = everyTab.flatMap((tab) => stopped[tab].map((claim) => `${tab}: ${claim}`));
    expect(claimed.length === 0, `while the program does not answer no tab claims anything as current:\n  ${claimed.join("\n  ")}`);
    await openTab(page, "Camera");
    await expectNotAnswering(page, "en", "on the camera tab again");
    await step("camera");
    // Disconnect answers as not answering too: no "waiting for a frame" beside a connected camera.
    const disconnect = page.getByRole("button", { name: "Disconnect", exact: true });
    await disconnect.click();
    await waitForText("the camera message", page.getByTestId("camera-detail"), (t) => t === notAnswering.en.message);
    await expectNotAnswering(page, "en", "after Disconnect");
    await openTab(page, "Run");
    await expectNotAnswering(page, "en", "on the run tab");
    await page.locator(".language-control").selectOption("zh-CN");
    await expectNotAnswering(page, "zh-CN", "in Chinese");
    await step("run-chinese");
    await page.locator(".rail-item").first().click();
    await expectNotAnswering(page, "zh-CN", "on the camera tab in Chinese");
    const cut = [];
    await viewEveryWay(page, step, "not-answering", async () => {
      const where = await page.evaluate(() => `${window.innerWidth} ${document.querySelector(".language-control")?.value} ${document.querySelector(".text-size-control")?.value}`);
      for (const found of await cutTextProblems(page, [".inspector", ".workspace", ".statusbar", ".topbar"])) cut.push(`${where}: ${found}`);
    });
    expect(cut.length === 0, `no text of the not-answering page is cut without its tooltip:\n  ${cut.join("\n  ")}`);

    await program.restart();
    await page.waitForTimeout(1500);
    await expectNotAnswering(page, "zh-CN", "with the program started again but the page not reloaded");
    await page.locator(".language-control").selectOption("en");

    // The page's advice followed: its own address, reloaded, reaches the program started again,
    // which answers with the page that says what to open, in the browser's language.
    const address = /KESTRUM Studio is serving (http:\/\/127\.0\.0\.1:\d+\/\?token=\S+)/;
    const refusals = { "zh-CN": "请打开 KESTRUM Studio 输出的地址", en: "Open the address KESTRUM Studio printed" };
    for (const [language, heading] of Object.entries(refusals)) {
      await page.setExtraHTTPHeaders({ "Accept-Language": language === "en" ? "en-GB,en;q=0.9" : "zh-CN,zh;q=0.9,en;q=0.8" });
      const answer = await page.reload();
      expect(answer.status() === 403, `the earlier start's address is refused (${answer.status()})`);
      const shown = await page.evaluate(() => ({ heading: document.querySelector("h1")?.innerText, text: document.body.innerText, lang: document.documentElement.lang }));
      expect(shown.heading === heading && shown.lang === language, `the refusal page is in ${language} (it reads "${shown.heading}", lang "${shown.lang}")`);
      const printedLine = program.output().match(address)[0].replace(/token=\S+/, "token=…");
      expect(shown.text.includes("kestrum-studio --serve") && shown.text.includes(printedLine), `the refusal page names what to open ("${printedLine}"):\n${shown.text}`);
      await step(`refusal-page-${language}`);
    }
    await page.setExtraHTTPHeaders({});
    const printed = [...program.output().matchAll(new RegExp(address.source, "g"))].at(-1)[1];
    await openPage(page, printed);
    await waitForPaintedFrame(page);
    expect((await page.locator(".statusbar .error-text").count()) === 0, "the printed address opens a page that reaches the program");
    await step("advice-followed");
  },
};
