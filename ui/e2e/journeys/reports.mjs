// The unified job report exported from the run tab over an inspection and a workflow run: its
// folder under the Pictures folder with the CSV, the PDF and the JSON, each holding what the page
// combined; and Open Job Report handing that folder to the desktop.
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { connectFakeCamera, expect, openPage, openTab, waitFor } from "../helpers.mjs";
import { captureReference, drawRoi, runCommands, saveRecipe, waitForText } from "./documents.mjs";

const jobReportMessage = (page) => page.locator(".job-report-card .panel-message");
const workflowMessage = (page) => page.locator(".workflow-message");
const exportedPrefix = "Unified Job Report exported · ";

export const reportJourneys = {
  "job-report": {
    needs: [...runCommands, "inspect_reference", "open_report_output"],
    async run({ page, url, home, openLog, step }) {
      await openPage(page, url);
      await connectFakeCamera(page);
      await drawRoi(page);
      await captureReference(page);
      await page.getByRole("button", { name: "Run inspection" }).click();
      await waitFor("an inspection decision", async () => ["OK", "NG"].includes(await page.locator(".inspection-dashboard .dashboard-value").innerText()), 20000);
      await saveRecipe(page, "Job report line");
      await openTab(page, "Run");
      const run = page.getByRole("button", { name: "Run current recipe", exact: true });
      await waitFor("the run button", async () => run.isEnabled(), 30000);
      await run.click();
      await waitForText("the workflow result", workflowMessage(page), (t) => t.startsWith("Workflow ") && t.includes(" · Steps: "), 60000);
      const runId = (await page.locator(".workflow-result-card .field-label").first().innerText()).split(" · ")[1];

      await page.getByRole("button", { name: "Export Job Report" }).click();
      const message = await waitForText("the job report receipt", jobReportMessage(page), (t) => t.startsWith(exportedPrefix), 30000);
      const folder = message.slice(exportedPrefix.length).trim();
      expect(folder.startsWith(`${home}/Pictures/`), `the job report is written under the temporary Pictures folder (${folder})`);
      const files = existsSync(folder) ? readdirSync(folder).sort() : [];
      // The three files the report is made of, and the manifest that lists the result's files.
      expect(
        JSON.stringify(files) === JSON.stringify(["job_report.json", "job_report.pdf", "job_results.csv", "paid-result-manifest.json"]),
        `the job report folder holds its CSV, PDF, JSON and manifest (${files.join(", ")})`,
      );
      await step("exported");

      const csv = readFileSync(join(folder, "job_results.csv"), "utf8");
      expect(csv.startsWith("\uFEFFsection,name,status,value,unit,evidence_id\n"), "the CSV opens with its byte order mark and header");
      const sections = csv.trim().split("\n").slice(1).map((line) => line.split(",")[0]);
      expect(sections.includes("inspection") && sections.includes("workflow"), `the CSV has the inspection and the workflow rows (${sections.join(", ")})`);
      expect(csv.includes(runId), `the CSV names the workflow run ${runId}`);

      const pdf = readFileSync(join(folder, "job_report.pdf"));
      expect(pdf.subarray(0, 5).toString("latin1") === "%PDF-", "the PDF starts as a PDF");
      expect(pdf.subarray(-8).toString("latin1").includes("%%EOF"), "the PDF ends whole");

      const json = JSON.parse(readFileSync(join(folder, "job_report.json"), "utf8"));
      expect(json.artifacts?.outputFolder === folder, "the JSON's receipt names the folder the page showed");
      expect(json.request?.workflowResult?.runId === runId, "the JSON holds the workflow run the page combined");
      expect(json.request?.inspectionResult !== null && json.request?.inspectionResult !== undefined, "the JSON holds the workspace's inspection");
      expect(await page.locator(".job-report-card").innerText().then((t) => t.includes(folder)), "the card shows the exported folder");

      await page.getByRole("button", { name: "Open Job Report" }).click();
      await waitFor("the desktop opener to be called", async () => existsSync(openLog) && readFileSync(openLog, "utf8").includes(folder));
    },
  },
};
