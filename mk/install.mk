# make install: the program (stripped), its manual, desktop entry, AppStream record and icons
# under PREFIX, staged under DESTDIR when given. make install-debug: the program's debug
# information alone, under PREFIX/lib/debug/.build-id/ (the default install carries none). The
# install check of make test stages both through the same script and validates them.
PREFIX ?= /usr/local
TEST_STEPS += test-install

.PHONY: install install-debug test-install
install: build
	DESTDIR=$(DESTDIR) scripts/install.sh $(BUILD) $(PREFIX)

install-debug: build
	DESTDIR=$(DESTDIR) scripts/install.sh --debug-info $(BUILD) $(PREFIX)

test-install: build
	@command -v desktop-file-validate >/dev/null && command -v appstreamcli >/dev/null || scripts/install-deps.sh test
	@if [ ! -x $(BUILD)/kestrum-studio ]; then echo "test-install: $(BUILD)/kestrum-studio is not built yet; skipped."; exit 0; fi; \
	tests/shell/install/check.sh $(BUILD)
