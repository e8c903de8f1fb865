# Front end: build the page into ui/dist (embedded by the program), its unit tests, and the
# end-to-end journeys in headless Chromium against `kestrum-studio --serve`. Every step runs under
# scripts/ui-node.sh: the system's Node when it is new enough for the toolchain, else the pinned one.
UI_DIR := ui
UI_NODE := scripts/ui-node.sh run
E2E_ARTIFACTS ?= $(BUILD)/e2e-artifacts

.PHONY: ui-deps test-ui-layers test-ui test-ui-old-node test-e2e test-ui-window test-ui-stage bench-ui-stage

ui-deps:
	@if ! command -v npm >/dev/null || [ ! -d $(UI_DIR)/node_modules ] || \
	    [ $(UI_DIR)/package-lock.json -nt $(UI_DIR)/node_modules/.package-lock.json ]; then \
	  scripts/install-deps.sh build; \
	fi

# Rebuilt only when a source changed, so that an unchanged page does not relink the program.
UI_SOURCES := $(shell find $(UI_DIR)/src $(UI_DIR)/index.html $(UI_DIR)/vite.config.ts \
                $(UI_DIR)/tsconfig.json $(UI_DIR)/package-lock.json -type f 2>/dev/null)

$(UI_DIR)/dist/index.html: $(UI_SOURCES) | ui-deps
	$(UI_NODE) npm --prefix $(UI_DIR) run build

ui-build:: ui-deps $(UI_DIR)/dist/index.html

# The import order of ui/src's folders (docs/architecture.md), its own cases first.
test-ui-layers:
	$(UI_NODE) node $(UI_DIR)/scripts/check-import-layers-cases.mjs
	$(UI_NODE) node $(UI_DIR)/scripts/check-import-layers.mjs

test-ui: ui-deps
	$(UI_NODE) npm --prefix $(UI_DIR) test

test-e2e: build
	@command -v chromium >/dev/null || scripts/install-deps.sh test
	@if [ ! -x $(BUILD)/kestrum-studio ]; then \
	  echo "test-e2e: $(BUILD)/kestrum-studio is not built yet; the end-to-end journeys need it and are skipped."; \
	  exit 0; \
	fi; \
	timeout 600 $(UI_NODE) node $(UI_DIR)/e2e/run.mjs --program $(BUILD)/kestrum-studio --artifacts $(E2E_ARTIFACTS)

# The real bundle in the WebKitGTK window, under Xvfb and a private session bus.
test-ui-window: build
	@command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || scripts/install-deps.sh test
	@if [ ! -x $(BUILD)/kestrum-studio ]; then \
	  echo "test-ui-window: $(BUILD)/kestrum-studio is not built yet; the window test is skipped."; \
	  exit 0; \
	fi; \
	timeout 240 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
	  $(UI_NODE) node $(UI_DIR)/e2e/window.mjs --program $(BUILD)/kestrum-studio --artifacts $(E2E_ARTIFACTS)

# The stage under load: 16 Search ROIs with results and an edge preview over a 30 fps camera.
# make bench measures it for 10 s and judges the frame rate; make test checks it works and
# prints the figure without judging it.
bench-ui-stage: ui-build
	@command -v chromium >/dev/null || scripts/install-deps.sh test
	timeout 300 $(UI_NODE) node $(UI_DIR)/e2e/stage-bench.mjs --program $(BENCH_BUILD)/kestrum-studio --seconds 10

test-ui-stage: build
	@command -v chromium >/dev/null || scripts/install-deps.sh test
	@if [ ! -x $(BUILD)/kestrum-studio ]; then echo "test-ui-stage: $(BUILD)/kestrum-studio is not built yet; skipped."; exit 0; fi; \
	timeout 240 $(UI_NODE) node $(UI_DIR)/e2e/stage-bench.mjs --program $(BUILD)/kestrum-studio --seconds 3 --check

BENCH_STEPS += bench-ui-stage

# Debian 12's own Node (18) first on PATH: the page still builds and its unit tests pass.
test-ui-old-node:
	scripts/test-old-node.sh

TEST_STEPS += test-ui-layers test-ui test-ui-old-node test-e2e test-ui-window test-ui-stage
