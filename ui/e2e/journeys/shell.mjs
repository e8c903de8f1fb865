// The shell's journeys: boot and preview toggling, language and text size, the camera panel,
// the stage's gestures and the snapshot.
import { existsSync } from "node:fs";
import { expect, frameCounter, waitFor } from "../helpers.mjs";

export const shellJourneys = {
  async boot({ page, url }) {
    await page.goto(url);
    await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
    const version = await page.locator(".statusbar-right").innerText();
    expect(version.includes("v1.0.4"), `status bar shows v1.0.4 (got "${version}")`);
    const first = await waitFor("a first painted frame", async () => (await frameCounter(page)) > 0 && frameCounter(page));
    await waitFor("the frame counter to rise", async () => (await frameCounter(page)) > first);
    await page.locator(".stage canvas").click({ position: { x: 30, y: 30 } }).catch(() => {});
    await page.locator("body").press("Space");
    await page.locator(".live-indicator").getByText("PAUSED").waitFor();
    const paused = await frameCounter(page);
    await page.waitForTimeout(1500);
    expect((await frameCounter(page)) === paused, "the frame counter stays while paused");
    await page.locator("body").press("Space");
    await page.locator(".live-indicator").getByText("LIVE", { exact: true }).waitFor();
    await waitFor("frames after resuming", async () => (await frameCounter(page)) > paused);
  },

  async language({ page, url }) {
    await page.goto(url);
    await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
    await page.getByLabel("Language").selectOption("zh-CN");
    await page.locator(".statusbar").getByText("就绪", { exact: true }).waitFor();
    expect((await page.locator("html").getAttribute("lang")) === "zh-CN", "the document language is zh-CN");
    const heading = await page.locator(".workspace-heading h1").innerText();
    expect(heading !== "Camera Setup", `the heading is translated (got "${heading}")`);
    await page.reload();
    await page.locator(".statusbar").getByText("就绪", { exact: true }).waitFor();
    await page.getByLabel("文字大小").selectOption("large");
    expect((await page.locator("html").getAttribute("data-ui-text-size")) === "large", "the text size attribute is large");
    const railWidth = await page.locator(".rail").evaluate((el) => el.getBoundingClientRect().width);
    expect(Math.round(railWidth) === 232, `the rail widens to 232px (got ${railWidth})`);
    await page.reload();
    await page.locator(".statusbar").getByText("就绪", { exact: true }).waitFor();
    expect((await page.locator("html").getAttribute("data-ui-text-size")) === "large", "the text size survives a reload");
  },

  async camera({ page, url, step }) {
    await page.goto(url);
    await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Discover" }).click();
    await page.getByTestId("camera-detail").getByText(/Cameras ready: 1/).waitFor();
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByTestId("camera-detail").getByText(/^Connected · /).waitFor({ timeout: 20000 });
    await page.locator(".camera-state.running").waitFor();
    await page.locator(".topbar .status-online").getByText(/./).waitFor();
    await page.getByRole("button", { name: "Image post-processing controls" }).click();

    const brightness = page.locator("#camera-control-software-brightness");
    await brightness.fill("25");
    await brightness.locator("xpath=..").getByRole("button", { name: "Apply" }).click();
    const controlDialog = page.getByRole("dialog", { name: "Apply camera control?" });
    await controlDialog.waitFor();
    await controlDialog.getByRole("button", { name: "Apply control" }).click();
    await page.getByTestId("camera-detail").getByText(/set to 25/).waitFor();

    const mirror = page.locator("#camera-control-software-mirror");
    await waitFor("the mirror control to unlock", async () => !(await mirror.isDisabled()));
    await mirror.selectOption("1");
    await mirror.locator("xpath=..").getByRole("button", { name: "Apply" }).click();
    const orientationDialog = page.getByRole("dialog", { name: "Change image orientation?" });
    await orientationDialog.waitFor();
    await orientationDialog.getByRole("button", { name: "Change orientation" }).click();
    await page.getByTestId("camera-detail").getByText(/^Image orientation changed/).waitFor();
    await waitFor("frames after the control change", async () => (await page.locator(".live-indicator.is-live").count()) > 0);
    await step("connected");

    await page.getByRole("button", { name: "Return to synthetic source" }).click();
    await page.getByTestId("camera-detail").getByText("Synthetic source active.").waitFor({ timeout: 15000 });
    await page.locator(".camera-state").getByText("SYNTHETIC").waitFor();
  },

  async stage({ page, url }) {
    await page.goto(url);
    await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Inspect workspace" }).click();
    const canvas = page.locator(".stage canvas");
    await waitFor("a painted frame", async () => (await frameCounter(page)) > 0);
    const box = await canvas.boundingBox();
    const drag = async (x1, y1, x2, y2) => {
      await page.mouse.move(box.x + x1, box.y + y1);
      await page.mouse.down();
      await page.mouse.move(box.x + x2, box.y + y2, { steps: 4 });
      await page.mouse.up();
    };
    const count = (name) => canvas.getAttribute(name);
    await drag(200, 150, 400, 300);
    await waitFor("a drag on the inspect stage to add an ROI", async () => (await count("data-inspection-roi-count")) === "1");
    await drag(500, 150, 502, 300);
    await page.waitForTimeout(300);
    expect((await count("data-inspection-roi-count")) === "1", "a drag narrower than 8 frame pixels adds none");
    await page.getByRole("button", { name: "Measure workspace", exact: true }).click();
    // Two points of the three the angle tool takes stay pending.
    await page.getByRole("button", { name: "Angle tool", exact: true }).click();
    await page.mouse.click(box.x + 300, box.y + 200);
    await page.mouse.click(box.x + 500, box.y + 260);
    await waitFor("two clicks to place two points", async () => (await count("data-pending-measurement-point-count")) === "2");
    await page.keyboard.press("Escape");
    await waitFor("Escape to drop the pending points", async () => (await count("data-pending-measurement-point-count")) === "0");
  },

  async snapshot({ page, url, home }) {
    await page.goto(url);
    await page.locator(".statusbar").getByText("Ready", { exact: true }).waitFor();
    const save = page.getByRole("button", { name: "Save frame" });
    await page.locator("body").press("Space");
    await page.locator(".live-indicator").getByText("PAUSED").waitFor();
    // While paused no resumed live frame is ready, so the frame cannot be saved.
    expect(await save.isDisabled(), "Save frame is disabled while no resumed frame is on screen");
    await page.locator("body").press("Space");
    await waitFor("Save frame to enable once a resumed frame is painted", async () => !(await save.isDisabled()));
    await save.click();
    const message = await waitFor("the snapshot receipt", async () => {
      const text = await page.locator(".snapshot-message").innerText();
      return text.startsWith("Saved ") && text;
    });
    if (home) {
      // "Saved {filename} · {path}": the file named by the receipt must exist on disk.
      const path = message.slice(message.indexOf(" · ") + 3).trim();
      expect(existsSync(path), `the snapshot file ${path} exists`);
      expect(path.startsWith(home), `the snapshot is written under the temporary HOME (${path})`);
    }
  },
};
