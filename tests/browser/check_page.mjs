// Renders an HTML page in headless Chromium (Debian's, never a downloaded
// one) at each width given and prints, as one JSON object per width on its
// own line, what a reader would see: the viewport and document sizes, the
// rows of the area table with the text of their names, the unused areas,
// the charts with their drawn sizes and bars, any element that reaches past
// the viewport and any cell whose content spills out of it. With
// --screenshots DIR it also saves DIR/page-WIDTH.png of the whole page.
//
//   node check_page.mjs PAGE.html 390 1280 [--screenshots DIR]
import { chromium } from "playwright-core";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const args = process.argv.slice(2);
let screenshots = null;
const widths = [];
let page = null;
for (let i = 0; i < args.length; i++) {
  if (args[i] === "--screenshots") screenshots = args[++i];
  else if (page === null) page = resolve(args[i]);
  else widths.push(Number(args[i]));
}
if (page === null || widths.length === 0) {
  console.error("usage: node check_page.mjs PAGE.html WIDTH... [--screenshots DIR]");
  process.exit(2);
}

// A fresh profile, nothing fetched in the background; the sandbox only
// where the kernel lets a non-root user have it.
const profile = mkdtempSync(join(tmpdir(), "quorvex-chromium-"));
const flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];
if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: flags,
  viewport: { width: widths[0], height: 800 },
});
try {
  const tab = context.pages()[0] ?? (await context.newPage());
  for (const width of widths) {
    await tab.setViewportSize({ width, height: 800 });
    await tab.goto(pathToFileURL(page).href, { waitUntil: "load" });
    const seen = await tab.evaluate(() => {
      const viewport = document.documentElement.clientWidth;
      const describe = (e) => e.tagName.toLowerCase() + (e.className ? "." + e.className : "");
      const pastViewport = [];
      for (const e of document.querySelectorAll("body *")) {
        const box = e.getBoundingClientRect();
        if (box.width > 0 && (box.right > viewport + 0.5 || box.left < -0.5)) {
          pastViewport.push(describe(e) + " " + Math.round(box.left) + ".." + Math.round(box.right));
        }
      }
      const spilling = [];
      for (const cell of document.querySelectorAll("td, th")) {
        if (cell.scrollWidth > cell.clientWidth + 1) spilling.push(cell.textContent);
      }
      const table = document.querySelector("table");
      return {
        viewport,
        documentWidth: document.documentElement.scrollWidth,
        height: document.documentElement.scrollHeight,
        tableHeight: table ? table.getBoundingClientRect().height : 0,
        rows: [...(table ? table.querySelectorAll("tbody tr") : [])].map((row) => ({
          name: row.querySelector("th")?.textContent ?? null,
          height: row.getBoundingClientRect().height,
          barWidth: row.querySelector(".bar")?.getBoundingClientRect().width ?? null,
          removed: row.classList.contains("removed"),
        })),
        unused: [...document.querySelectorAll(".unused li")].map((e) => e.textContent),
        charts: [...document.querySelectorAll("svg")].map((svg) => {
          const box = svg.getBoundingClientRect();
          const bars = svg.querySelector("path.bars");
          const drawn = bars ? bars.getBoundingClientRect() : null;
          return {
            label: svg.getAttribute("aria-label") ?? svg.querySelector("title")?.textContent ?? "",
            width: box.width,
            height: box.height,
            bars: ((bars && bars.getAttribute("d")) || "").split("M").length - 1,
            barsWidth: drawn ? drawn.width : 0,
            barsHeight: drawn ? drawn.height : 0,
          };
        }),
        pastViewport,
        spilling,
      };
    });
    if (screenshots) {
      await tab.screenshot({ path: join(screenshots, `page-${width}.png`), fullPage: true });
    }
    console.log(JSON.stringify({ width, ...seen }));
  }
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
