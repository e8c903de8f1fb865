/// <reference types="vitest/config" />
// Builds the page into dist/: index.html, one style sheet and one module script, nothing inline,
// so the shell can embed the three files and allow the script by its hash alone.
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The development server of `make dev`, at the address the development build's window was built
// to fetch from (KESTRUM_DEV_SERVER). The window keeps its own origin, so the live-reload
// socket is pointed at this server explicitly rather than at the page's origin.
const developmentServer = new URL(process.env.KESTRUM_DEV_SERVER ?? "http://127.0.0.1:5173");
const developmentPort = Number(developmentServer.port || (developmentServer.protocol === "https:" ? 443 : 80));

export default defineConfig({
  plugins: [react()],
  base: "/",
  server: {
    host: developmentServer.hostname,
    port: developmentPort,
    strictPort: true,
    hmr: {
      protocol: developmentServer.protocol === "https:" ? "wss" : "ws",
      host: developmentServer.hostname,
      port: developmentPort,
      clientPort: developmentPort,
    },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: "assets/index-[hash].js",
        assetFileNames: "assets/index-[hash][extname]",
      },
    },
  },
  test: {
    include: ["src/**/*.test.ts"],
    environment: "node",
    // The style sheet is read as text by the tests of the sizes it sets.
    css: { include: [/styles\.css/] },
  },
});
