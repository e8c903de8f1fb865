// Mounts the interface into #root inside the locale provider, with the gateway to the core.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { createCommandGateway } from "./gateway/commandGateway";
import { LocaleProvider } from "./i18n/LocaleProvider";
import { translateMessage } from "./i18n/messages";
import { AppShell } from "./shell/AppShell";
import "./styles.css";

// The native chooser speaks the page's language, which the locale provider keeps on <html>.
const gateway = createCommandGateway(undefined, (english) => translateMessage(document.documentElement.lang, english));
const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <LocaleProvider>
        <AppShell gateway={gateway} />
      </LocaleProvider>
    </StrictMode>,
  );
}
