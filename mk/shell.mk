# The window smoke test: the real window under Xvfb with a private session bus.
TEST_STEPS += test-window

.PHONY: test-window
test-window: build
	@command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v xprop >/dev/null || \
	  scripts/install-deps.sh test
	tests/shell/window/smoke.sh $(BUILD)/kestrum-studio
