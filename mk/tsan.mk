# make test-tsan: the shell's tests under ThreadSanitizer, in a build folder of their own: the
# front's and the shell's other units (shell_tests), and the host tests (host_tests), which
# drive the program built so too through --serve, --headless and Batches. Only those targets
# are built. Every report, of a test or of a program a test started, goes to a file of
# TSAN_REPORTS, and any report fails the step.
TSAN_BUILD ?= build-tsan
TSAN_REPORTS := $(TSAN_BUILD)/reports
TSAN_FLAGS := -O1 -g1 -fsanitize=thread
TSAN_SUPPRESSIONS := tests/shell/tsan.supp
# The tests that bound the program's resident memory: the sanitizer's shadow of it counts there
# too, so they are left to the other builds.
TSAN_UNMEASURED := IdleStrangersHoldAFewThousandConnectionsAtMost|TheBodiesOfRefusedRequestsAreNeverHeld|RefusedHeadsOfTinyFieldsAreNotHeld|UnfinishedHeadsHoldNoMoreThanTheirBudget|ALargePageIsSentWholeWithinBoundedMemory
TEST_STEPS += test-tsan

.PHONY: test-tsan

$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE= "-DCMAKE_C_FLAGS=$(TSAN_FLAGS)" \
	  "-DCMAKE_CXX_FLAGS=$(TSAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread $(CMAKE_FLAGS)

test-tsan: $(TSAN_BUILD)/build.ninja ui-build
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target shell_tests host_tests
	@rm -rf $(TSAN_REPORTS) && mkdir -p $(TSAN_REPORTS)
	@TSAN_OPTIONS="log_path=$(abspath $(TSAN_REPORTS))/report second_deadlock_stack=1 suppressions=$(abspath $(TSAN_SUPPRESSIONS))" \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) --timeout 900 -L '^(shell|hosts)$$' \
	  -E '$(TSAN_UNMEASURED)'; status=$$?; \
	reports=$$(ls $(TSAN_REPORTS) | wc -l); \
	if [ $$reports -gt 0 ]; then cat $(TSAN_REPORTS)/*; fi; \
	echo "test-tsan: $$reports reports of ThreadSanitizer"; \
	[ $$status -eq 0 ] && [ $$reports -eq 0 ]
