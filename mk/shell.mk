# The window smoke test: the real window under Xvfb with a private session bus.
TEST_STEPS += test-window

.PHONY: test-window
test-window: build
	tests/shell/window/smoke.sh $(BUILD)/kestrum-studio
