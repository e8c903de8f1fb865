# KESTRUM Studio: `make run` and `make test` install what is missing, build and run.
# Further test steps live in mk/*.mk; each adds its target to TEST_STEPS.
SHELL := /bin/bash
# The heaviest file takes about 0.7 GiB to compile (the sanitizer build of a command family; the
# record engine is compiled once per record family): one job per GiB of memory at most.
JOBS ?= $(shell n=$$(nproc); m=$$(awk '/MemTotal/{print int($$2/1048576)}' /proc/meminfo); [ $$m -lt 1 ] && m=1; [ $$m -lt $$n ] && n=$$m; echo $$n)
BUILD ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
CMAKE_FLAGS ?=
TEST_STEPS :=
# Benchmarks that are not Google Benchmark programs (mk/*.mk add theirs), run by `make bench`.
BENCH_STEPS :=

.PHONY: all deps test-deps build build-asan run test test-cpp test-asan bench clean

all: build

deps:
	@scripts/install-deps.sh build

test-deps:
	@scripts/install-deps.sh test

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRUM_SANITIZE=ON $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja ui-build
	cmake --build $(BUILD) -j $(JOBS)

build-asan: $(ASAN_BUILD)/build.ninja ui-build
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Overridden by mk/ui.mk once the front end exists.
ui-build::
	@true

test-cpp: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) --timeout 900 -LE no-asan

-include mk/*.mk

test: test-deps
	$(MAKE) test-cpp
	$(MAKE) test-asan
	@for step in $(TEST_STEPS); do $(MAKE) $$step || exit 1; done
	@echo "make test: all test steps passed"

run: deps build
	@if [ -x $(BUILD)/kestrum-studio ]; then \
	  if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then exec $(BUILD)/kestrum-studio; \
	  else exec $(BUILD)/kestrum-studio --serve; fi; \
	else echo "Built the core library and its tests; the program itself is not built yet."; fi

bench: ui-build
	@scripts/install-deps.sh bench
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/*/bench_*; do [ -x "$$b" ] || continue; echo "== $$b"; "$$b" || exit 1; done
	@for step in $(BENCH_STEPS); do $(MAKE) $$step || exit 1; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(DEV_BUILD) $(TSAN_BUILD)
