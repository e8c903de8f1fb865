# make install: CMake's install of the build (PREFIX, and DESTDIR for staging); the install
# check of make test stages one into a temporary folder and validates it.
PREFIX ?= /usr/local
TEST_STEPS += test-install

.PHONY: install test-install
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

test-install: build
	@command -v desktop-file-validate >/dev/null || scripts/install-deps.sh test
	@if [ ! -x $(BUILD)/kestrum-studio ]; then echo "test-install: $(BUILD)/kestrum-studio is not built yet; skipped."; exit 0; fi; \
	tests/shell/install/check.sh $(BUILD)
