// Holds the current locale for the whole page, keeps the document language in step and stores
// the operator's choice. Outside the provider every text is English and choosing does nothing.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { localeTable, showMessage, translateMessage, type DeferredMessage, type LocaleEntry } from "./messages";
import { browserLocaleEnvironment, localeStorageKey, negotiateLocale, startupLocale } from "./negotiate";

export interface LocaleContextValue {
  locale: string;
  locales: readonly LocaleEntry[];
  setLocale: (tag: string) => void;
  t: (text: string, values?: Record<string, string | number>) => string;
  show: (message: DeferredMessage) => string;
}

const englishContext: LocaleContextValue = {
  locale: "en",
  locales: localeTable,
  setLocale: () => {},
  t: (text, values) => translateMessage("en", text, values),
  show: (message) => showMessage("en", message),
};

const LocaleContext = createContext<LocaleContextValue>(englishContext);

export function LocaleProvider({ children }: { children: ReactNode }) {
  const [locale, setLocaleState] = useState(() => startupLocale(browserLocaleEnvironment()));

  useEffect(() => {
    document.documentElement.lang = locale;
  }, [locale]);

  const setLocale = useCallback((tag: string) => {
    const chosen = negotiateLocale([tag]);
    setLocaleState(chosen);
    try {
      window.localStorage.setItem(localeStorageKey, chosen);
    } catch {
      // The choice still applies for this run.
    }
  }, []);

  const value = useMemo<LocaleContextValue>(
    () => ({
      locale,
      locales: localeTable,
      setLocale,
      t: (text, values) => translateMessage(locale, text, values),
      show: (message) => showMessage(locale, message),
    }),
    [locale, setLocale],
  );
  return <LocaleContext.Provider value={value}>{children}</LocaleContext.Provider>;
}

export function useLocale(): LocaleContextValue {
  return useContext(LocaleContext);
}
